#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a session bus of its own, with a fresh data folder in
# which the bus looks for activation files, and Qt drawing off screen, so
# that the automation tests never touch the user's bus or ~/.local/share.
here=$(cd "$(dirname "$0")" && pwd)
data=$(mktemp -d "${TMPDIR:-/tmp}/dotlink-automation.XXXXXX") || exit 1
XDG_DATA_HOME=$data QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=memory \
  TSAN_OPTIONS="${TSAN_OPTIONS:-} suppressions=$here/automation_tsan.supp" \
  dbus-run-session -- "$@"
status=$?
rm -rf "$data"
exit $status
