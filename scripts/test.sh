#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Dotlink three ways (plain, address+undefined sanitizers, thread
# sanitizer) through the CMake presets and runs every test in each. Ends
# with ctest's summary. `cmake --preset asan && cmake --build --preset asan
# && ctest --preset asan` repeats one of them by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)

build() {  # build PRESET
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

build tsan
build asan
build plain

echo "== thread sanitizer"
ctest --preset tsan -j "$jobs"
echo "== address and undefined-behaviour sanitizers"
ctest --preset asan -j "$jobs"
echo "== plain build"
ctest --preset plain -j "$jobs"
