#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads Dotlink's window the way a screen reader does, over AT-SPI.

Run by run_atspi_test.sh inside Xvfb and a private session bus, with the real
`dotlink --simulate` on the sample display already started.
"""
import os
import sys
import time

import pyatspi

TIMEOUT_S = 60
# The window in German (LANGUAGE=de): the rows' names are read, nothing more.
GERMAN = os.environ.get("LANGUAGE") == "de"


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def walk(node, depth=0):
    yield node
    if depth > 12:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_table(app):
    for node in walk(app):
        if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE):
            return node
    return None


def rows_of(table):
    """The list's rows, each the name of one item: the whole row's text."""
    rows = []
    for i in range(table.childCount):
        item = table.getChildAtIndex(i)
        rows.append(item.name if item is not None else "")
    return rows


def focused(app):
    """The innermost focused object: a row of the list, not the list."""
    found = None
    for node in walk(app):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            found = node
    return found


def main():
    deadline = time.time() + TIMEOUT_S
    app = table = None
    rows = []
    while time.time() < deadline:
        app = app or find_app("dotlink")
        table = find_table(app) if app is not None else None
        rows = rows_of(table) if table is not None else []
        if any("U Disk" in row for row in rows):
            break
        time.sleep(0.2)
    else:
        print("FAIL: no top-level listing; app=%r table=%r rows=%r" % (app, table, rows))
        return 1
    print("rows:", rows)
    # One item per row, named with the whole row, so the name is read once.
    expected = (["Verzeichnis U Disk", "Verzeichnis SD Card"] if GERMAN
                else ["directory U Disk", "directory SD Card"])
    if rows != expected:
        print("FAIL: rows %r, expected %r" % (rows, expected))
        return 1
    for i in range(table.childCount):
        role = table.getChildAtIndex(i).getRole()
        if role != pyatspi.ROLE_LIST_ITEM:
            print("FAIL: row %d has the role %r, not list item" % (i, role))
            return 1
    # The focus lands on the first row once the listing is shown.
    node = None
    while time.time() < deadline:
        node = focused(app)
        if node is not None and "U Disk" in (node.name or ""):
            break
        time.sleep(0.2)
    else:
        print("FAIL: focused object %r named %r does not carry 'U Disk'"
              % (node, node.name if node else None))
        return 1
    print("focused:", node.getRoleName(), repr(node.name))
    # The focused object is row 0 itself, and the list does not claim the
    # focus, so a screen reader that looks for the focused object finds the row.
    if node.parent != table or node.getIndexInParent() != 0:
        print("FAIL: the focused object is at %r, not row 0" % node.getIndexInParent())
        return 1
    if table.getState().contains(pyatspi.STATE_FOCUSED):
        print("FAIL: the list claims the focus its row carries")
        return 1
    if GERMAN:
        if node.name != "Verzeichnis U Disk" or table.name != "Dateien":
            print("FAIL: focused row %r in the list %r, not German" % (node.name, table.name))
            return 1
        return 0
    return keys_step(app, table, deadline + TIMEOUT_S)


def press(keysym, modifiers=()):
    """Presses and releases a key through the accessibility registry (XTest)."""
    for mod in modifiers:
        pyatspi.Registry.generateKeyboardEvent(mod, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    for mod in reversed(modifiers):
        pyatspi.Registry.generateKeyboardEvent(mod, None, pyatspi.KEY_RELEASE)


CTRL_KEYCODE = 37
XK_Return = 0xFF0D


def ctrl_chord(keysym):
    """Ctrl held while the key goes down and up, as a user types Ctrl+C."""
    pyatspi.Registry.generateKeyboardEvent(CTRL_KEYCODE, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    pyatspi.Registry.generateKeyboardEvent(CTRL_KEYCODE, None, pyatspi.KEY_RELEASE)


def dismiss_message(app, deadline):
    """Waits for a message box's OK to have the focus, then presses Enter."""
    while time.time() < deadline:
        node = focused(app)
        if node is not None and node.name == "OK":
            break
        time.sleep(0.2)
    press(XK_Return)


def wait_for(app, table, first_row, deadline):
    """Waits until row 0 names `first_row` and the focused row speaks it."""
    node = None
    while time.time() < deadline:
        rows = rows_of(table)
        node = focused(app)
        if rows and rows[0].endswith(" " + first_row) and node is not None \
                and first_row in (node.name or ""):
            return rows
        time.sleep(0.2)
    print("FAIL: waiting for %r in row 0; rows %r, focus %r"
          % (first_row, rows_of(table), node.name if node else None))
    return None


def keys_step(app, table, deadline):
    import subprocess
    # Keys go to the window under the pointer (no window manager here).
    x, y, w, h = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(x + w // 2, y + h // 2, "abs")
    time.sleep(0.3)
    XK_BackSpace, XK_Down, XK_c, XK_v = 0xFF08, 0xFF54, 0x63, 0x76

    # U Disk is listed ahead while the focus rests on its row; entering it
    # then shows it at once, with no "Opening..." row first.
    while time.time() < deadline:
        with open(os.environ["DOTLINK_LOG"], errors="replace") as log:
            if "list ahead: \\U Disk\\ listed" in log.read():
                break
        time.sleep(0.2)
    else:
        print("FAIL: U Disk was not listed ahead")
        return 1
    press(XK_Return)  # into "U Disk"
    entered = time.time()
    rows = wait_for(app, table, "BOOKS", deadline)
    if rows is None:
        return 1
    # A listing from the wire takes 2.25 s.
    if time.time() - entered > 1.5:
        print("FAIL: U Disk, listed ahead, took %.1f s to show" % (time.time() - entered))
        return 1
    print("Enter:", rows)
    press(XK_BackSpace)  # back to the top level
    if wait_for(app, table, "U Disk", deadline) is None:
        return 1
    print("Backspace: top level")
    press(XK_Return)
    if wait_for(app, table, "BOOKS", deadline) is None:
        return 1
    press(XK_Down)  # NOTES.TXT
    time.sleep(0.3)
    ctrl_chord(XK_c)
    uri = ""
    while time.time() < deadline:
        try:
            uri = subprocess.run(["xclip", "-selection", "clipboard", "-t", "text/uri-list", "-o"],
                                 capture_output=True, timeout=5).stdout.decode()
        except subprocess.TimeoutExpired:
            uri = ""
        if uri.strip().endswith("NOTES.TXT"):
            break
        time.sleep(0.5)
    else:
        print("FAIL: the clipboard does not name NOTES.TXT: %r" % uri)
        return 1
    path = uri.strip().split("\r\n")[0][len("file://"):]
    if open(path, "rb").read() != b"Shopping: bread, milk, apples.\n":
        print("FAIL: the clipboard file's bytes differ from the display's")
        return 1
    gnome = subprocess.run(["xclip", "-selection", "clipboard", "-t",
                            "x-special/gnome-copied-files", "-o"],
                           capture_output=True, timeout=5).stdout.decode()
    if gnome != "copy\nfile://" + path:
        print("FAIL: the gnome form reads %r" % gnome)
        return 1
    print("Ctrl+C: clipboard names", path)
    # "Copy to clipboard successfully!" waits for OK; then the list comes back.
    dismiss_message(app, deadline)
    if wait_for(app, table, "BOOKS", deadline) is None:
        return 1
    # Ctrl+V of a file another program put on the clipboard, once as a
    # uri-list and once in the gnome file managers' form.
    display_dir = os.environ["DOTLINK_DISPLAY_DIR"]
    for name, mime, text in (
            ("PASTE1.TXT", "text/uri-list", "file://%s\r\n"),
            ("PASTE2.BRL", "x-special/gnome-copied-files", "copy\nfile://%s")):
        source = os.path.join(os.path.dirname(display_dir), name)
        content = ("pasted through the clipboard as %s\n" % mime).encode()
        with open(source, "wb") as f:
            f.write(content)
        subprocess.run(["xclip", "-selection", "clipboard", "-t", mime, "-i"],
                       input=(text % source).encode(), check=True)
        time.sleep(0.3)
        ctrl_chord(XK_v)
        dismiss_message(app, deadline)  # "Paste file successfully!"
        if wait_for(app, table, "BOOKS", deadline) is None:
            return 1
        stored = os.path.join(display_dir, "U Disk", name)
        if not os.path.exists(stored) or open(stored, "rb").read() != content:
            print("FAIL: Ctrl+V of %s (%s) did not store it byte-identical" % (name, mime))
            return 1
        print("Ctrl+V (%s): stored %s" % (mime, name))
    if batch_paste_step(app, table, display_dir, time.time() + TIMEOUT_S) != 0:
        return 1
    if batch_copy_step(app, table, time.time() + TIMEOUT_S) != 0:
        return 1
    print("PASS")
    return 0


def message_box_name(app, deadline):
    """The name of the message box up now: its title and its message."""
    while time.time() < deadline:
        for node in walk(app):
            if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) \
                    and node.name and node.name != "Dotlink v1.0" \
                    and node.getState().contains(pyatspi.STATE_SHOWING):
                return node.name
        time.sleep(0.2)
    return None


def batch_paste_step(app, table, display_dir, deadline):
    """Ctrl+V of three files, one of them with a name too long for the display:
    one progress row for the batch, one message at the end."""
    import os
    import subprocess
    sources = []
    for name in ("XBATCH1.TXT", "LONGNAME1.TXT", "XBATCH2.BRL"):
        source = os.path.join(os.path.dirname(display_dir), name)
        with open(source, "wb") as f:
            f.write(("batch file %s\n" % name).encode())
        sources.append(source)
    subprocess.run(["xclip", "-selection", "clipboard", "-t", "text/uri-list", "-i"],
                   input="".join("file://%s\r\n" % s for s in sources).encode(), check=True)
    time.sleep(0.3)
    ctrl_chord(0x76)  # Ctrl+V
    seen = set()
    while time.time() < deadline:
        rows = rows_of(table)
        if rows and rows[0].startswith("Pasting "):
            seen.add(rows[0].split(":")[0])
        if message_box_name(app, time.time() + 0.2) is not None:
            break
        time.sleep(0.1)
    print("batch paste rows seen:", sorted(seen), flush=True)
    if "Pasting 1 of 3" not in seen:
        print("FAIL: no progress row 'Pasting 1 of 3: ...' for the batch")
        return 1
    name = message_box_name(app, deadline)
    print("batch paste message:", name, flush=True)
    expected = "error: 2 files pasted, 1 failed: LONGNAME1.TXT (name does not fit 8.3)."
    if name != expected:
        print("FAIL: the batch's message box is named %r, not %r" % (name, expected))
        return 1
    dismiss_message(app, deadline)
    if wait_for(app, table, "BOOKS", deadline) is None:
        return 1
    for name in ("XBATCH1.TXT", "XBATCH2.BRL"):
        stored = os.path.join(display_dir, "U Disk", name)
        if not os.path.exists(stored):
            print("FAIL: the batch did not store %s" % name)
            return 1
    print("batch paste:", expected)
    return 0


def batch_copy_step(app, table, deadline):
    """Ctrl+A then Ctrl+C: every row, the BOOKS directory with what it holds,
    goes to the clipboard; the rows are selected for a screen reader, and the
    focused row tells how many."""
    import os
    import subprocess
    ctrl_chord(0x61)  # Ctrl+A
    time.sleep(0.5)
    selected = [table.getChildAtIndex(i).name for i in range(table.childCount)
                if table.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]
    rows = rows_of(table)
    if selected != rows or len(selected) < 2:
        print("FAIL: Ctrl+A selected %r of %r" % (selected, rows))
        return 1
    # The focused row is read with how many are selected now.
    news = ", %d selected" % len(rows)
    if not rows[0].endswith(news):
        print("FAIL: after Ctrl+A the focused row reads %r" % rows[0])
        return 1
    rows[0] = rows[0][:-len(news)]
    ctrl_chord(0x63)  # Ctrl+C
    name = message_box_name(app, deadline)
    print("batch copy message:", name)
    files = sum(1 for row in rows if row.startswith("file ")) + 2  # BOOKS holds two files
    if name != "successful: %d files copied." % files:
        print("FAIL: the batch copy's message box is named %r" % name)
        return 1
    uris = subprocess.run(["xclip", "-selection", "clipboard", "-t", "text/uri-list", "-o"],
                          capture_output=True, timeout=5).stdout.decode().split("\r\n")
    paths = [u[len("file://"):] for u in uris if u]
    names = [os.path.basename(p) for p in paths]
    if names != [row.split(" ", 1)[1] for row in rows]:
        print("FAIL: the clipboard names %r for the rows %r" % (names, rows))
        return 1
    books = paths[names.index("BOOKS")]
    if sorted(os.listdir(books)) != ["CHAPTER1.TXT", "STORY.BRL"]:
        print("FAIL: the copied BOOKS holds %r" % os.listdir(books))
        return 1
    dismiss_message(app, deadline)
    if wait_for(app, table, "BOOKS", deadline) is None:
        return 1
    print("batch copy: clipboard names", names)
    return 0


if __name__ == "__main__":
    sys.exit(main())
