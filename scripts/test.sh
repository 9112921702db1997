#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Dotlink three ways (plain, address+undefined sanitizers, thread
# sanitizer) through the CMake presets and runs every test in each, then
# says in one line how many tests each build passed and how long it all
# took. `cmake --preset asan && cmake --build --preset asan && ctest --preset
# asan` repeats one of them by hand.
#
# The tests labelled desktop and package (X, Wayland, Orca, dpkg) spend
# their time waiting on other programs, so they run beside the two sanitizer
# builds rather than after them; every other test runs once its build is
# done.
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
build() {  # build PRESET
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}
counts() {  # counts LOG...: "N passed" (", M failed") over those ctest runs
  local passed=0 failed=0 log line total bad
  for log in "$@"; do
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$' "$log" | tail -n 1)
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

phase install bash scripts/install-deps.sh || exit 1
mkdir -p "$logs"

if [ $quick = 1 ]; then
  phase "plain build" build plain || exit 1
  phase "plain tests" run_tests plain "$logs/plain.log" -j "$jobs" -LE "desktop|package"
  echo "== quick: plain $(counts "$logs/plain.log") in $(elapsed $(($(date +%s) - start))) (${phases[*]/%/;})"
  exit $failed
fi

phase "plain build" build plain || exit 1
# Beside the builds: the desktop and package tests (several at once; each
# has a display and a bus of its own). The builds run a little nicer so
# the screen reader gets its share of the processor when it needs it.
(
  began=$(date +%s)
  run_tests plain "$logs/plain-desktop.log" -j 4 -L "desktop|package" >/dev/null
  status=$?
  echo $(($(date +%s) - began)) >"$logs/plain-desktop.seconds"
  exit $status
) &
slow=$!
for preset in tsan asan; do
  cmake --preset $preset >/dev/null
  phase "$preset build" nice -n 5 cmake --build --preset $preset -j "$jobs"
done

echo "== thread sanitizer"
phase "tsan tests" run_tests tsan "$logs/tsan.log" -j "$jobs"
echo "== address and undefined-behaviour sanitizers"
phase "asan tests" run_tests asan "$logs/asan.log" -j "$jobs"
echo "== plain build"
phase "plain tests" run_tests plain "$logs/plain.log" -j "$jobs" -LE "desktop|package"
echo "== plain build: desktop and package tests (ran beside the sanitizer builds)"
wait $slow || { echo "== plain desktop and package tests failed"; failed=1; }
phases+=("desktop and package tests $(elapsed "$(cat "$logs/plain-desktop.seconds")") (beside the builds)")
cat "$logs/plain-desktop.log"

echo "== ${phases[*]/%/;}"
echo "== tsan $(counts "$logs/tsan.log"), asan $(counts "$logs/asan.log")," \
  "plain $(counts "$logs/plain.log" "$logs/plain-desktop.log"); whole run $(elapsed $(($(date +%s) - start)))"
exit $failed
