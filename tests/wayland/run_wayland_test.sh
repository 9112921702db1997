#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a headless weston with a seat whose keys come from a FIFO, then the
# real window on the sample display natively on Wayland (QT_QPA_PLATFORM=wayland,
# no X server) inside a private session bus with the accessibility bridge on,
# and drives it with wayland_window_test.py.
# Usage: run_wayland_test.sh DOTLINK-BINARY WESTON-KEYS-MODULE SAMPLE-FOLDER
set -euo pipefail
binary=$1
module=$(realpath "$2")
sample=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
weston_pid=""
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cp -r "$sample" "$work/display"
mkdir -p "$work/pc" "$work/run" && chmod 700 "$work/run"

unset DISPLAY
export XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-dotlink-test
export XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=memory
mkfifo "$work/keys"
WESTON_KEYS_FIFO="$work/keys" weston --no-config --backend=headless-backend.so \
  --shell=desktop-shell.so --socket="$WAYLAND_DISPLAY" --idle-time=0 --modules="$module" \
  >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  grep -q "weston_keys: typing" "$work/weston.log" && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] &&
    break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "weston_keys: typing" "$work/weston.log"; then
  cat "$work/weston.log" >&2
  echo "FAIL: weston did not start with the keyboard module" >&2
  exit 1
fi

export QT_QPA_PLATFORM=wayland QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
status=0
dbus-run-session -- bash -c '
  "$0" --simulate "$1/display" >"$1/dotlink.log" 2>&1 &
  pid=$!
  status=0
  /usr/bin/python3 "$2" "$1/keys" "$1/display" "$1/pc" $pid || status=$?
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  [ $status -eq 0 ] || { echo "--- dotlink:"; cat "$1/dotlink.log"; }
  exit $status
' "$binary" "$work" "$here/wayland_window_test.py" || status=$?
[ $status -eq 0 ] || { echo "--- weston:"; cat "$work/weston.log"; }
exit $status
