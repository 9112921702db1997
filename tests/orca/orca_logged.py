#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts Orca with its debug file written line by line.

Orca opens its debug file with a large buffer, so a test that reads the file
while Orca runs would see what Orca said only much later. This runs Orca's own
launcher with an `open` that line-buffers, so every SPEECH OUTPUT and BRAILLE
LINE is in the file as soon as Orca has logged it. Takes Orca's arguments.

Orca refuses to start while another process of the same user is named "orca"
(a user's own screen reader, or this test in another build tree). The test's
Orca, which has its own X display and session bus, names itself "orca-test".
"""
import builtins
import sys

LAUNCHER = "/usr/bin/orca"


def open_line_buffered(file, mode="r", *args, **kwargs):
    if "w" in mode or "a" in mode:
        kwargs["buffering"] = 1
    return builtins.open(file, mode, *args, **kwargs)


with open(LAUNCHER, encoding="utf-8") as f:
    source = f.read()
if "setProcessName('orca')" not in source:
    sys.exit("orca_logged.py: Orca's launcher no longer names its process as expected")
source = source.replace("setProcessName('orca')", "setProcessName('orca-test')")
sys.argv[0] = LAUNCHER
exec(compile(source, LAUNCHER, "exec"),
     {"__name__": "__main__", "__file__": LAUNCHER, "open": open_line_buffered})
