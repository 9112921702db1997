#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the real window under the real Orca screen reader, headless, and checks
# what Orca speaks and shows in braille at every step of a session.
# Usage: run_orca_test.sh DOTLINK-BINARY SAMPLE-FOLDER [TRANSCRIPT-FILE]
#
# Orca needs an X display, a session bus with the accessibility bus behind it
# (Xvfb starts first so that the accessibility bus inherits DISPLAY), a window
# manager (without one no window is ever active and Alt+F4 does nothing) and
# speech-dispatcher. With no sound card, speech-dispatcher stalls after a
# couple of utterances unless it plays into libao's null driver.
set -euo pipefail
binary=$(readlink -f "$1")
sample=$(readlink -f "$2")
transcript=${3:-}
here=$(dirname "$(readlink -f "$0")")
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/config/speech-dispatcher" "$work/run" "$work/data"
chmod 700 "$work/run"
printf 'default_driver=null\nquiet\n' >"$work/home/.libao"
cat >"$work/config/speech-dispatcher/speechd.conf" <<CONF
AudioOutputMethod "libao"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
LogLevel 3
LogDir "$work/speechd-log"
CONF

. "$here/../start_xvfb.sh"
# A session whose own desktop did not come up (status 75: no window manager
# on the new X server) is started again once on another server; any failure
# of Dotlink's fails the test at once.
for attempt in 1 2; do
  start_xvfb "$work" || exit 1
  xvfb_pid=$XVFB_PID
  session="$work/session-$attempt"
  mkdir -p "$session/orca"
  status=0
  env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=0 \
    ORCA_TEST_DISCOVER="${ORCA_TEST_DISCOVER:-}" \
    dbus-run-session -- /usr/bin/python3 "$here/orca_session_test.py" \
    "$binary" "$sample" "$session" "$here/orca_logged.py" "$transcript" || status=$?
  [ $status -eq 75 ] || exit $status
  echo "== the desktop did not come up (attempt $attempt)"
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done
exit 1
