#!/usr/bin/env bash
# Prints one SHA-256 per piece of the whole show's output, so that a change
# that should not alter a single byte (a faster pass, a fused loop) can be
# checked by comparing this list before and after it:
#   - the screen at two ticks of every part of the show (four ticks after
#     the part starts and its middle), as tuvrik --list-parts gives them;
#   - the text printed at the end of the run;
#   - the WAV of the whole show on the Sound Blaster, the Sound Blaster Pro
#     (stereo mixing) and the Gravis Ultrasound.
#
# Usage: scripts/output-hashes.sh [path/to/tuvrik]   (default build/tuvrik)
# Save the list and compare with diff:
#   scripts/output-hashes.sh > before.txt; ...; scripts/output-hashes.sh | diff before.txt -
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tuvrik="$(realpath "${1:-$root/build/tuvrik}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# "part first-last m:ss name" lines, after a heading.
mapfile -t parts < <("$tuvrik" --list-parts | tail -n +2)
if ((${#parts[@]} == 0)); then
  echo "$tuvrik --list-parts listed no parts" >&2
  exit 1
fi

names=()
args=()
for part in "${parts[@]}"; do
  read -r number ticks _ _ <<<"$part"
  first=${ticks%-*}
  last=${ticks#*-}
  early=$((first + 4 <= last ? first + 4 : first))
  middle=$(((first + last) / 2))
  for tick in "$early" "$middle"; do
    file="$(printf '%04d-part%02d.png' "$tick" "$number")"
    names+=("$file")
    args+=("--snapshot=$tick:$work/$file")
  done
done

# The tool runs in a scratch directory beside its pack, as a user would run it.
cd "$work"
cp "$(dirname "$tuvrik")/brazmol.dat" .
"$tuvrik" --headless --sound=none "${args[@]}" >"$work/screen-none.txt"
for file in "${names[@]}"; do
  printf '%s  snapshot %s\n' "$(sha256sum <"$work/$file" | cut -d' ' -f1)" "$file"
done
printf '%s  text at exit\n' "$(sha256sum <"$work/screen-none.txt" | cut -d' ' -f1)"

for card in sb sbpro gus; do
  "$tuvrik" --headless --sound="$card" --record="$work/$card.wav" >/dev/null
  printf '%s  wav %s\n' "$(sha256sum <"$work/$card.wav" | cut -d' ' -f1)" "$card"
done
