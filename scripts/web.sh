#!/usr/bin/env bash
# Builds the show for the browser into build-web/web/: the page, its module
# (WebAssembly) and the content that the native build's tools make. Run after
# scripts/build.sh; any web server can serve the folder.
# TUVRIK_WEB_BUILD_DIR and TUVRIK_NATIVE_BUILD_DIR name other build folders
# (absolute paths; scripts/release.sh uses its own); arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
web_build=${TUVRIK_WEB_BUILD_DIR:-build-web}
native_build=${TUVRIK_NATIVE_BUILD_DIR:-$PWD/build}
# Emscripten runs its own JavaScript tools with the system's Node.js modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B "$web_build" -DCMAKE_BUILD_TYPE="${TUVRIK_WEB_BUILD_TYPE:-Release}" \
  -DTUVRIK_NATIVE_BUILD="$native_build" -DTUVRIK_WERROR="${TUVRIK_WERROR:-OFF}" "$@" >/dev/null
cmake --build "$web_build" -j "$(nproc)"
