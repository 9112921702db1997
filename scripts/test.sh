#!/usr/bin/env bash
# Builds Dotlink three ways (plain, address+undefined sanitizers, thread
# sanitizer) and runs every test in each. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export GSETTINGS_BACKEND=memory
jobs=$(nproc)

build() {  # build DIR SANITIZER
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOTLINK_WERROR=ON -DDOTLINK_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j "$jobs"
}

build build/tsan thread
build build/asan address
build build/plain ""

echo "== thread sanitizer"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/tsan -j "$jobs" --output-on-failure
echo "== address and undefined-behaviour sanitizers"
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure
echo "== plain build"
ctest --test-dir build/plain -j "$jobs" --output-on-failure
