#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Dotlink three ways (plain, address+undefined sanitizers, thread
# sanitizer) through the CMake presets and runs every test in each, then
# says in one line how many tests each build passed and how long it all
# took. `cmake --preset asan && cmake --build --preset asan && ctest --preset
# asan` repeats one of them by hand.
#
# Each build's tests start in the background as soon as it is built (the
# thread sanitizer's once the desktop tests are done) and run beside the next
# build (most of their time is waiting on processes in real time, on X, Orca
# or dpkg); the last build's tests run in front, with the benchmarks compiling
# beside them. The output of every test run follows at the end, in a fixed
# order.
#
# scripts/test.sh --quick: the plain build and its tests without the
# desktop and package ones, for the inner loop.
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
[ "${1:-}" = "--quick" ] && quick=1

start=$(date +%s)
jobs=$(nproc)
# Tests wait more than they compute (processes in real time, buses,
# displays): twice as many at once as there are processors.
test_jobs=$((jobs * 2))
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
counts() {  # counts LOG...: "N passed" (", M failed") over the tests of those runs
  # From every test's output (LOG.full): a ctest test is one GoogleTest test,
  # or a whole program's when the sanitizer builds run it whole, whose own
  # summary then gives the number; any other ctest test counts as one.
  local numbers
  numbers=$(cat "${@/%/.full}" 2>/dev/null | awk '
    /^[0-9]+\/[0-9]+ Test: / { p = -1; f = -1; next }
    /^\[  PASSED  \] [0-9]+ tests?\.$/ { p = $4; next }
    /^\[  FAILED  \] [0-9]+ tests?, listed below:$/ { f = $4; next }
    /^Test Passed\./ { passed += p >= 0 ? p : 1 }
    /^Test Failed\./ { passed += p >= 0 ? p : 0; failed += f >= 0 ? f : 1 }
    END { print passed + 0, failed + 0 }')
  if [ "${numbers#* }" = 0 ]; then
    echo "${numbers% *} passed"
  else
    echo "${numbers% *} passed, ${numbers#* } failed"
  fi
}
# run_tests PRESET LOG CTEST-ARGS...: ctest's lines shown and in LOG, every
# test's output (ctest's LastTest.log) in LOG.full; at `niceness` when set.
run_tests() {
  nice -n "${niceness:-0}" ctest --preset "$1" "${@:3}" 2>&1 | tee "$2"
  local status=${PIPESTATUS[0]}
  cp "build/$1/Testing/Temporary/LastTest.log" "$2.full" 2>/dev/null
  return $status
}
timed() {  # timed SECONDS-FILE COMMAND...: runs it, its seconds into SECONDS-FILE
  local began=$(date +%s) status=0
  "${@:2}" || status=$?
  echo $(($(date +%s) - began)) >"$1"
  return $status
}
# The test runs in the background, by name and log; a run failed when its
# log lacks ctest's line of full success.
beside=()
beside_run() {  # beside_run NAME LOG: notes a run started in the background
  beside+=("$1:$2")
  echo "== $1: started beside the builds"
}

phase install bash scripts/install-deps.sh || exit 1
rm -rf "$logs"
mkdir -p "$logs"

if [ $quick = 1 ]; then
  phase "plain build" build plain || exit 1
  phase "plain tests" run_tests plain "$logs/plain.log" -j "$test_jobs" -LE "desktop|package"
  echo "== quick: plain $(counts "$logs/plain.log") in $(elapsed $(($(date +%s) - start))) (${phases[*]/%/;})"
  exit $failed
fi

phase "plain build" build plain || exit 1
# Each build's tests run in the background once it is built, beside the next
# build: most of their time is spent waiting (the command line and the window
# as processes in real time, X, Orca, dpkg), and the builds run a little
# nicer so the tests get the processor when they need it. The desktop and
# package tests run several at once (each has a display and a bus of its
# own), and the plain build's other tests after them: Orca and the window it
# reads copy in real time, and with a test program beside them too they fell
# behind. Their output is shown once all are done, in a fixed order.
# The window's worker must read a reply as it streams in: held up about 63 ms
# it may lose a part, and the file is fetched again from the start. So while
# the desktop tests run, only the nicer builds run beside them: the sanitizer
# tests, whose test programs keep both processors busy at the same priority,
# wait for them to end (with them beside, Orca's session saw every other try
# of its 30-s file cut). Where the script may raise a priority (as root, in
# CI) the desktop tests run at -5: on a user's desktop RealtimeKit puts the
# worker ahead of everything else, and the tests' private sessions have no
# system bus to ask it on.
desktop_nice=0
[ "$(nice -n -5 nice 2>/dev/null)" = -5 ] && desktop_nice=-5
desktop_done="$logs/desktop-tests.done"
(
  niceness=$desktop_nice timed "$logs/plain-desktop.log.seconds" run_tests plain \
    "$logs/plain-desktop.log" -j 4 -L "desktop|package"
  touch "$desktop_done"
  timed "$logs/plain.log.seconds" run_tests plain "$logs/plain.log" -j "$test_jobs" \
    -LE "desktop|package"
) >/dev/null &
plain_runs=$!
beside_run "desktop and package tests" "$logs/plain-desktop.log"
beside_run "plain tests" "$logs/plain.log"
if phase "tsan build" build tsan 5; then
  (
    while [ ! -e "$desktop_done" ]; do sleep 1; done
    timed "$logs/tsan.log.seconds" run_tests tsan "$logs/tsan.log" -j "$test_jobs"
  ) >/dev/null &
  beside_run "tsan tests" "$logs/tsan.log"
fi
if phase "asan build" build asan 5; then
  # The benchmarks (compiled here, never run) take the processor the last
  # tests leave while they wait; the plain build's tests are done by then.
  wait $plain_runs
  timed "$logs/benchmarks.log.seconds" nice -n 5 cmake --build --preset plain -j "$jobs" \
    --target benchmarks >"$logs/benchmarks.log" 2>&1 &
  benchmarks=$!
  echo "== asan tests"
  phase "asan tests" run_tests asan "$logs/asan.log" -j "$test_jobs" >/dev/null
  wait $benchmarks || { cat "$logs/benchmarks.log"; echo "== benchmarks build failed"; failed=1; }
  phases+=("benchmarks build $(elapsed "$(cat "$logs/benchmarks.log.seconds")") (beside)")
fi
wait
for run in "${beside[@]}"; do
  name=${run%%:*} log=${run#*:}
  grep -qsE '^100% tests passed' "$log" || { echo "== $name failed"; failed=1; }
  phases+=("$name $(elapsed "$(cat "$log.seconds" 2>/dev/null || echo 0)") (beside)")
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
