#!/usr/bin/env bash
# Configures and builds Tuvrik in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTUVRIK_WERROR="${TUVRIK_WERROR:-OFF}"
cmake --build build -j "$(nproc)"
