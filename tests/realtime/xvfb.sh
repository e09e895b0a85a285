# Sourced by the window tests: a virtual X display of its own, in a work
# folder that goes away with it, SDL's silent audio, and window_of, which
# waits for a program's window. Sets tuvrik (the program given as $1), work
# and DISPLAY.
tuvrik=$(realpath "$1")
work=$(mktemp -d)
# -noreset: the server would reset when its last client leaves, and a program
# started at that moment could not connect.
Xvfb -noreset -displayfd 3 -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export SDL_AUDIODRIVER=dummy

window_of() {  # waits for the program's window
  for _ in $(seq 100); do
    id=$(xdotool search --pid "$1" --name Tuvrik 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}
