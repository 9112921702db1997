#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build folder into OUT-DIR, the way the
# README's install steps do, after bringing the programs up to date (a no-op
# after a full build), and prints the .deb's path.
# Usage: build_deb.sh BUILD-DIR OUT-DIR WITH-WINDOW(0|1)
set -euo pipefail
build=$1
out=$(realpath -m "$2")
with_window=$3
mkdir -p "$out"
targets=(dotlink-cli dotlink-package-files)
[ "$with_window" = 1 ] && targets+=(dotlink)
cmake --build "$build" --target "${targets[@]}" >"$out/build.log" 2>&1 ||
  { cat "$out/build.log" >&2; exit 1; }
(cd "$build" && cpack -G DEB -B "$out/cpack" >"$out/cpack.log" 2>&1) ||
  { cat "$out/cpack.log" >&2; exit 1; }
debs=("$out"/cpack/*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: not one .deb: ${debs[*]}" >&2; exit 1; }
echo "${debs[0]}"
