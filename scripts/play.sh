#!/usr/bin/env bash
# Builds Tuvrik and plays the show. Options are passed on to tuvrik.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec ./build/tuvrik "$@"
