#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Stress for the desktop tests' X servers (not part of scripts/test.sh): starts
# SERVERS servers through start_xvfb, AT-ONCE at a time, with a build of the
# project running beside, and uses each as a desktop test does: clients
# connecting and leaving while it runs (each last client's exit resets the
# server), then the server stopped. Counts the display numbers given to two
# live servers at once and the displays lost under a running server (a client
# refused or never answered, or the display's sockets no longer the server's
# own), and prints what each lost display's server logged.
#
# Usage: bash tests/xvfb_stress.sh [SERVERS [AT-ONCE]]   (200 and 8 by default)
# XVFB_STRESS_HELPER=FILE tries another start_xvfb (an older one, say);
# XVFB_STRESS_BUILD=0 leaves the build out.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
servers=${1:-200}
at_once=${2:-8}
helper=${XVFB_STRESS_HELPER:-$here/start_xvfb.sh}
work=$(mktemp -d)
build_pid=""
cleanup() {
  [ -n "$build_pid" ] && kill -- -"$build_pid" 2>/dev/null
  pkill -P $$ 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# One desktop test's life on its own server. Writes "start NUMBER PID",
# "end NUMBER PID" and any "lost ..." line to its report.
one_test() {
  local id=$1 dir="$work/t$1" report="$work/t$1.report" i
  mkdir -p "$dir"
  (
    # The ownership check from today's start_xvfb.sh, start_xvfb from the helper tried.
    . "$here/start_xvfb.sh"
    . "$helper"
    if ! start_xvfb "$dir" >"$dir/start.log" 2>&1; then
      echo "nostart $id"
      exit 0
    fi
    number=${DISPLAY#:}
    echo "start $number $XVFB_PID $(date +%s%N)"
    xvfb_owns_display || echo "taken $number $XVFB_PID at start"
    # Three clients at a time, as a desktop test's start brings the window
    # manager, the accessibility bus and the window.
    for i in 1 2 3 4; do
      statuses="" clients=()
      for _ in 1 2 3; do
        timeout 10 xdpyinfo >/dev/null 2>&1 &
        clients+=($!)
      done
      for client in "${clients[@]}"; do
        wait "$client"
        statuses="$statuses $?"
      done
      if [ "$statuses" != " 0 0 0" ]; then
        alive=dead
        kill -0 "$XVFB_PID" 2>/dev/null && alive=running
        echo "lost $number $XVFB_PID clients $i:$statuses (124: not answered in 10 s), server $alive"
        ls -l /tmp/.X11-unix/ >"$dir/lost.sockets" 2>&1
        grep -F "X11-unix/X$number" /proc/net/unix >>"$dir/lost.sockets"
        cp "$dir/xvfb.log" "$work/lost-$id.xvfb.log" 2>/dev/null
        cp "$dir/lost.sockets" "$work/lost-$id.sockets"
        break
      fi
      xvfb_owns_display || echo "taken $number $XVFB_PID after clients $i"
      sleep "0.$((RANDOM % 4))"
    done
    echo "end $number $XVFB_PID $(date +%s%N)"
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  ) >"$report" 2>&1
}

if [ "${XVFB_STRESS_BUILD:-1}" != 0 ]; then
  # A cold build of the project, again and again, at the builds' niceness.
  setsid bash -c 'while :; do rm -rf "$1/build"
    cmake -S "$2" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null 2>&1
    CCACHE_DISABLE=1 nice -n 5 cmake --build "$1/build" -j 2 >/dev/null 2>&1; done' \
    _ "$work" "$here/.." &
  build_pid=$!
fi

began=$(date +%s)
# AT-ONCE lanes, each starting its next server when its last one has stopped.
lanes=()
for lane in $(seq "$at_once"); do
  (for id in $(seq "$lane" "$at_once" "$servers"); do one_test "$id"; done) &
  lanes+=($!)
done
wait "${lanes[@]}"

cat "$work"/t*.report >"$work/all"
# Two live servers with one number: intervals of one number that overlap.
twice=$(awk '$1 == "start" { s[$3] = $4; n[$3] = $2 } $1 == "end" { e[$3] = $4 }
  END { for (p in s) for (q in s) if (p < q && n[p] == n[q] && s[p] < e[q] && s[q] < e[p]) c++; print c + 0 }' \
  "$work/all")
lost=$(grep -c '^lost ' "$work/all")
taken=$(grep '^taken ' "$work/all" | awk '{ print $3 }' | sort -u | wc -l)
nostart=$(grep -c '^nostart ' "$work/all")
started=$(grep -c '^start ' "$work/all")
grep -E '^(lost|taken|nostart) ' "$work/all"
for f in "$work"/lost-*.xvfb.log; do
  [ -e "$f" ] || continue
  echo "== $(basename "$f" .xvfb.log): the server's log and the display's sockets"
  cat "$f" "${f%.xvfb.log}.sockets"
done
echo "servers $started of $servers started ($at_once at once, build beside: ${XVFB_STRESS_BUILD:-1})," \
  "numbers given twice $twice, displays lost $lost, displays whose sockets another took $taken," \
  "servers that did not start $nostart, in $(($(date +%s) - began)) s"
[ "$twice" = 0 ] && [ "$lost" = 0 ] && [ "$taken" = 0 ] && [ "$nostart" = 0 ]
