#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starts Orca with its debug file written line by line.

Orca opens its debug file with a large buffer, so a test that reads the file
while Orca runs would see what Orca said only much later. This runs Orca's own
launcher with an `open` that line-buffers, so every SPEECH OUTPUT and BRAILLE
LINE is in the file as soon as Orca has logged it. Takes Orca's arguments.
"""
import builtins
import runpy
import sys


def open_line_buffered(file, mode="r", *args, **kwargs):
    if "w" in mode or "a" in mode:
        kwargs["buffering"] = 1
    return builtins.open(file, mode, *args, **kwargs)


sys.argv[0] = "/usr/bin/orca"
runpy.run_path("/usr/bin/orca", init_globals={"open": open_line_buffered}, run_name="__main__")
