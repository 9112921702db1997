#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and runs Debian's lintian on it: no error and no
# warning may be left. Overrides shipped in the package (each with its reason)
# are honoured; the log lists them, so a new one shows up there.
# Usage: check_lintian.sh BUILD-DIR WITH-WINDOW(0|1)
set -euo pipefail
build=$1
with_window=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deb=$(bash "$(dirname "$0")/build_deb.sh" "$build" "$work/out" "$with_window")
# --fail-on makes warnings count as failures too; informational tags are
# shown but do not fail the check. (--show-overrides would fail it on every
# overridden tag, so the overrides are printed from the package instead.)
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" \
  >"$work/lintian.log" 2>&1 || {
  cat "$work/lintian.log" >&2
  echo "FAIL: lintian reports errors or warnings on $(basename "$deb")" >&2
  exit 1
}
cat "$work/lintian.log"
echo "Overrides in the package:"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/dotlink
echo "ok: lintian has no error or warning on $(basename "$deb")"
