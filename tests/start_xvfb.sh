# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that need an X server: start_xvfb WORK-FOLDER starts
# Xvfb on a display it picks itself (-displayfd), waits until a client can
# connect to it, and sets DISPLAY and XVFB_PID. A display left behind by a
# killed server, or one another test is starting, is never taken for ours.
# Several tests start servers at once; a server that said its number but
# took no client is replaced by a new one, up to three in all.
# Returns 1, with each server's log printed, when none came up.
start_xvfb() {
  local work=$1 attempt
  for attempt in 1 2 3; do
    start_one_xvfb "$work" && return 0
    echo "start_xvfb: server $attempt did not take a client; its log:"
    cat "$work/xvfb.log"
    kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  done
  echo "FAIL: no X display"
  return 1
}

start_one_xvfb() {
  local work=$1
  rm -f "$work/display-number"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display-number" \
    >"$work/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    if [ -s "$work/display-number" ]; then
      export DISPLAY=":$(head -n 1 "$work/display-number" | tr -dc 0-9)"
      xdpyinfo >/dev/null 2>&1 && return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
