#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test command: slow and noisy).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDOTLINK_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)"
echo "== protocol floor, virtual time"
build/bench/bench/dotlink-bench-floor
echo "== the window (offscreen)"
build/bench/bench/dotlink-bench-window 2>/dev/null
