#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tuvrik needs, and
# those named as arguments.
set -euo pipefail
packages=(build-essential cmake pkg-config clang-format libsdl2-dev libpng-dev libgtest-dev
          libgmock-dev libbenchmark-dev libopenmpt-dev ffmpeg python3 xvfb xdotool x11-utils
          # tuvrik-s3m's render --rate resamples with libsoxr.
          libsoxr-dev
          # The inputs of the generators of committed sources, which the tests
          # run: the show's font and the VGA's character ROM.
          libfreetype-dev fonts-dejavu-core zlib1g-dev console-data
          # The icon's PNG sizes, and scripts/release.sh's package and its
          # checks: the licences of every file, the package, the desktop
          # entry, the AppStream description.
          librsvg2-bin dpkg-dev reuse lintian desktop-file-utils appstream)
# Arguments are more packages to install (the web build's); --vga-font, the
# console font, is in the list already.
for arg in "$@"; do
  [[ "$arg" == "--vga-font" ]] || packages+=("$arg")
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
