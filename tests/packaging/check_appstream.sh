#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The AppStream metadata as it is installed passes appstreamcli's validator
# offline, without even an informational remark.
# Usage: check_appstream.sh PACKAGING-BUILD-DIR
set -euo pipefail
files=("$1"/*.metainfo.xml)
[ "${#files[@]}" = 1 ] && [ -f "${files[0]}" ] ||
  { echo "FAIL: not one metainfo file in $1: ${files[*]}" >&2; exit 1; }
out=$(appstreamcli validate --no-net --explain "${files[0]}" 2>&1) || {
  echo "$out" >&2
  echo "FAIL: appstreamcli rejects $(basename "${files[0]}")" >&2
  exit 1
}
echo "$out"
# Anything but the summary line is a remark (info, warning or pedantic).
if [ "$(grep -cvE '^(✔|$)|Validation was successful' <<<"$out")" != 0 ]; then
  echo "FAIL: the validator has remarks on $(basename "${files[0]}")" >&2
  exit 1
fi
