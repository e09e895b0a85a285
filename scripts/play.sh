#!/usr/bin/env bash
# Builds Tuvrik and plays the show. Options are passed on to tuvrik, which
# runs in the folder this script was started from: recordings, snapshots and
# screenshots named without a folder land there, and the program finds its
# pack beside itself in the build folder.
# With --web: builds the show for the browser and serves it on this machine
# (scripts/serve-web.py; TUVRIK_WEB_PORT names the port).
# The build's output goes to play-build.log in the build folder, and shows
# only when the build fails. TUVRIK_BUILD_DIR names the native build folder
# (build/ of the repository when unset); the tests point it at their own.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd -P)
build=$(realpath -m -- "${TUVRIK_BUILD_DIR:-$repo/build}")

web=false
for arg in "$@"; do
  if [[ $arg == --web ]]; then
    web=true
  fi
done
if $web; then
  if (($# > 1)); then
    echo "play.sh: --web takes no other options; the page asks for the sound card itself." >&2
    exit 2
  fi
  # The web build takes its content from build/ of the repository.
  if [[ $build != "$repo/build" ]]; then
    echo "play.sh: --web builds with the native build in $repo/build; unset TUVRIK_BUILD_DIR." >&2
    exit 2
  fi
fi

# Runs a command with its output in LOG; when it fails, shows the log's last
# lines and where the whole log is, and stops.
quietly() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  if ! "$@" >"$log" 2>&1; then
    echo >&2
    tail -n 30 "$log" >&2
    echo >&2
    echo "play.sh: the build failed; above are the last lines of its log, $log" >&2
    exit 1
  fi
}

# The native build. A build folder configured before keeps its settings
# (cmake --build configures again by itself when the CMake files change);
# a new one is configured for a release build.
build_native() {
  local settings=()
  if [[ ! -f $build/CMakeCache.txt ]]; then
    settings=(-DCMAKE_BUILD_TYPE=Release)
  fi
  if [[ ! -f $build/CMakeCache.txt || (! -f $build/Makefile && ! -f $build/build.ninja) ]]; then
    cmake -S "$repo" -B "$build" "${settings[@]}" || return
  fi
  # Only what playing needs: the programs and their content, not the tests.
  cmake --build "$build" -j "$(nproc)" --target tuvrik tuvrik-s3m
}

bash "$repo/scripts/deps.sh"
if [[ ! -x $build/tuvrik ]]; then
  echo "Building Tuvrik for the first time: this takes a few minutes."
fi
quietly "$build/play-build.log" build_native

if $web; then
  bash "$repo/scripts/web-deps.sh"
  if [[ ! -f $repo/build-web/web/tuvrik.wasm ]]; then
    echo "Building the show for the browser for the first time: a few minutes more."
  fi
  quietly "$repo/build-web/play-build.log" bash "$repo/scripts/web.sh"
  exec python3 "$repo/scripts/serve-web.py" "$repo/build-web/web"
fi
exec "$build/tuvrik" "$@"
