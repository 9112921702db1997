#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Dotlink three ways (plain, address+undefined sanitizers, thread
# sanitizer) through the CMake presets and runs every test in each, then
# says in one line how many tests each build passed and how long it all
# took. `cmake --preset asan && cmake --build --preset asan && ctest --preset
# asan` repeats one of them by hand.
#
# Each build's tests start in the background as soon as it is built and run
# beside the next build (most of their time is waiting on processes in real
# time, on X, Orca or dpkg); the last build's tests run in front. The
# output of every test run follows at the end, in a fixed order.
#
# scripts/test.sh --quick: the plain build and its tests without the
# desktop and package ones, for the inner loop.
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
[ "${1:-}" = "--quick" ] && quick=1

start=$(date +%s)
jobs=$(nproc)
logs=build/test-logs
phases=()
failed=0

elapsed() {  # elapsed SECONDS -> "M min S s"
  printf '%d min %02d s' $(($1 / 60)) $(($1 % 60))
}
phase() {  # phase NAME COMMAND...: runs it, times it, remembers a failure
  local began=$(date +%s) status=0
  "${@:2}" || status=$?
  phases+=("$1 $(elapsed $(($(date +%s) - began)))")
  [ $status -eq 0 ] || { echo "== $1 failed"; failed=1; }
  return $status
}
build() {  # build PRESET [NICENESS]
  cmake --preset "$1" >/dev/null && nice -n "${2:-0}" cmake --build --preset "$1" -j "$jobs"
}
counts() {  # counts LOG...: "N passed" (", M failed") over those ctest runs
  local passed=0 failed=0 log line total bad
  for log in "$@"; do
    line=$(grep -sE '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$' "$log" | tail -n 1)
    total=$(sed -E 's/.* out of ([0-9]+)$/\1/' <<<"${line:-x out of 0}")
    bad=$(sed -E 's/.* passed, ([0-9]+) tests failed.*/\1/' <<<"${line:-x passed, 0 tests failed}")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  done
  if [ $failed -eq 0 ]; then echo "$passed passed"; else echo "$passed passed, $failed failed"; fi
}
run_tests() {  # run_tests PRESET LOG CTEST-ARGS...
  ctest --preset "$1" "${@:3}" 2>&1 | tee "$2"
}
pids=() names=() logs_of=()
beside() {  # beside NAME LOG CTEST-ARGS...: ctest in the background; its time in LOG.seconds
  (
    began=$(date +%s)
    ctest "${@:3}" >"$2" 2>&1
    status=$?
    echo $(($(date +%s) - began)) >"$2.seconds"
    exit $status
  ) &
  pids+=($!) names+=("$1") logs_of+=("$2")
  echo "== $1: started beside the builds"
}

phase install bash scripts/install-deps.sh || exit 1
rm -rf "$logs"
mkdir -p "$logs"

if [ $quick = 1 ]; then
  phase "plain build" build plain || exit 1
  phase "plain tests" run_tests plain "$logs/plain.log" -j "$jobs" -LE "desktop|package"
  echo "== quick: plain $(counts "$logs/plain.log") in $(elapsed $(($(date +%s) - start))) (${phases[*]/%/;})"
  exit $failed
fi

phase "plain build" build plain || exit 1
# Each build's tests run in the background once it is built, beside the next
# build: most of their time is spent waiting (the command line and the window
# as processes in real time, X, Orca, dpkg), and the builds run a little
# nicer so the tests get the processor when they need it. The desktop and
# package tests run several at once (each has a display and a bus of its
# own). Their output is shown once all are done, in a fixed order.
beside "plain tests" "$logs/plain.log" --preset plain -j "$jobs" -LE "desktop|package"
beside "desktop and package tests" "$logs/plain-desktop.log" --preset plain -j 4 -L "desktop|package"
if phase "tsan build" build tsan 5; then
  beside "tsan tests" "$logs/tsan.log" --preset tsan -j "$jobs"
fi
if phase "asan build" build asan 5; then
  echo "== asan tests"
  phase "asan tests" run_tests asan "$logs/asan.log" -j "$jobs" >/dev/null
fi
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || { echo "== ${names[$i]} failed"; failed=1; }
  phases+=("${names[$i]} $(elapsed "$(cat "${logs_of[$i]}.seconds")") (beside)")
done

for part in "thread sanitizer:tsan" "address and undefined-behaviour sanitizers:asan" \
  "plain build:plain" "plain build, desktop and package tests:plain-desktop"; do
  [ -f "$logs/${part##*:}.log" ] || continue
  echo "== ${part%%:*}"
  cat "$logs/${part##*:}.log"
done
echo "== ${phases[*]/%/;}"
echo "== tsan $(counts "$logs/tsan.log"), asan $(counts "$logs/asan.log")," \
  "plain $(counts "$logs/plain.log" "$logs/plain-desktop.log"); whole run $(elapsed $(($(date +%s) - start)))"
exit $failed
