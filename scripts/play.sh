#!/usr/bin/env bash
# Builds Tuvrik and plays the show. Options are passed on to tuvrik.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Only what playing needs: the program and its content, not the tests.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target tuvrik
exec ./build/tuvrik "$@"
