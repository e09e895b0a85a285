#!/usr/bin/env bash
# scripts/play.sh as a person runs it, from a folder of their own:
#   play_from_another_folder.sh REPOSITORY BUILD_FOLDER
# Files named without a folder (a snapshot, a video, a WAV recording) land in
# that folder, not in the repository or the build; the build says nothing
# when it succeeds, and shows its log's end when it fails. play.sh builds
# BUILD_FOLDER incrementally, so the test is quick once it is built.
# Prints what it found; exits non-zero with the reason when a check fails.
set -euo pipefail
repo=$1
build=$2
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Names of this run's own, so that a file someone left in the repository
# is not taken for one of ours.
id=$(basename "$work")
export TUVRIK_BUILD_DIR=$build

# play.sh with the given options; its output in out.
play() {
  local status=0
  bash "$repo/scripts/play.sh" "$@" >out 2>&1 || status=$?
  if ((status != 0)); then
    cat out
    fail "play.sh $* ended with status $status"
  fi
  grep -q FFFFFFC0 out || { cat out; fail "play.sh $*: the show did not end with its text screen"; }
  if grep -E -- '^-- |^\[ *[0-9]+%\]|Built target|Scanning dependencies' out; then
    fail "play.sh $*: the build's output above was shown"
  fi
}

play --headless --sound=none --escape-at=35 --snapshot=30:"snap-$id.png" --record="video-$id.mkv"
[[ $(head -c 8 "snap-$id.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "snap-$id.png is no PNG picture"
video=$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=p=0 \
  "video-$id.mkv" 2>&1) || true
[[ $video == 1280,960 ]] || fail "video-$id.mkv: video stream '$video'"
echo "snapshot and video in the caller's folder"

play --headless --sound=sb --escape-at=35 --record="sound-$id.wav"
[[ $(head -c 4 "sound-$id.wav") == RIFF && $(tail -c +9 "sound-$id.wav" | head -c 4) == WAVE ]] ||
  fail "sound-$id.wav is no WAV file"
echo "WAV recording in the caller's folder"

for file in "snap-$id.png" "video-$id.mkv" "sound-$id.wav"; do
  for folder in "$repo" "$build"; do
    [[ ! -e $folder/$file ]] || fail "$file was written to $folder"
  done
done
[[ -s $build/play-build.log ]] || fail "no build log in $build"

# A build that fails: a build folder whose cache belongs to other sources,
# refused by CMake at once. The end of the log is shown with its path, and
# no show is played.
mkdir broken
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/elsewhere" >broken/CMakeCache.txt
status=0
TUVRIK_BUILD_DIR=broken bash "$repo/scripts/play.sh" --headless --sound=none >out 2>&1 || status=$?
((status == 1)) || { cat out; fail "a failed build ended play.sh with status $status"; }
grep -q 'CMake Error' out || { cat out; fail "the failed build's log was not shown"; }
grep -q "$work/broken/play-build.log" out || { cat out; fail "the log's path was not named"; }
! grep -q 'soundcard' out || { cat out; fail "the show started after a failed build"; }
echo "a failed build shows its log"
