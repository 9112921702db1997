#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a blind user hears and reads in braille, through the real Orca.

Run by run_orca_test.sh inside Xvfb and a private session bus. Starts a window
manager, Orca and the real `dotlink`, types keys through the X server and
reads every SPEECH OUTPUT and BRAILLE LINE from Orca's debug file. Each step
records what Orca presented from its keys up to the next step's keys, and must
match the expected speech and braille exactly: nothing missing, nothing twice.

Arguments: DOTLINK SAMPLE-FOLDER WORK-FOLDER ORCA-LAUNCHER [TRANSCRIPT-FILE]
With ORCA_TEST_DISCOVER=1 the steps are only recorded and printed.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

DISCOVER = os.environ.get("ORCA_TEST_DISCOVER") == "1"

# A step waits at most this long for what it expects. The slowest steps copy
# MANUAL.TXT in real time, about 30 s a try; a try that a busy machine cuts
# (the worker held up longer than the system's input queue lasts) is fetched
# again from the start, three tries in all before the window says it was held
# up. So a copy step waits for three tries and the batch's other files.
STEP_TIMEOUT_S = 20
COPY_TIMEOUT_S = 150

SPEECH = re.compile(r" - SPEECH OUTPUT: '(.*)'(?: voice=\w+)?(?:\{.*\})?$")
BRAILLE = re.compile(r" - BRAILLE LINE:  '(.*)'$")


class Failure(Exception):
    pass


class OrcaLog:
    """What Orca presented, read from its debug file as it grows."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""
        self.events = []  # ("speech" | "braille", text)

    def poll(self):
        try:
            with open(self.path, "r", encoding="utf-8", errors="replace") as f:
                f.seek(self.offset)
                chunk = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        text = self.partial + chunk
        lines = text.split("\n")
        self.partial = lines.pop()
        for line in lines:
            match = SPEECH.search(line)
            if match:
                self.events.append(("speech", match.group(1)))
                continue
            match = BRAILLE.search(line)
            if match:
                self.events.append(("braille", match.group(1)))


class OneOf:
    """A part of a step Orca may present in one of several ways."""

    def __init__(self, *ways):
        self.ways = [list(way) for way in ways]

    def __repr__(self):
        return "OneOf%r" % (tuple(self.ways),)


class Like:
    """An utterance of `kind` whose text matches `pattern`, for what a step
    presents at moments of its own (progress read at a calm pace)."""

    def __init__(self, kind, pattern):
        self.kind = kind
        self.pattern = pattern

    def __eq__(self, other):
        return (isinstance(other, tuple) and other[0] == self.kind
                and re.fullmatch(self.pattern, other[1]) is not None)

    __hash__ = None

    def __repr__(self):
        return "Like(%r, %r)" % (self.kind, self.pattern)


def candidates(expected):
    """Every flat list of utterances `expected` allows."""
    flat = [[]]
    for item in expected:
        ways = item.ways if isinstance(item, OneOf) else [[item]]
        flat = [done + way for done in flat for way in ways]
    return flat


def is_subsequence(expected, actual):
    it = iter(actual)
    return all(any(item == got for got in it) for item in expected)


class Session:
    def __init__(self, binary, sample, work, launcher, transcript):
        self.binary = binary
        self.work = work
        self.launcher = launcher
        self.transcript = transcript
        self.display_dir = os.path.join(work, "display")
        shutil.copytree(sample, self.display_dir)
        # A file large enough that its copy takes about half a minute in real
        # time, so that progress is heard on the way.
        with open(os.path.join(self.display_dir, "U Disk", "MANUAL.TXT"), "wb") as f:
            line = b"The display keeps its files on two storages.\r\n"
            f.write(line * (600000 // len(line)))
        self.processes = []
        self.orca = None
        self.orca_log = None
        self.dotlink = None
        self.steps = []  # (name, keys, events, expected)
        self.timings = []
        self.failures = []

    # -- processes --------------------------------------------------------

    def spawn(self, name, argv, **kwargs):
        out = open(os.path.join(self.work, name + ".log"), "wb")
        process = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, **kwargs)
        self.processes.append((name, process))
        return process

    def stop(self, process, sig=signal.SIGTERM, timeout=10):
        if process is None or process.poll() is not None:
            return
        process.send_signal(sig)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)

    def stop_all(self):
        for _, process in reversed(self.processes):
            self.stop(process)
        pid_file = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speech-dispatcher", "pid",
                                "speech-dispatcher.pid")
        try:
            with open(pid_file) as f:
                os.kill(int(f.read().strip()), signal.SIGTERM)
        except (OSError, ValueError):
            pass

    def start_window_manager(self):
        self.spawn("openbox", ["openbox", "--sm-disable"])
        self.wait_until(lambda: self.xprop_root("_NET_SUPPORTING_WM_CHECK"), 30,
                        "the window manager did not start")

    def xprop_root(self, name):
        result = subprocess.run(["xprop", "-root", name], capture_output=True, text=True)
        return "window id" in result.stdout

    def start_orca(self, tag, wait=True):
        log = os.path.join(self.work, "orca-%s.debug" % tag)
        settings = os.path.join(self.work, "orca")
        self.orca_log = OrcaLog(log)
        self.orca = self.spawn("orca-" + tag, ["/usr/bin/python3", self.launcher, "-u", settings,
                                               "--debug-file=" + log, "-e", "braille-monitor"])
        if wait:
            # Orca greets once it is listening, in speech and in braille.
            self.wait_until(lambda: self.orca_said("Screen reader on.")
                            and ("braille", "Screen reader on.") in self.orca_log.events, 30,
                            "Orca did not start")

    def stop_orca(self):
        self.stop(self.orca)
        self.orca = None

    def orca_said(self, text):
        self.orca_log.poll()
        if self.orca is not None and self.orca.poll() is not None:
            raise Failure("Orca ended early (status %s)" % self.orca.returncode)
        return ("speech", text) in self.orca_log.events

    def start_dotlink(self, tag, simulate, language=None, more_env=None, more_args=()):
        argv = [self.binary, "--verbose"] + list(more_args)
        if simulate:
            argv += ["--simulate", self.display_dir]
        env = dict(os.environ)
        if language is not None:
            env["LANGUAGE"] = language
        env.update(more_env or {})
        self.dotlink_log = os.path.join(self.work, "dotlink-%s.log" % tag)
        self.dotlink = self.spawn("dotlink-" + tag, argv, env=env)

    def dotlink_logged(self, text):
        with open(self.dotlink_log, "r", errors="replace") as f:
            return text in f.read()

    def copy_three_files(self):
        """Three files on the clipboard as a file manager copies them; the
        middle one's name is too long for the display."""
        uris = ""
        for name in ("XBATCH1.TXT", "LONGNAME1.TXT", "XBATCH2.TXT"):
            path = os.path.join(self.work, name)
            with open(path, "wb") as f:
                f.write(b"A letter.\r\n")
            uris += "file://%s\r\n" % path
        subprocess.run(["xclip", "-selection", "clipboard", "-t", "text/uri-list", "-i"],
                       input=uris.encode(), check=True)

    def wait_until(self, condition, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise Failure(what)

    # -- steps ------------------------------------------------------------

    def step(self, name, keys, expected, timeout=STEP_TIMEOUT_S, action=None, exact=True,
             missed=None, timed=False):
        """Types `keys` (xdotool key names) or runs `action`, then waits until
        Orca has presented everything in `expected`: a list of ("speech" |
        "braille", text) in the order Orca presents them. An exact step must
        present nothing else; any other step must present each expected
        utterance once, among whatever else it presents. `missed` tells from
        the X server whether the keys were lost before they reached any
        window (the window manager, just started, may drop its first Alt+F4);
        then, once, they are typed again."""
        # Orca answers every key the window sees (Qt holds each key until
        # the screen reader has looked at it), and a busy Orca answers late.
        # So a step starts once Orca has been quiet for a moment; that also
        # lets anything a step presented late show up in that step.
        self.quiet(1.0, 15)
        self.close_step()
        mark = len(self.orca_log.events)
        log = self.orca_log
        started = time.monotonic()
        if action is not None:
            action()
        if self.orca_log is not log:
            mark = 0  # the action started Orca: everything it said belongs here
        self.type_keys(keys)
        self.steps.append([name, " ".join(keys), mark, None, expected, exact])

        first = []

        def arrived():
            self.orca_log.poll()
            if not first and len(self.orca_log.events) > mark:
                first.append(time.monotonic() - started)
            return any(is_subsequence(way, self.orca_log.events[mark:])
                       for way in candidates(expected))

        if missed is not None:
            try:
                self.wait_until(lambda: arrived() or len(self.orca_log.events) > mark, 5, "")
            except Failure:
                pass
            if len(self.orca_log.events) == mark and missed():
                print("step %r: the keys reached no window; typed again" % name)
                self.type_keys(keys)

        try:
            self.wait_until(arrived, timeout, "")
        except Failure:
            if not DISCOVER:
                self.close_step()
                raise Failure("step %r: Orca did not present %r; it presented %r"
                              % (name, expected, self.steps[-1][3]))
        if timed and first:
            self.timings.append("%s: first heard after %.1f s, all after %.1f s"
                                % (name, first[0], time.monotonic() - started))
        if DISCOVER:
            self.quiet(3.0, 120)

    def type_keys(self, keys):
        for key in keys:
            subprocess.run(["xdotool", "key", "--delay", "40", key], check=True)

    def quiet(self, quiet, limit):
        """Waits until Orca has presented nothing for `quiet` s (at most
        `limit` s)."""
        self.orca_log.poll()
        start = time.monotonic()
        last = (len(self.orca_log.events), time.monotonic())
        while time.monotonic() - start < limit:
            time.sleep(0.1)
            self.orca_log.poll()
            if len(self.orca_log.events) != last[0]:
                last = (len(self.orca_log.events), time.monotonic())
            elif time.monotonic() - last[1] > quiet:
                return

    def close_step(self):
        """Ends the open step: it holds what Orca presented since its keys."""
        if self.steps and self.steps[-1][3] is None:
            self.steps[-1][3] = self.orca_log.events[self.steps[-1][2]:]

    def end_orca_part(self):
        """Before Orca stops: the last step ends here."""
        self.orca_log.poll()
        self.close_step()

    def check(self):
        for name, keys, _, events, expected, exact in self.steps:
            if DISCOVER:
                continue
            if exact:
                wrong = events not in candidates(expected)
            else:
                wrong = not any(is_subsequence(way, events) and all(
                    events.count(item) == 1 for item in way
                    if isinstance(item, tuple) and item[0] == "speech")
                    for way in candidates(expected))
            if wrong:
                self.failures.append("step %r (%s):\n  expected %s%r\n  got      %r"
                                     % (name, keys, "" if exact else "among others ", expected,
                                        events))

    def hold_ups(self):
        """The window's requests that a busy machine held up, from its logs:
        why a copy took longer than its file."""
        lines = []
        for name in sorted(os.listdir(self.work)):
            if name.startswith("dotlink-") and name.endswith(".log"):
                with open(os.path.join(self.work, name), errors="replace") as f:
                    lines += ["%s: %s" % (name, line.strip()) for line in f
                              if "hold-up" in line or "held up" in line]
        return lines

    def write_transcript(self):
        lines = []
        for name, keys, _, events, _, _ in self.steps:
            lines.append("== %s%s" % (name, " [%s]" % keys if keys else ""))
            for kind, text in events or []:
                lines.append("  %-7s %s" % (kind, text))
        lines += ["== timings"] + ["  " + line for line in self.timings + self.hold_ups()]
        text = "\n".join(lines) + "\n"
        if self.transcript:
            with open(self.transcript, "w") as f:
                f.write(text)
        return text


def S(text):
    return ("speech", text)


def B(text):
    return ("braille", text)


WINDOW = "dotlink application Dotlink v1.0 dialog"


def row(text, entering=False, files="Files"):
    """The focused row: its text once in braille and once in speech (where
    Orca ends a sentence that has no punctuation of its own), and the list's
    name (`files`) when the focus comes into the list from elsewhere."""
    spoken = [S("%s tree" % files)] if entering else []
    said = text + "." if text[-1].isalnum() else text
    return [B("%s %s tree %s list item" % (WINDOW, files, text))] + spoken + [S(said)]


def window_entered(text, files="Files"):
    """The window comes (back) into focus on the row `text`: Orca reads the
    window, then the list and the row. When the focus lands on the row before
    Orca has presented the window, it says the window's name as part of the
    row's context and brailles only the row; both tell the user the same."""
    return [OneOf([B(WINDOW), S("Dotlink v1.0 dialog.")] + row(text, True, files),
                  [B("%s %s tree %s list item" % (WINDOW, files, text)),
                   S("Dotlink v1.0 dialog"), S("%s tree" % files),
                   S(text + "." if text[-1].isalnum() else text)])]


def box(name, button):
    alert = "dotlink application %s alert" % name
    return [B(alert), S("alert " + name), B("%s %s push button" % (alert, button)),
            S("%s push button." % button)]


EXIT_BOX = box("Please choice: Are you sure to exit?", "Yes")

NO_BRIDGE = ("No bridge found: no USB device with id 10c4:ea80 is plugged in. Check the "
             "display's cable and that the display is switched on.")



def no_exit_box(title="Please choice"):
    """Whether the X server shows no window titled as the exit question."""
    found = subprocess.run(["xdotool", "search", "--name", "^%s$" % title],
                           capture_output=True)
    return found.returncode != 0


def run(session):
    session.start_window_manager()

    # -- started with no display attached ---------------------------------
    session.start_orca("first")
    # Row 0 is heard with the reason below it.
    session.step("start with no display", [], window_entered("Not Open! " + NO_BRIDGE),
                 action=lambda: session.start_dotlink("nodisplay", simulate=False))
    session.step("Alt+F4", ["alt+F4"], EXIT_BOX, missed=no_exit_box)
    session.step("Enter on Yes", ["Return"], [])
    session.wait_until(lambda: session.dotlink.poll() is not None, 20, "dotlink did not end")

    # -- the sample display, plugged in after the start --------------------
    # The simulated display is unplugged while its folder holds this file.
    marker = os.path.join(session.display_dir, "unplugged")

    def unplug():
        open(marker, "w").close()

    def start_unplugged():
        unplug()
        # Each Enter below is heard with the listing it waits for; listing
        # ahead is heard in a part of its own.
        session.start_dotlink("display", simulate=True, more_args=["--no-list-ahead"])

    session.step("start with the display unplugged", [], window_entered("Not Open! " + NO_BRIDGE),
                 action=start_unplugged)
    # Heard without a key: the window looks for bridges once a second.
    session.step("plug the display in", [], row("Opening...") + row("directory U Disk"),
                 action=lambda: os.remove(marker), timed=True)
    session.step("pull it out", [], row("Closed! The display was unplugged."), action=unplug,
                 timed=True)
    session.step("plug it in again", [], row("Opening...") + row("directory U Disk"),
                 action=lambda: os.remove(marker), timed=True)
    session.step("Down", ["Down"], row("directory SD Card"))
    session.step("Up", ["Up"], row("directory U Disk"))
    session.step("Enter on U Disk", ["Return"], row("Opening...") + row("directory BOOKS"))
    session.step("Down", ["Down"], row("file MANUAL.TXT"))
    session.step("Down", ["Down"], row("file NOTES.TXT"))
    # Directories shown before come back at once: no "Opening...".
    session.step("Backspace", ["BackSpace"], row("directory U Disk"))
    session.step("Enter on U Disk", ["Return"], row("directory BOOKS"))
    session.step("F5", ["F5"], row("Opening...") + row("directory BOOKS"))
    session.step("Down", ["Down"], row("file MANUAL.TXT"))
    session.step("Ctrl+C", ["ctrl+c"],
                 row("Copying to Clipboard...") + row("Copying to Clipboard...30%")
                 + row("Copying to Clipboard...65%")
                 + box("successful: Copy to clipboard successfully!", "OK"),
                 timeout=COPY_TIMEOUT_S)
    session.step("Enter on OK", ["Return"],
                 window_entered("Opening...") + row("directory BOOKS"))
    # -- several files at once ---------------------------------------------
    session.step("Down", ["Down"], row("file MANUAL.TXT"))
    session.step("Down", ["Down"], row("file NOTES.TXT"))
    # The row a selection key lands on is read with what became of it.
    session.step("Shift+Down", ["shift+Down"], row("file README.TXT, selected"))
    session.step("Ctrl+C of two rows", ["ctrl+c"],
                 row("Copying 1 of 2: NOTES.TXT 0%")
                 + box("successful: 2 files copied.", "OK"))
    session.step("Enter on OK", ["Return"],
                 window_entered("Opening...") + row("directory BOOKS"))
    session.step("Ctrl+V of three files", ["ctrl+v"],
                 row("Pasting 1 of 3: XBATCH1.TXT 0%")
                 + box("error: 2 files pasted, 1 failed: LONGNAME1.TXT (name does not fit 8.3).",
                       "OK"),
                 action=session.copy_three_files)
    session.step("Enter on OK", ["Return"],
                 window_entered("Opening...") + row("directory BOOKS"))
    session.step("Ctrl+Space", ["ctrl+space"], row("directory BOOKS, not selected"))
    session.step("Ctrl+Space", ["ctrl+space"], row("directory BOOKS, selected"))
    session.step("Ctrl+A", ["ctrl+a"], row("directory BOOKS, 6 selected"))
    # Seven files at least 2.3 s each: the time left is told with the
    # progress, as a lower bound (no listing tells a file's size).
    session.step("Ctrl+C of six rows", ["ctrl+c"],
                 [Like("speech", r"Copying \d of 7: [A-Z0-9]+\.[A-Z]+ \d+%, at least \d+ s left\.")]
                 + box("successful: 7 files copied.", "OK"),
                 timeout=COPY_TIMEOUT_S, exact=False)
    session.step("Enter on OK", ["Return"],
                 window_entered("Opening...") + row("directory BOOKS"))
    # Qt's own file dialog: only that it is read.
    session.step("Space+V", ["space+v"], [S("File name: text.")], exact=False)
    session.step("Escape", ["Escape"], window_entered("directory BOOKS"))
    session.step("Tab", ["Tab"],
                 [B(WINDOW + " Current directory \\U Disk\\ $l rdonly"),
                  S("Current directory read only text."), S("\\U Disk.")])
    session.step("Shift+Tab", ["shift+Tab"], row("directory BOOKS", entering=True))
    session.step("Alt+F4", ["alt+F4"], EXIT_BOX, missed=no_exit_box)
    session.step("No", ["Escape"], window_entered("directory BOOKS"))
    session.step("Alt+F4", ["alt+F4"], EXIT_BOX, missed=no_exit_box)
    session.step("Enter on Yes", ["Return"], [])
    session.wait_until(lambda: session.dotlink.poll() is not None, 20, "dotlink did not end")

    # -- listing ahead ----------------------------------------------------
    # Nothing of it is heard; entering the directory it listed is heard as
    # entering any directory shown before: its first row, once.
    session.step("start, listing ahead", [],
                 window_entered("Opening...") + row("directory U Disk"),
                 action=lambda: session.start_dotlink("ahead", simulate=True))
    session.wait_until(lambda: session.dotlink_logged("list ahead: \\U Disk\\ listed"), 30,
                       "dotlink did not list U Disk ahead")
    session.step("Enter on U Disk, listed ahead", ["Return"], row("directory BOOKS"))
    session.step("Alt+F4", ["alt+F4"], EXIT_BOX, missed=no_exit_box)
    session.step("Enter on Yes", ["Return"], [])
    session.wait_until(lambda: session.dotlink.poll() is not None, 20, "dotlink did not end")

    session.end_orca_part()
    session.stop_orca()

    # -- Orca started after Dotlink ---------------------------------------
    session.start_dotlink("before-orca", simulate=True)
    session.wait_until(lambda: session.dotlink_logged("list: done"), 30,
                       "dotlink did not list the top level")
    session.step("Orca started after Dotlink", [],
                 [S("Screen reader on."), B("Screen reader on.")] + window_entered(
                     "directory U Disk"),
                 action=lambda: session.start_orca("second", wait=False))
    session.step("Alt+F4", ["alt+F4"], EXIT_BOX, missed=no_exit_box)
    session.step("Enter on Yes", ["Return"], [])
    session.wait_until(lambda: session.dotlink.poll() is not None, 20, "dotlink did not end")

    # -- Dotlink in German (Orca's own words stay English) ------------------
    session.step("start in German", [],
                 window_entered("Wird geöffnet...", files="Dateien")
                 + row("Verzeichnis U Disk", files="Dateien"),
                 action=lambda: session.start_dotlink("german", simulate=True, language="de"))
    session.step("Alt+F4", ["alt+F4"], box("Bitte wählen: Wirklich beenden?", "Ja"),
                 missed=lambda: no_exit_box("Bitte wählen"))
    session.step("Enter on Ja", ["Return"], [])
    session.wait_until(lambda: session.dotlink.poll() is not None, 20, "dotlink did not end")
    session.end_orca_part()


BORROWED = ("The display is borrowed from BRLTTY: braille returns when Dotlink closes or "
            "disconnects.")


def run_brltty(session):
    """The display BRLTTY shows the screen on (a stand-in BRLTTY holding the
    simulated bridge): borrowed at the start, given back at the end, and
    nothing said about it then."""
    session.start_window_manager()
    session.start_orca("brltty")
    held = {"DOTLINK_SIMULATE_HELD": "1", "DOTLINK_TRANSPORT": "usb"}
    session.step("start on the display BRLTTY holds", [],
                 row("Borrowing the display from BRLTTY...") + row(BORROWED)
                 + row("directory U Disk"), exact=False,
                 action=lambda: session.start_dotlink("brltty", simulate=True, more_env=held))
    session.step("Down", ["Down"], row("directory SD Card"))
    session.step("Alt+F4", ["alt+F4"], EXIT_BOX, missed=no_exit_box)
    session.step("Enter on Yes", ["Return"], [])
    session.wait_until(lambda: session.dotlink.poll() is not None, 20, "dotlink did not end")
    session.wait_until(lambda: session.dotlink_logged("BRLTTY: the display is borrowed"), 5,
                       "the window did not log the loan")


def main():
    binary, sample, work, launcher = sys.argv[1:5]
    transcript = sys.argv[5] if len(sys.argv) > 5 else ""
    session = Session(binary, sample, work, launcher, transcript)
    status = 0
    try:
        if os.environ.get("ORCA_TEST_SESSION") == "brltty":
            run_brltty(session)
        else:
            run(session)
    except Failure as failure:
        session.failures.append(str(failure))
    finally:
        if session.orca_log is not None:
            session.end_orca_part()
        session.stop_all()
    session.check()
    print(session.write_transcript())
    for failure in session.failures:
        print("FAIL:", failure)
        status = 1
    if status:
        for name in sorted(os.listdir(work)):
            if name.endswith(".log"):
                print("--- %s" % name)
                with open(os.path.join(work, name), errors="replace") as f:
                    print(f.read()[-4000:])
    else:
        print("PASS")
    return status


if __name__ == "__main__":
    sys.exit(main())
