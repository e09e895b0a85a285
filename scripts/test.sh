#!/usr/bin/env bash
# Builds Tuvrik and runs every test: the native build's, then the web
# build's in headless Chromium. The release's test (the label release), which
# builds everything twice more, is left to .ci/run and to
# `ctest --test-dir build -L release`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
bash scripts/web-deps.sh --test
bash scripts/web.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" -LE release
ctest --test-dir build-web --output-on-failure
