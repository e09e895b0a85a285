#!/usr/bin/env bash
# Builds the show for the browser into build-web/web/: the page, its module
# (WebAssembly) and the content that the native build's tools make. Run after
# scripts/build.sh; any web server can serve the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
# Emscripten runs its own JavaScript tools with the system's Node.js modules.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE="${TUVRIK_WEB_BUILD_TYPE:-Release}" \
  -DTUVRIK_NATIVE_BUILD="$PWD/build" -DTUVRIK_WERROR="${TUVRIK_WERROR:-OFF}" >/dev/null
cmake --build build-web -j "$(nproc)"
