#!/usr/bin/env bash
# Makes a committed generated source again into a temporary folder and
# compares it byte for byte with the committed one:
#   check_generated.sh COMMITTED MISSING GENERATOR [ARGS...]
# The generator is run with the output path after its arguments. MISSING, when
# not empty, names the generator's input that the build's configuration did not
# find: under continuous integration (CI=true) that fails the check, elsewhere
# it is skipped with status 77.
set -uo pipefail
committed=$1
missing=$2
shift 2
if [[ -n "$missing" ]]; then
  echo "Cannot make $committed again: $missing was not found when the build was" \
       "configured. Install it (bash scripts/deps.sh) and configure again."
  [[ "${CI:-}" == true ]] && exit 1
  exit 77
fi
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
made=$dir/$(basename "$committed")
if ! "$@" "$made"; then
  echo "The generator failed: $* $made"
  exit 1
fi
if ! cmp -s "$committed" "$made"; then
  echo "$committed is not what its generator makes now:"
  diff -u "$committed" "$made" | head -n 60
  exit 1
fi
echo "$committed is what its generator makes"
