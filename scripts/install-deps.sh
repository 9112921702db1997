#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and testing Dotlink needs from Debian 12's packages.
# Does nothing when everything is there already.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
          libgtest-dev libgmock-dev libbenchmark-dev libhidapi-dev libusb-1.0-0-dev
          qt6-base-dev qt6-qpa-plugins libgl-dev xclip
          xvfb xauth xdotool dbus at-spi2-core python3-pyatspi dpkg-dev
          lintian appstream desktop-file-utils gettext qt6-translations-l10n
          weston libweston-10-dev wl-clipboard qt6-wayland
          orca speech-dispatcher speech-dispatcher-espeak-ng libao4 openbox x11-utils
          ccache libdbus-1-dev brltty libbrlapi-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Where no systemd runs (a container, a chroot) brltty's maintainer script
# starts its daemon through invoke-rc.d, and it would look for braille
# displays on every USB and serial port until stopped; the tests start
# BRLTTYs of their own. For the length of the installation, a policy that
# forbids starting services stands in for the one such systems usually have.
policy=/usr/sbin/policy-rc.d
if [ ! -d /run/systemd/system ] && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  trap '$sudo rm -f "$policy"' EXIT
fi
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
