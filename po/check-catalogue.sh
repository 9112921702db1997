#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a catalogue is not ready to ship: its formats or header do not
# pass msgfmt --check, a text of the template is missing from it, or a text
# is untranslated or fuzzy.
# Usage: check-catalogue.sh LANG.po dotlink.pot (MSGFMT, MSGCMP may name the tools)
set -euo pipefail
po=$1
pot=$2
msgfmt=${MSGFMT:-msgfmt}
msgcmp=${MSGCMP:-msgcmp}
name=$(basename "$po")

statistics=$("$msgfmt" --check --statistics -o /dev/null "$po" 2>&1) ||
  { echo "$name: msgfmt --check failed:" >&2; echo "$statistics" >&2; exit 1; }
if grep -qE 'fuzzy|untranslated' <<<"$statistics"; then
  echo "$name: $statistics" >&2
  echo "$name: translate every text and clear its fuzzy mark" >&2
  exit 1
fi
# Every text of the template must be in the catalogue (and translated).
"$msgcmp" "$po" "$pot" ||
  { echo "$name: texts of the sources are missing; merge with msgmerge --update $po dotlink.pot" >&2; exit 1; }
