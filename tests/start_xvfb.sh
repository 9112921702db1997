# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the tests that need an X server.
#
# start_xvfb WORK-FOLDER starts Xvfb on a display it picks itself (-displayfd),
# waits until a client can connect to it, checks that the display's sockets are
# that server's own, and sets DISPLAY and XVFB_PID. Returns 1, with the
# server's log, when it does not come up.
#
# stop_xvfb STATUS, from the test's exit trap with the test's exit status,
# checks that the display is still the server's own and stops the server;
# when the test failed or the display was lost it prints the display number,
# whether the server still ran (or its exit status) and the server's log.
#
# -noreset: by default an X server resets when its last client leaves, and a
# client that connects during that reset is refused ("unable to open
# display") or, now and then, accepted and never answered. The check that the
# server takes a client is such a last client, so the test's own first client
# (the window, openbox) was sometimes refused on a busy machine. Without the
# reset the server keeps its state between clients, which no test relies on.
#
# No two servers get one number: -displayfd binds the display's abstract
# socket first, which one process only can hold, and moves on to the next
# number when it is taken.
start_xvfb() {
  local work=$1
  XVFB_LOG="$work/xvfb.log"
  rm -f "$work/display-number"
  Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$work/display-number" \
    >"$XVFB_LOG" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    if [ -s "$work/display-number" ]; then
      export DISPLAY=":$(head -n 1 "$work/display-number" | tr -dc 0-9)"
      if xdpyinfo >/dev/null 2>&1; then
        xvfb_owns_display && return 0
        echo "FAIL: display $DISPLAY answers, but its sockets are not those of X server $XVFB_PID"
        stop_xvfb 1
        return 1
      fi
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "FAIL: no X display"
  stop_xvfb 1
  return 1
}

# xvfb_owns_display: each listening socket of display $DISPLAY (the abstract
# one and the one in /tmp/.X11-unix) is open in process $XVFB_PID.
xvfb_owns_display() {
  local number=${DISPLAY#:} fds inode found=0
  fds=$(ls -l "/proc/$XVFB_PID/fd" 2>/dev/null | grep -o 'socket:\[[0-9]*\]' | tr -dc '0-9\n')
  for inode in $(awk -v p="/tmp/.X11-unix/X$number" -v a="@/tmp/.X11-unix/X$number" \
    '$4 == "00010000" && ($8 == p || $8 == a) { print $7 }' /proc/net/unix); do
    grep -qx "$inode" <<<"$fds" || return 1
    found=$((found + 1))
  done
  [ $found -ge 1 ]
}

stop_xvfb() {
  local test_status=$1 state lost=0
  [ -n "${XVFB_PID:-}" ] || return 0
  if kill -0 "$XVFB_PID" 2>/dev/null; then
    state="still running"
    if ! xvfb_owns_display; then
      state="still running, but display ${DISPLAY:-?} is not its own any more"
      lost=1
    fi
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  else
    local exit_status=0
    wait "$XVFB_PID" 2>/dev/null || exit_status=$?
    state="gone before the test ended (exit status $exit_status)"
    lost=1
  fi
  if [ "$test_status" != 0 ] || [ $lost = 1 ]; then
    echo "== X server $XVFB_PID on display ${DISPLAY:-?}: $state; its log:"
    cat "$XVFB_LOG" 2>/dev/null
  fi
  XVFB_PID=""
  return 0
}
