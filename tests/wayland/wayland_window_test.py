#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives Dotlink's window running natively on Wayland, and checks its
clipboard against wl-clipboard's.

Run by run_wayland_test.sh with the real `dotlink --simulate` already started
under a headless weston. The window is read over AT-SPI (the accessibility bus
does not depend on the display server); keys are typed on weston's seat
through the FIFO of the weston_keys module, so they reach the window as
Wayland key events, serials and all, as a keyboard's would.
Usage: wayland_window_test.py KEYS-FIFO DISPLAY-DIR PC-DIR DOTLINK-PID
"""
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "atspi"))
from atspi_window_test import find_app, find_table, focused, rows_of, wait_for, walk  # noqa: E402

TIMEOUT_S = 90
# evdev key codes (linux/input-event-codes.h).
KEY_BACKSPACE, KEY_ENTER, KEY_LEFTCTRL, KEY_C, KEY_V, KEY_DOWN = 14, 28, 29, 46, 47, 108


class Keyboard:
    def __init__(self, fifo):
        self.fifo = open(fifo, "w", buffering=1)

    def key(self, code, pressed):
        self.fifo.write("%d %d\n" % (code, 1 if pressed else 0))
        time.sleep(0.05)

    def press(self, code):
        self.key(code, True)
        self.key(code, False)

    def ctrl_chord(self, code):
        """Ctrl held while the key goes down and up, as a user types Ctrl+C."""
        self.key(KEY_LEFTCTRL, True)
        self.press(code)
        self.key(KEY_LEFTCTRL, False)


def is_active(app):
    """A top-level window of the program has the keyboard (wl_keyboard.enter)."""
    return any(app.getChildAtIndex(i).getState().contains(pyatspi.STATE_ACTIVE)
               for i in range(app.childCount) if app.getChildAtIndex(i) is not None)


def wait_until(what, test, deadline):
    while time.time() < deadline:
        if test():
            return True
        time.sleep(0.2)
    print("FAIL: waiting for " + what)
    return False


def message_shown(app, text):
    """A message box saying `text` is up, its OK focused and its window
    holding the keyboard."""
    node = focused(app)
    return node is not None and node.name == "OK" and is_active(app) and any(
        (n.name or "") == text for n in walk(app))


def dismiss_message(app, keyboard, text, deadline):
    """Waits for the message box saying `text`, then presses Enter."""
    if not wait_until("a message box saying %r" % text, lambda: message_shown(app, text),
                      deadline):
        return False
    keyboard.press(KEY_ENTER)
    return True


def wl_paste(mime):
    """What wl-paste reads from the Wayland clipboard in `mime` (no newline
    added)."""
    out = subprocess.run(["wl-paste", "--no-newline", "--type", mime],
                         capture_output=True, timeout=10)
    if out.returncode != 0:
        types = subprocess.run(["wl-paste", "--list-types"], capture_output=True, timeout=10)
        print("wl-paste --type %s failed: %s; offered: %r" % (
            mime, out.stderr.decode().strip(), types.stdout.decode().split("\n")))
        return None
    return out.stdout.decode("utf-8", "replace")


def main():
    fifo, display_dir, pc_dir, pid = sys.argv[1:5]
    # Qt runs on its Wayland platform plugin: no X server exists here, and
    # the process has Qt's Wayland client library loaded.
    maps = open("/proc/%s/maps" % pid).read()
    if "libqwayland-" not in maps or "libqxcb" in maps:
        print("FAIL: the window does not run on Qt's Wayland plugin")
        return 1
    deadline = time.time() + TIMEOUT_S
    keyboard = Keyboard(fifo)
    app = table = None

    def listed():
        nonlocal app, table
        app = app or find_app("dotlink")
        table = find_table(app) if app is not None else None
        rows = rows_of(table) if table is not None else []
        return any("U Disk" in row for row in rows)
    if not wait_until("the top-level listing", listed, deadline):
        return 1
    if not wait_until("the window to have the keyboard", lambda: is_active(app), deadline):
        return 1
    if wait_for(app, table, "U Disk", deadline) is None:
        return 1
    print("window on Wayland, rows:", rows_of(table))

    keyboard.press(KEY_ENTER)  # into "U Disk"
    if wait_for(app, table, "BOOKS", deadline) is None:
        return 1
    keyboard.press(KEY_DOWN)
    if not wait_until("the focus on NOTES.TXT", lambda: "NOTES.TXT" in (
            getattr(focused(app), "name", "") or ""), deadline):
        return 1
    keyboard.ctrl_chord(KEY_C)
    # "Copy to clipboard successfully!" waits for OK; meanwhile the
    # clipboard is read as another Wayland program reads it.
    if not wait_until("the message box after Ctrl+C", lambda: message_shown(
            app, "Copy to clipboard successfully!"), deadline):
        return 1
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "dotlink", "NOTES.TXT")
    expected = {
        "text/uri-list": "file://%s\r\n" % path,
        "x-special/gnome-copied-files": "copy\nfile://%s" % path,
    }
    for mime, text in expected.items():
        got = wl_paste(mime)
        if got != text:
            print("FAIL: wl-paste --type %s reads %r, expected %r" % (mime, got, text))
            return 1
        print("wl-paste --type %s: %r" % (mime, got))
    if open(path, "rb").read() != b"Shopping: bread, milk, apples.\n":
        print("FAIL: the clipboard file's bytes differ from the display's")
        return 1
    if not dismiss_message(app, keyboard, "Copy to clipboard successfully!", deadline):
        return 1
    if wait_for(app, table, "BOOKS", deadline) is None:
        return 1

    # Ctrl+V of a file wl-copy put on the clipboard, once as a uri-list and
    # once in the gnome file managers' form.
    for name, mime, text in (
            ("PASTE1.TXT", "text/uri-list", "file://%s\r\n"),
            ("PASTE2.BRL", "x-special/gnome-copied-files", "copy\nfile://%s")):
        source = os.path.join(pc_dir, name)
        content = ("pasted through the Wayland clipboard as %s\n" % mime).encode()
        with open(source, "wb") as f:
            f.write(content)
        subprocess.run(["wl-copy", "--type", mime], input=(text % source).encode(),
                       check=True, timeout=10)
        # wl-copy took the keyboard for a moment; the window gets it back
        # together with the new clipboard.
        if not wait_until("the window to have the keyboard again", lambda: is_active(app),
                          deadline):
            return 1
        if wait_for(app, table, "BOOKS", deadline) is None:
            return 1
        keyboard.ctrl_chord(KEY_V)
        if not dismiss_message(app, keyboard, "Paste file successfully!", deadline):
            return 1
        if wait_for(app, table, "BOOKS", deadline) is None:
            return 1
        stored = os.path.join(display_dir, "U Disk", name)
        if not os.path.exists(stored) or open(stored, "rb").read() != content:
            print("FAIL: Ctrl+V of %s (%s) did not store it byte-identical" % (name, mime))
            return 1
        print("Ctrl+V (wl-copy --type %s): stored %s" % (mime, name))

    keyboard.press(KEY_BACKSPACE)  # back to the top level
    if wait_for(app, table, "U Disk", deadline) is None:
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
