#!/usr/bin/env bash
# Builds Tuvrik and runs every test: the native build's, then the web
# build's in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
bash scripts/web-deps.sh --test
bash scripts/web.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
ctest --test-dir build-web --output-on-failure
