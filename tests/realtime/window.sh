#!/usr/bin/env bash
# The window as a person uses it, under a virtual X display: the sound
# question answered in the window, a tapped Escape (pressed and released at
# once, as tools send keys) ending the show, a window too large for the
# desktop made to fit, and failures that stay on the window's text screen
# until a key: a wrong answer to the question, a missing pack.
# Usage: window.sh TUVRIK
set -u
source "$(dirname "$0")/xvfb.sh"
fail() { echo "FAIL: $*"; cat "$work/out" "$work/err" 2>/dev/null; exit 1; }

# The question, answered in the window with Q (no sound); the show starts;
# a tap of Escape ends it with the fade and the digits.
(cd "$work" && exec "$tuvrik" --scale=5 </dev/null >"$work/out" 2>"$work/err") &
pid=$!
id=$(window_of $pid)
[ -n "$id" ] || fail "no window"
width=$(xwininfo -id "$id" | awk '/Width:/{print $2}')
[ "$width" -le 1024 ] || fail "a window $width pixels wide on a 1024-pixel desktop"
sleep 0.5
xdotool key --window "$id" q
for _ in $(seq 100); do
  xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q "title" && break
  sleep 0.1
done
xprop -id "$id" _NET_WM_NAME | grep -q "Tuvrik - 1/33 title" || fail "the show did not start"
sleep 1

title_has() {  # waits for the window's title to hold $1
  for _ in $(seq 50); do
    xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q "$1" && return 0
    sleep 0.1
  done
  return 1
}
# Pause and mute show in the title; screenshots are numbered PNGs of the
# picture, announced on standard error.
xdotool key --window "$id" p
title_has "paused" || fail "P did not pause"
xdotool key --window "$id" F12
xdotool key --window "$id" p
xdotool key --window "$id" ctrl+F5 m
title_has "muted" || fail "M did not mute"
title_has "paused" && fail "a second P did not resume"
for _ in $(seq 50); do [ -f "$work/tuvrik-0002.png" ] && break; sleep 0.1; done
for shot in tuvrik-0001.png tuvrik-0002.png; do
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  size=$(od -An -tu1 -j16 -N8 "$work/$shot" 2>/dev/null | tr -s ' ')
  [ "$size" = " 0 0 1 64 0 0 0 200" ] || fail "$shot is no 320x200 PNG ($size)"
  grep -q "screenshot saved as $shot" "$work/err" || fail "$shot was not announced"
done
xdotool key --window "$id" Escape
title_has "the show has ended" || fail "the final screen's title does not say the show has ended"
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "a tapped Escape did not end the show"; }
wait $pid || fail "status $?"
grep -q "Q] No sound" "$work/out" || fail "the question was not shown"
grep -Eq '^    [0-9A-F]{8}$' "$work/out" || fail "no digits"

# A failure stays on the window's text screen until a key: here a Sound
# Blaster said to be at IRQ 2, port 210h, where the machine has none.
stays_until_a_key() {  # $1: what the failure is, $2: its message
  id=$(window_of $pid)
  [ -n "$id" ] || fail "$1: no window"
  title_has "stopped" || fail "$1: the title does not say the show stopped"
  sleep 1.5
  kill -0 $pid 2>/dev/null || { wait $pid; fail "$1: the window closed at once, status $?"; }
  # The press ends the program, and its window with it: xdotool's own release
  # would then fail on the window, leaving the key held for the next one.
  xdotool keydown --window "$id" space 2>/dev/null
  xdotool keyup space
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && { kill $pid; fail "$1: a key did not close it"; }
  wait $pid
  status=$?
  [ $status = 1 ] || fail "$1: status $status"
  grep -q "$2" "$work/out" "$work/err" || fail "$1: no message"
}
"$tuvrik" </dev/null >"$work/out" 2>"$work/err" &
pid=$!
id=$(window_of $pid)
[ -n "$id" ] || fail "no window"
sleep 0.5
xdotool key --window "$id" 1 1 1
stays_until_a_key "a wrong answer" "does not answer"

# A missing pack is said before the question, with the folders searched.
mkdir "$work/empty" && cp "$tuvrik" "$work/empty/tuvrik"
(cd "$work/empty" && exec ./tuvrik </dev/null >"$work/out" 2>"$work/err") &
pid=$!
stays_until_a_key "a missing pack" "cannot find the show's pack brazmol.dat"
grep -q "What soundcard" "$work/out" && fail "the question came before the missing pack"
grep -q "$work/empty (the current folder)" "$work/err" || fail "the folders searched are not named"

# Closing the window while the question waits ends the program at once.
"$tuvrik" </dev/null >"$work/out" 2>"$work/err" &
pid=$!
id=$(window_of $pid)
[ -n "$id" ] || fail "no window"
sleep 0.5
xdotool windowclose "$id" 2>/dev/null || xdotool windowkill "$id"
for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "closing the window left the program waiting"; }
grep -q "Loading module" "$work/out" && fail "the show went on after the window closed"
echo "window behaves"
