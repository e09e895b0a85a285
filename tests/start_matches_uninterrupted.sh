#!/usr/bin/env bash
# A run that starts at a part is the matching stretch of a run from the
# start: on each card, for a few parts, the snapshots after the start point
# are the same files, and the sound recorded from the start point is the
# uninterrupted recording's from there on, byte for byte.
# Usage: start_matches_uninterrupted.sh TUVRIK PACK
set -u
tuvrik=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/brazmol.dat"
cd "$work" || exit 1
failures=0
# Parts by number with their first ticks, as --list-parts gives them.
declare -A first
while read -r number ticks _; do first[$number]=${ticks%-*}; done < <("$tuvrik" --list-parts | tail -n +2)

for card in sb sbpro gus; do
  end=6000
  args=()
  for part in 14 20 33; do
    for after in 4 150; do
      tick=$((first[$part] + after))
      ((tick < end)) && args+=("--snapshot=$tick:full-$tick.png")
    done
  done
  "$tuvrik" --headless --sound=$card --escape-at=$end --record=full.wav "${args[@]}" >/dev/null ||
    { echo "FAIL $card: the uninterrupted run"; failures=$((failures + 1)); continue; }
  for part in 14 20 33; do
    start=(--start=$part)
    [[ $part == 20 ]] && start=(--start="Flight and Gear")
    shots=()
    for after in 4 150; do
      tick=$((first[$part] + after))
      ((tick < end)) && shots+=("--snapshot=$tick:start-$tick.png")
    done
    if ! "$tuvrik" --headless --sound=$card "${start[@]}" --escape-at=$end --record=start.wav \
      "${shots[@]}" >/dev/null; then
      echo "FAIL $card, part $part: the run from the part"
      failures=$((failures + 1))
      continue
    fi
    problems=()
    for shot in start-*.png; do
      cmp -s "$shot" "full-${shot#start-}" || problems+=("$shot differs")
    done
    # The recording from the start point is the tail of the whole one.
    python3 - full.wav start.wav "${first[$part]}" <<'EOF' || problems+=("the sound differs")
import sys, wave
whole, part, first_tick = sys.argv[1], sys.argv[2], int(sys.argv[3])
with wave.open(whole) as w, wave.open(part) as p:
    a, b = w.readframes(w.getnframes()), p.readframes(p.getnframes())
    frame = w.getnchannels() * w.getsampwidth()
    rate = w.getframerate()
at = a.find(b[:16384])
# The part begins at the first pass that ends at or after its first tick
# (35 ticks to the second): a few ticks later at the most.
expected = first_tick * rate // 35 * frame
ok = at >= 0 and at % frame == 0 and 0 <= at - expected < 4 * rate // 35 * frame and a[at:] == b
if not ok:
    print("  sound: found at", at, "expected near", expected, file=sys.stderr)
sys.exit(0 if ok else 1)
EOF
    rm -f start-*.png start.wav
    if ((${#problems[@]})); then
      echo "FAIL $card, part $part: ${problems[*]}"
      failures=$((failures + 1))
    else
      echo "ok   $card, part $part"
    fi
  done
  rm -f full-*.png full.wav
done
((failures)) && exit 1
echo "every start is the uninterrupted run's"
