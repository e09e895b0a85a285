#!/usr/bin/env bash
# Installs what the web build needs: Debian's Emscripten; with --test also
# Debian's Chromium and the browser tests' npm packages (tests/web).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(emscripten)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(chromium)
  command -v npm >/dev/null || packages+=(npm)
fi
bash scripts/deps.sh "${packages[@]}"
if [[ "${1:-}" == "--test" ]]; then
  # The versions the lock file names; the tests drive Debian's Chromium, so
  # no browser is downloaded.
  if [[ ! -d tests/web/node_modules ]] || [[ tests/web/package-lock.json -nt tests/web/node_modules ]]; then
    (cd tests/web && npm ci --no-fund --no-audit --loglevel=error)
  fi
fi
