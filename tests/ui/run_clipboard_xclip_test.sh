#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a clipboard test program on Qt's X11 platform inside a private Xvfb, so
# that xclip has a clipboard to share with it and the user's is never touched.
# Usage: run_clipboard_xclip_test.sh PROGRAM [ARGS...]
set -euo pipefail
work=$(mktemp -d)
. "$(dirname "$(readlink -f "$0")")/../start_xvfb.sh"
trap 'stop_xvfb $?; rm -rf "$work"' EXIT
start_xvfb "$work" || exit 1
export QT_QPA_PLATFORM=xcb GSETTINGS_BACKEND=memory
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
"$@"
