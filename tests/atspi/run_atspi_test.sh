#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real window on the sample display inside Xvfb and a private session
# bus, with the accessibility bridge on, and reads it over AT-SPI.
# Usage: run_atspi_test.sh DOTLINK-BINARY SAMPLE-FOLDER
set -euo pipefail
binary=$1
sample=$2
work=$(mktemp -d)
. "$(dirname "$0")/../start_xvfb.sh"
trap 'stop_xvfb $?; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$sample" "$work/display"

start_xvfb "$work" || exit 1
export GSETTINGS_BACKEND=memory QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
export XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" DOTLINK_DISPLAY_DIR="$work/display"
export DOTLINK_LOG="$work/dotlink.log"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

dbus-run-session -- bash -c '
  "$0" --verbose --simulate "$1/display" >"$1/dotlink.log" 2>&1 &
  pid=$!
  status=0
  /usr/bin/python3 "$2" || status=$?
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  [ $status -eq 0 ] || cat "$1/dotlink.log"
  exit $status
' "$binary" "$work" "$(dirname "$0")/atspi_window_test.py"
