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
. "$here/../start_xvfb.sh"
trap 'stop_xvfb $?; rm -rf "$work"' EXIT

mkdir -p "$work/home" "$work/config/speech-dispatcher" "$work/run" "$work/data" \
  "$work/session/orca"
chmod 700 "$work/run"
printf 'default_driver=null\nquiet\n' >"$work/home/.libao"
cat >"$work/config/speech-dispatcher/speechd.conf" <<CONF
AudioOutputMethod "libao"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
LogLevel 3
LogDir "$work/speechd-log"
CONF

start_xvfb "$work" || exit 1
env -i PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
  XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=0 \
  ORCA_TEST_DISCOVER="${ORCA_TEST_DISCOVER:-}" ORCA_TEST_SESSION="${ORCA_TEST_SESSION:-}" \
  dbus-run-session -- /usr/bin/python3 "$here/orca_session_test.py" \
  "$binary" "$sample" "$work/session" "$here/orca_logged.py" "$transcript"
