#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tuvrik needs, and
# those named as arguments.
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev libpng-dev libgtest-dev libgmock-dev
          libbenchmark-dev libopenmpt-dev ffmpeg python3 xvfb xdotool x11-utils)
# --vga-font: also the console font that the VGA's character ROM is made from,
# needed only to run the converter again (the build uses the committed data).
# Other arguments are more packages to install (the web build's).
for arg in "$@"; do
  if [[ "$arg" == "--vga-font" ]]; then
    packages+=(console-data zlib1g-dev)
  else
    packages+=("$arg")
  fi
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
