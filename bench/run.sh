#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs the benchmarks (not part of the test command: slow and noisy).
# About three minutes: the real-time ones wait for the emulated line as a
# user waits for the display. Each notes the machine's load first, because
# another job on the same cores shows up in every real-time figure. Runs
# them all, then exits 1 when any missed its target.
#
#   bash bench/run.sh            # build dir: build/bench
#   DOTLINK_BENCH_BUILD=build/x bash bench/run.sh
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 2
build="${DOTLINK_BENCH_BUILD:-build/bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOTLINK_BUILD_TESTS=OFF >/dev/null ||
  exit 2
cmake --build "$build" -j "$(nproc)" || exit 2
bin="$build/bench"
failed=()

run() {
  local name="$1"
  shift
  echo
  echo "== $name    [$(date -u '+%Y-%m-%d %H:%M') UTC, load:$(uptime | sed 's/.*load average://')]"
  "$@" || failed+=("$name")
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
run "protocol floor, virtual time" "$bin/dotlink-bench-floor"
run "real time over the emulated bridge" "$bin/dotlink-bench-realtime"
export QT_QPA_PLATFORM=offscreen
run "the window (offscreen)" sh -c "'$bin/dotlink-bench-window' 2>/dev/null"
run "the window's paste of five files (offscreen, real time)" \
  sh -c "'$bin/dotlink-bench-window-batch' 2>/dev/null"
run "the window during a 1 MiB copy (offscreen, real time)" \
  sh -c "'$bin/dotlink-bench-window-stall' 2>/dev/null"
run "start of dotlink --simulate (offscreen)" "$bin/dotlink-bench-start"
if command -v xvfb-run >/dev/null && command -v dbus-run-session >/dev/null; then
  # A real X server and a session bus, as on a desktop.
  run "start of dotlink --simulate (Xvfb, xcb, session bus)" \
    xvfb-run -a dbus-run-session -- env QT_QPA_PLATFORM=xcb "$bin/dotlink-bench-start"
fi

echo
if [ ${#failed[@]} -ne 0 ]; then
  printf 'missed a target: %s\n' "${failed[@]}"
  exit 1
fi
echo "every figure met its target"
