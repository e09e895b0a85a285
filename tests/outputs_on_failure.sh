#!/usr/bin/env bash
# Every kind of output through the failures a person meets: a missing or
# damaged pack or module, a full disk, /dev/full, a read-only folder, a
# closed pipe, a pipe given as a module. Each case checks the exit status,
# the message, that an earlier file at the target is byte for byte as it
# was, and that nothing is left beside it.
# Usage: outputs_on_failure.sh TUVRIK TUVRIK_S3M PACK MODULE
set -u
tuvrik=$(realpath "$1")
s3m=$(realpath "$2")
pack=$(realpath "$3")
module=$(realpath "$4")
work=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0

# A folder whose disk is full past a few KB: a small tmpfs where one can be
# mounted (as root), else the file size limit of the process, which fails
# writes past it as a full disk does. Sets `how` to which.
full_disk_folder() {
  local dir=$1
  mkdir -p "$dir"
  if mount -t tmpfs -o size=8k tmpfs "$dir" 2>/dev/null; then
    mounts+=("$dir")
    how=tmpfs
  else
    how=ulimit
  fi
}

# A folder that cannot be written: a read-only tmpfs (root writes anywhere
# else), or a folder without write permission.
read_only_folder() {
  local dir=$1 earlier=$2
  mkdir -p "$dir"
  if mount -t tmpfs -o size=64k tmpfs "$dir" 2>/dev/null; then
    mounts+=("$dir")
    cp "$earlier" "$dir/"
    mount -o remount,ro "$dir"
  else
    cp "$earlier" "$dir/"
    chmod a-w "$dir"
  fi
}

# check NAME STATUS MESSAGE TARGET -- COMMAND...: runs COMMAND in the
# target's folder; TARGET held an earlier file, which must stay as it was.
check() {
  local name=$1 want=$2 message=$3 target=$4
  shift 5
  local before
  before=$(sha256sum <"$target" 2>/dev/null)
  local out
  out=$(cd "$(dirname "$target")" && timeout 60 "$@" 2>&1 >/dev/null)
  local status=$?
  local problems=()
  [[ $status == "$want" ]] || problems+=("status $status, not $want")
  grep -Eq -- "$message" <<<"$out" || problems+=("no message /$message/")
  [[ $(sha256sum <"$target" 2>/dev/null) == "$before" ]] || problems+=("the earlier file changed")
  # Nothing half written is left: only the earlier file and what the case
  # made on purpose.
  local left
  left=$(find "$(dirname "$target")" -maxdepth 1 -name '.*.part*' -o -maxdepth 1 -name '*.picture.nut' \
    -o -maxdepth 1 -name '*.sound.wav' | head -3)
  [[ -z $left ]] || problems+=("left behind: $left")
  if ((${#problems[@]})); then
    echo "FAIL $name: ${problems[*]}"
    echo "  said: $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

earlier() {  # an earlier file at $1
  mkdir -p "$(dirname "$1")"
  printf 'an earlier file of %s\n' "$(basename "$1")" >"$1"
}

# The program beside its pack, beside a damaged pack (cut short), and beside
# none: it looks for the pack in the folder it runs in, then beside itself.
mkdir -p "$work/good" "$work/damaged" "$work/missing" "$work/s3m"
for where in good damaged missing; do cp "$tuvrik" "$work/$where/tuvrik"; done
cp "$pack" "$work/good/brazmol.dat"
head -c 1000 "$pack" >"$work/damaged/brazmol.dat"
echo "not a module at all" >"$work/damaged.s3m"
tuvrik="$work/good/tuvrik"
# Standard output as a pipe whose reader has gone: every write fails.
closed_pipe=(python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.call(sys.argv[1:], stdout=w))')

short=(--headless --sound=sb --escape-at=100)
for kind in wav png mkv; do
  case $kind in
    wav) out=(--record=keep.wav) ;;
    png) out=(--snapshot=50:keep.png) ;;
    mkv) out=(--record=keep.mkv) ;;
  esac
  for where in missing damaged; do
    target="$work/$where/keep.$kind"
    earlier "$target"
    message="cannot find the show's pack"
    [[ $where == damaged ]] && message="brazmol.dat is too short"
    check "$kind, $where pack" 1 "$message" "$target" -- \
      "$work/$where/tuvrik" "${short[@]}" "${out[@]}"
  done
  # A full disk: the pack is found in the folder the program is run from.
  dir="$work/full-$kind"
  full_disk_folder "$dir"
  target="$dir/keep.$kind"
  earlier "$target"
  if [[ $how == tmpfs ]]; then
    check "$kind, full disk" 1 "No space left on device" "$target" -- \
      "$tuvrik" "${short[@]}" "${out[@]/keep/$dir/keep}"
  else
    check "$kind, full disk" 1 "File too large" "$target" -- \
      bash -c 'ulimit -f 2; exec "$@"' - "$tuvrik" "${short[@]}" "${out[@]/keep/$dir/keep}"
  fi
  # A read-only folder: refused before the show starts.
  dir="$work/read-only-$kind"
  earlier "$work/keep.$kind.earlier"
  mv "$work/keep.$kind.earlier" "$work/keep.$kind"
  read_only_folder "$dir" "$work/keep.$kind"
  check "$kind, read-only folder" 1 "cannot write" "$dir/keep.$kind" -- \
    "$tuvrik" "${short[@]}" "${out[@]/keep/$dir/keep}"
  # Standard output full or closed: the program cannot say what it says and
  # ends before the show; an earlier recording stays.
  target="$work/good/keep.$kind"
  earlier "$target"
  check "$kind, standard output on /dev/full" 1 "cannot write to standard output: No space" \
    "$target" -- bash -c '"$@" >/dev/full' - "$tuvrik" "${short[@]}" "${out[@]}"
  check "$kind, standard output a closed pipe" 1 "cannot write to standard output: Broken pipe" \
    "$target" -- "${closed_pipe[@]}" "$tuvrik" "${short[@]}" "${out[@]}"
done

# tuvrik-s3m's render.
render=("$s3m" render "$module" --seconds 2)
target="$work/s3m/keep.wav"
earlier "$target"
check "render, damaged module" 1 "damaged.s3m" "$target" -- "$s3m" render "$work/damaged.s3m" -o keep.wav
dir="$work/s3m-full"
full_disk_folder "$dir"
earlier "$dir/keep.wav"
if [[ $how == tmpfs ]]; then
  check "render, full disk" 1 "cannot write .*keep.wav: No space left on device" "$dir/keep.wav" -- \
    "${render[@]}" -o "$dir/keep.wav"
else
  check "render, full disk" 1 "cannot write .*keep.wav: File too large" "$dir/keep.wav" -- \
    bash -c 'ulimit -f 2; exec "$@"' - "${render[@]}" -o "$dir/keep.wav"
fi
earlier "$work/keep.wav"
read_only_folder "$work/s3m-read-only" "$work/keep.wav"
check "render, read-only folder" 1 "cannot write .*keep.wav" "$work/s3m-read-only/keep.wav" -- \
  "${render[@]}" -o "$work/s3m-read-only/keep.wav"
check "render to /dev/full" 1 "cannot write /dev/full: No space left on device" "$target" -- \
  "${render[@]}" -o /dev/full
check "render to standard output on /dev/full" 1 "cannot write to standard output: No space" \
  "$target" -- bash -c '"$@" >/dev/full' - "${render[@]}" -o -
check "render to a closed pipe" 1 "cannot write to standard output: Broken pipe" "$target" -- \
  "${closed_pipe[@]}" "${render[@]}" -o -
# A pipe with no writer given as a module is refused, not waited on.
mkfifo "$work/s3m/pipe.s3m"
check "info of a pipe" 1 "pipe.s3m is not a regular file" "$target" -- "$s3m" info "$work/s3m/pipe.s3m"

if ((failures)); then
  echo "$failures failure cases went wrong"
  exit 1
fi
echo "nothing lost"
