#!/usr/bin/env bash
# Moving through the show in the window, under a virtual X display: paused,
# the right arrow, the left arrow and Home take the show to a part's start,
# the title names it, and the screenshot there is byte for byte the headless
# snapshot of that tick; playing, Page Down goes on to the next part; while
# recording, the keys leave the show where it is.
# Usage: window_jumps.sh TUVRIK
set -u
source "$(dirname "$0")/xvfb.sh"
cd "$work" || exit 1
fail() { echo "FAIL: $*"; cat "$work/err" 2>/dev/null; exit 1; }
# A run under a sanitizer takes many times as long to get anywhere: the
# waits are long, and end as soon as the title is there.
title_has() {  # waits for the window's title to hold $1
  for _ in $(seq 600); do
    xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q "$1" && return 0
    sleep 0.1
  done
  echo "the title: $(xprop -id "$id" _NET_WM_NAME 2>/dev/null)"
  return 1
}
title_lacks() {  # waits for the window's title to lose $1
  for _ in $(seq 600); do
    xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q "$1" || return 0
    sleep 0.1
  done
  return 1
}

# The parts' first ticks: 1 title 0, 13 words 1505, 14 gear 2067.
"$tuvrik" --headless --sound=sb --snapshot=2067:gear.png --snapshot=1505:words.png \
  --snapshot=0:title.png >/dev/null || fail "the headless snapshots"

"$tuvrik" --sound=sb --start=13 </dev/null >"$work/out" 2>"$work/err" &
pid=$!
id=$(window_of $pid)
[ -n "$id" ] || fail "no window"
title_has "Tuvrik - 13/33 words" || fail "--start=13 did not start at the words"
xdotool key --window "$id" p
title_has "paused" || fail "P did not pause"
shot=0
# key, the snapshot the window then shows, the title it leads to
while read -r key snapshot title; do
  xdotool key --window "$id" "$key"
  title_has "Tuvrik - $title - paused" || fail "$key did not lead to $title, paused"
  shot=$((shot + 1))
  name=$(printf 'tuvrik-%04d.png' $shot)
  xdotool key --window "$id" F12
  for _ in $(seq 50); do grep -q "saved as $name" "$work/err" && break; sleep 0.1; done
  cmp -s "$name" "$snapshot" || fail "$key: the window does not show $snapshot"
done <<'KEYS'
Right gear.png 14/33 gear
Left words.png 13/33 words
Home title.png 1/33 title
KEYS
xdotool key --window "$id" p
title_lacks "paused" || fail "P did not resume"
xdotool key --window "$id" Next
title_has "Tuvrik - 2/33 title" || fail "Page Down did not go on to the second part"
xdotool key --window "$id" Escape
wait $pid || fail "status $?"

# A recording is the show from its start point on: no key moves it.
"$tuvrik" --sound=sb --record=jumps.wav </dev/null >"$work/out" 2>"$work/err" &
pid=$!
id=$(window_of $pid)
[ -n "$id" ] || fail "no window"
title_has "Tuvrik - 1/33 title" || fail "the recorded show did not start"
xdotool key --window "$id" Next Right
sleep 1
title_has "Tuvrik - 1/33 title" || fail "a key moved the recorded show"
xdotool key --window "$id" Escape
wait $pid || fail "status $?"
echo "the window moves through the show"
