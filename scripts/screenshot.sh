#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes docs/window.png: the window on the sample display, under Xvfb.
# Needs imagemagick (import) besides what scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/plain/ui/dotlink}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r res/sample-display "$work/display"
Xvfb :77 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
sleep 1
export DISPLAY=:77 GSETTINGS_BACKEND=memory XDG_DATA_HOME="$work/data"
dbus-run-session -- bash -c '"$0" --simulate "$1/display" >/dev/null 2>&1 & sleep 5; import -window "Dotlink v1.0" "$2"' \
  "$binary" "$work" "$PWD/docs/window.png"
echo "wrote docs/window.png"
