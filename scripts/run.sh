#!/usr/bin/env bash
# Builds Dotlink and opens its window on the built-in simulated display: a
# fresh copy of the sample display folder, so pastes never touch the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain -j "$(nproc)" --target dotlink
display=$(mktemp -d "${TMPDIR:-/tmp}/dotlink-display-XXXXXX")
cp -r res/sample-display/. "$display/"
echo "Simulated display folder: $display"
exec build/plain/ui/dotlink --simulate "$display" "$@"
