#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SIGTERM to the real window while it pastes a file onto the emulated display
# (real time, inside Xvfb, the file put on the clipboard by xclip and Ctrl+V
# pressed by xdotool): the window says it waits, the paste ends whole, then
# the program exits with 143.
# Usage: run_signal_paste_test.sh DOTLINK-BINARY SAMPLE-FOLDER
set -euo pipefail
binary=$1
sample=$2
work=$(mktemp -d)
. "$(dirname "$(readlink -f "$0")")/../start_xvfb.sh"
trap 'stop_xvfb $?; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$sample" "$work/display"
# About 2.6 s on the line at 230400 baud.
head -c 60000 /dev/urandom >"$work/BIGPASTE.TXT"
pasted="$work/display/U Disk/BIGPASTE.TXT"

fail() {
  echo "FAILED: $*"
  echo "--- the window's log:"
  cat "$work/log"
  exit 1
}
# wait_for COUNT TEXT SECONDS: until the log holds TEXT COUNT times.
wait_for() {
  for _ in $(seq $(($3 * 10))); do
    [ "$(grep -cF "$2" "$work/log" || true)" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "the log never said \"$2\" $1 times"
}

start_xvfb "$work" || exit 1
export QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory
export XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DOTLINK_VIRTUAL_TIME DOTLINK_BRIDGE_IDS

"$binary" --simulate "$work/display" --verbose 2>"$work/log" &
pid=$!
wait_for 1 "list: done" 30
window=$(xdotool search --sync --name '^Dotlink v1\.0$' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key Return  # row 0: U Disk
wait_for 2 "list: done" 30

printf 'file://%s\r\n' "$work/BIGPASTE.TXT" | xclip -selection clipboard -t text/uri-list -i 2>/dev/null
xdotool key ctrl+v
sleep 1
kill -TERM "$pid"
status=0
wait "$pid" || status=$?

grep -qF "close: waiting for the paste under way to end" "$work/log" ||
  fail "the signal did not come while the file was being pasted"
grep -qF "paste: done, result 5" "$work/log" || fail "the paste did not end as stored"
[ "$status" -eq 143 ] || fail "exit status $status, not 143"
cmp -s "$work/BIGPASTE.TXT" "$pasted" || fail "the display holds a cut file"
echo "passed"
