#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Dotlink and opens its window on the built-in simulated display: a
# fresh copy of the sample display folder, so pastes never touch the repository.
# Without a graphical session (no DISPLAY or WAYLAND_DISPLAY, as over SSH or in
# a container) there is no window to open: it shows dotlink-cli on the same
# simulated display instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
display=$(mktemp -d "${TMPDIR:-/tmp}/dotlink-display-XXXXXX")
cp -r res/sample-display/. "$display/"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  cmake --build build/plain -j "$(nproc)" --target dotlink
  echo "Simulated display folder: $display"
  exec build/plain/ui/dotlink --simulate "$display" "$@"
fi

echo "No graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set), so no window:" \
  "showing dotlink-cli on the simulated display instead."
build_log=$(mktemp)
cmake --build build/plain -j "$(nproc)" --target dotlink-cli >"$build_log" 2>&1 ||
  { cat "$build_log" >&2; exit 1; }
rm -f "$build_log"
cli=$PWD/build/plain/cli/dotlink-cli
echo "Simulated display folder: $display"
pc=$(mktemp -d "${TMPDIR:-/tmp}/dotlink-pc-XXXXXX")
cd "$pc"
printf 'Written on the PC.\n' >NOTE.TXT
# Runs one dotlink-cli command, showing it and everything it printed.
show() {
  local shown=""
  for arg in "$@"; do
    [[ $arg == *" "* ]] && arg="\"$arg\""
    shown+=" $arg"
  done
  echo
  echo "\$ dotlink-cli --simulate \"\$display\"$shown"
  "$cli" --simulate "$display" "$@" 2>&1 | sed 's/^/  /'
}
show ls /
show ls "/U Disk"
show get "/U Disk/README.TXT" README.TXT
echo "  (README.TXT on the PC now reads: $(head -1 README.TXT))"
show put NOTE.TXT "/SD Card/"
show ls "/SD Card"
echo
echo "PC folder of this run: $pc"
