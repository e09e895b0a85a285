#!/usr/bin/env bash
# Checks of a recorded video, run by ctest in a directory of their own:
#   video_checks.sh TUVRIK frames FPS        frame rate, size, and frames that
#                                            keep time with the sound
#   video_checks.sh TUVRIK psnr TICK MIN_DB  the frame of a snapshot's tick
#                                            matches the snapshot
#   video_checks.sh TUVRIK no-ffmpeg         a clear error, nothing left behind
#   video_checks.sh TUVRIK interrupt         Ctrl+C ends the show, the video
#                                            of what was shown is made
# Prints what it found; exits non-zero with the reason when a check fails.
set -euo pipefail
tuvrik=$1
check=$2
shift 2
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

case $check in
frames)
  fps=$1
  rm -f "frames-$fps.mp4" "frames-$fps.err"
  # About three seconds: Escape held from tick 70, then the fade.
  "$tuvrik" --headless --sound=sb --escape-at=70 --record-fps="$fps" \
    --record="frames-$fps.mp4" >/dev/null 2>"frames-$fps.err"
  [[ ! -s frames-$fps.err ]] || fail "standard error is no terminal, yet: $(cat "frames-$fps.err")"
  video=$(ffprobe -v error -select_streams v -show_entries stream=width,height,r_frame_rate,duration \
    -of csv=p=0 "frames-$fps.mp4")
  audio=$(ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 \
    "frames-$fps.mp4")
  IFS=, read -r width height rate videoSeconds <<<"$video"
  echo "video ${width}x${height} at $rate, $videoSeconds s; sound $audio s"
  [[ $width == 1280 && $height == 960 ]] || fail "size ${width}x${height}"
  [[ $rate == "$fps/1" ]] || fail "frame rate $rate"
  # Frame k shows machine time k/fps, and the sound is the machine's own: the
  # picture lasts as long as the sound, give or take a frame.
  awk -v v="$videoSeconds" -v a="$audio" -v fps="$fps" \
    'BEGIN { d = v - a; if (d < 0) d = -d; exit !(a > 2.5 && d <= 1.0 / fps + 0.005) }' ||
    fail "picture $videoSeconds s against sound $audio s"
  rm -f "frames-$fps.mp4" "frames-$fps.err"
  ;;
psnr)
  tick=$1
  minDb=$2
  rm -f "psnr-$tick.mp4" "psnr-$tick.png" "psnr-$tick.log"
  "$tuvrik" --headless --sound=sb --escape-at=$((tick + 10)) --snapshot="$tick:psnr-$tick.png" \
    --record="psnr-$tick.mp4" >/dev/null
  # The snapshot is the first frame shown at or after the tick, 2 frames of
  # 70 a tick of 35: compare the frames around it, the snapshot enlarged as
  # the window shows it (nearest to 1280x1000, linear to 960 rows), in RGB.
  frame=$((tick * 2))
  ffmpeg -v error -i "psnr-$tick.mp4" -loop 1 -i "psnr-$tick.png" -lavfi \
    "[0:v]select='between(n,$((frame - 2)),$((frame + 2)))',scale=flags=accurate_rnd+full_chroma_int+bicubic,format=gbrp[video];
     [1:v]format=gbrp,scale=1280:1000:flags=neighbor,scale=1280:960:flags=bilinear[still];
     [video][still]psnr=stats_file=psnr-$tick.log:shortest=1" -f null -
  best=$(sed -n 's/.*psnr_avg:\([0-9.inf]*\).*/\1/p' "psnr-$tick.log" | sort -g | tail -1)
  echo "best PSNR near frame $frame: $best dB (at least $minDb)"
  awk -v best="$best" -v min="$minDb" 'BEGIN { exit !(best == "inf" || best + 0 >= min + 0) }' ||
    fail "PSNR $best dB"
  rm -f "psnr-$tick.mp4" "psnr-$tick.png" "psnr-$tick.log"
  ;;
no-ffmpeg)
  rm -rf no-ffmpeg && mkdir no-ffmpeg
  status=0
  env PATH=/nonexistent "$tuvrik" --headless --sound=none --escape-at=1 \
    --record=no-ffmpeg/show.mp4 >/dev/null 2>no-ffmpeg.err || status=$?
  echo "status $status: $(cat no-ffmpeg.err)"
  [[ $status == 1 ]] || fail "exit status $status"
  grep -q "ffmpeg" no-ffmpeg.err && grep -q "apt-get install ffmpeg" no-ffmpeg.err ||
    fail "the message does not say how to get ffmpeg"
  [[ -z $(ls -A no-ffmpeg) ]] || fail "left behind: $(ls -A no-ffmpeg)"
  rm -rf no-ffmpeg no-ffmpeg.err
  ;;
interrupt)
  rm -f interrupt.mp4*
  # Ctrl+C at a terminal goes to the whole foreground process group: here the
  # program leads a group of its own, as a shell's foreground job does.
  setsid "$tuvrik" --headless --sound=sb --record=interrupt.mp4 >/dev/null 2>interrupt.err &
  pid=$!
  for _ in $(seq 600); do
    [[ -e interrupt.mp4.picture.nut ]] && break
    sleep 0.1
  done
  [[ -e interrupt.mp4.picture.nut ]] || fail "the recording did not start"
  kill -INT -- "-$pid"
  status=0
  wait "$pid" || status=$?
  echo "status $status: $(cat interrupt.err)"
  [[ $status == 130 ]] || fail "exit status $status"
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 interrupt.mp4) ||
    fail "no video"
  echo "video of $seconds s"
  [[ -z $(ls interrupt.mp4.* 2>/dev/null) ]] || fail "left behind: $(ls interrupt.mp4.*)"
  rm -f interrupt.mp4 interrupt.err
  ;;
*)
  fail "unknown check $check"
  ;;
esac
