#!/usr/bin/env bash
# Times a video recording of the whole show with the built program: the wall
# time, the processor time of tuvrik and of each ffmpeg it runs, the size of
# the file and the load of the machine, which the wall time depends on.
#   bash scripts/record-speed.sh [FILE.mp4|FILE.mkv] [more tuvrik options]
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-build/record-speed.mp4}
shift || true
ffmpeg=$(command -v ffmpeg) || {
  echo "record-speed: the ffmpeg program was not found (on Debian: apt-get install ffmpeg)" >&2
  exit 1
}
[[ -x build/tuvrik ]] || {
  echo "record-speed: build the program first (bash scripts/build.sh)" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A stand-in ffmpeg, first on the PATH, that runs the real one and notes the
# processor time it took (bash's `times`: user and system time of children).
cat >"$work/ffmpeg" <<EOF
#!/usr/bin/env bash
"$ffmpeg" "\$@" && status=0 || status=\$?
times >"\$0.times.\$\$"
tail -n 1 "\$0.times.\$\$" >>"$work/ffmpeg-times"
exit \$status
EOF
chmod +x "$work/ffmpeg"

seconds() { # "1m2.345s" -> 62.345
  awk -F'[ms]' '{ printf "%.3f", $1 * 60 + $2 }' <<<"$1"
}

echo "load before: $(uptime | sed 's/.*load average/load average/')"
start=$(date +%s.%N)
PATH="$work:$PATH" build/tuvrik --headless --sound=sb --record="$output" "$@" >/dev/null
end=$(date +%s.%N)
times >"$work/times"
read -r tuvrikUser tuvrikSystem < <(tail -n 1 "$work/times")
echo "load after:  $(uptime | sed 's/.*load average/load average/')"

wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
total=$(awk -v u="$(seconds "$tuvrikUser")" -v s="$(seconds "$tuvrikSystem")" \
  'BEGIN { printf "%.1f", u + s }')
steps=(encode join)
ffmpegTotal=0
i=0
while read -r user system; do
  cpu=$(awk -v u="$(seconds "$user")" -v s="$(seconds "$system")" 'BEGIN { printf "%.1f", u + s }')
  echo "ffmpeg ${steps[i]:-step $i}: ${cpu} s of processor time"
  ffmpegTotal=$(awk -v a="$ffmpegTotal" -v b="$cpu" 'BEGIN { printf "%.1f", a + b }')
  i=$((i + 1))
done <"$work/ffmpeg-times"
echo "tuvrik itself: $(awk -v a="$total" -v b="$ffmpegTotal" 'BEGIN { printf "%.1f", a - b }') s of processor time"

seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$output")
frames=$(ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 "$output")
rate=$(ffprobe -v error -select_streams v -show_entries stream=r_frame_rate -of csv=p=0 "$output")
bytes=$(stat -c %s "$output")
awk -v wall="$wall" -v show="$seconds" -v bytes="$bytes" -v frames="$frames" -v rate="$rate" \
  -v cpu="$total" \
  'BEGIN {
    printf "%.1f s of show (%s frames at %s a second) in %.1f s of wall time: %.2fx real time\n",
           show, frames, rate, wall, show / wall
    printf "%.1f s of processor time in all\n", cpu
    printf "%s: %.1f MB, %.2f Mbit/s\n", ARGV[1], bytes / 1e6, bytes * 8 / show / 1e6
  }' "$output"
