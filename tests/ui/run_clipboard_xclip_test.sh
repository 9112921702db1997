#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a clipboard test program on Qt's X11 platform inside a private Xvfb, so
# that xclip has a clipboard to share with it and the user's is never touched.
# Usage: run_clipboard_xclip_test.sh PROGRAM [ARGS...]
set -euo pipefail
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# -displayfd lets Xvfb pick a free display number and say which it took.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$@"
