#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the pseudo-language's catalogue from an English one (msginit's, whose
# every msgstr is its msgid): each text is written back with its letters
# accented and wrapped in brackets, "[Ópéñ]", so a text that reaches the user
# without the catalogue stands out. printf directives and line breaks at
# either end stay as they are; the header entry stays as it is.
# The whole file in one process: a filter per text (msgfilter) started
# Python some two hundred times a build.
# Usage: pseudo.py IN.po OUT.po
import re
import sys

ACCENTS = str.maketrans("aeiouyAEIOUYnNcC", "áéíóúýÁÉÍÓÚÝñÑçÇ")
DIRECTIVE = re.compile(r"(%(?:\d+\$)?[-+ #0]*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|z|j|t)?[a-zA-Z%])")
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v"}
STRING = re.compile(r'^(msgid|msgid_plural|msgstr(?:\[\d+\])?|msgctxt) "(.*)"$')


def pseudo(text):
    body = text.strip("\n")
    if not body:
        return text
    lead = text[: len(text) - len(text.lstrip("\n"))]
    trail = text[len(text.rstrip("\n")):]
    parts = DIRECTIVE.split(body)
    body = "".join(p if i % 2 else p.translate(ACCENTS) for i, p in enumerate(parts))
    return lead + "[" + body + "]" + trail


def decode(quoted):
    return re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), "\\" + m.group(1)), quoted)


def encode(text):
    out = text.replace("\\", "\\\\").replace('"', '\\"')
    for char, name in (("\n", "n"), ("\t", "t"), ("\r", "r")):
        out = out.replace(char, "\\" + name)
    return '"' + out + '"'


def entries(lines):
    """Yields (keyword, text, raw lines) for each string and (None, None, [line]) for the rest."""
    i = 0
    while i < len(lines):
        match = STRING.match(lines[i])
        if not match:
            yield None, None, [lines[i]]
            i += 1
            continue
        raw = [lines[i]]
        text = decode(match.group(2))
        i += 1
        while i < len(lines) and lines[i].startswith('"'):
            raw.append(lines[i])
            text += decode(lines[i][1:-1])
            i += 1
        yield match.group(1), text, raw


def main(source, target):
    with open(source, encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = []
    msgid = None
    for keyword, text, raw in entries(lines):
        if keyword == "msgid":
            msgid = text
        if keyword is not None and keyword.startswith("msgstr") and msgid != "":
            out.append(keyword + " " + encode(pseudo(text)))
        else:
            out.extend(raw)
    with open(target, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
