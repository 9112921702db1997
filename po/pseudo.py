#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A msgfilter filter for the pseudo-language: the text on standard input is
# written back with its letters accented and wrapped in brackets, "[Ópéñ]",
# so a text that reaches the user without the catalogue stands out. printf
# directives and line breaks at either end stay as they are.
import re
import sys

ACCENTS = str.maketrans("aeiouyAEIOUYnNcC", "áéíóúýÁÉÍÓÚÝñÑçÇ")
DIRECTIVE = re.compile(r"(%(?:\d+\$)?[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|z|j|t)?[a-zA-Z%])")

text = sys.stdin.read()
body = text.strip("\n")
if body:
    lead = text[: len(text) - len(text.lstrip("\n"))]
    trail = text[len(text.rstrip("\n")):]
    parts = DIRECTIVE.split(body)
    body = "".join(p if i % 2 else p.translate(ACCENTS) for i, p in enumerate(parts))
    text = lead + "[" + body + "]" + trail
sys.stdout.write(text)
