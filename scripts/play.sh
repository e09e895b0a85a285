#!/usr/bin/env bash
# Builds Tuvrik and plays the show. Options are passed on to tuvrik.
# With --web: builds the show for the browser and serves it on this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Only what playing needs: the programs and their content, not the tests.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target tuvrik tuvrik-s3m
if [[ "${1:-}" == "--web" ]]; then
  bash scripts/web-deps.sh
  bash scripts/web.sh
  port="${TUVRIK_WEB_PORT:-8000}"
  echo
  echo "The show plays at http://localhost:$port/ (Ctrl+C stops the server)."
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/web
fi
exec ./build/tuvrik "$@"
