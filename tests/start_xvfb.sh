# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that need an X server: start_xvfb WORK-FOLDER starts
# Xvfb on a display it picks itself (-displayfd), waits until it accepts
# connections, and sets DISPLAY and XVFB_PID. A display left behind by a
# killed server, or one another test is starting, is never taken for ours.
# Returns 1, with Xvfb's log printed, when no server came up.
start_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display-number" \
    >"$work/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 200); do
    if [ -s "$work/display-number" ]; then
      export DISPLAY=":$(head -n 1 "$work/display-number" | tr -dc 0-9)"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "FAIL: no X display"
  cat "$work/xvfb.log"
  return 1
}
