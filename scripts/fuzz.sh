#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and
# undefined-behaviour sanitizers in build-fuzz/, then runs each in turn for
# SECONDS on JOBS cores (all of them unless told), starting from the inputs
# kept in the tree and keeping what it finds new in a work folder outside it.
# At the end it prints, per target, the runs, the runs a second, the coverage
# and every crash, hang or sanitizer report with the path of its input.
#
# Usage: scripts/fuzz.sh [SECONDS] [--jobs=N] [--work=DIR] [--no-build] [--cover] [TARGET...]
#   SECONDS     how long each target runs (600; 0 with --cover: only cover)
#   --jobs=N    fuzzing processes per target (nproc)
#   --work=DIR  where the found inputs, the crashes and the logs go
#               (${TMPDIR:-/tmp}/tuvrik-fuzz; it is kept from run to run)
#   --no-build  run what build-fuzz/ holds
#   --cover     then pick, out of the tree's inputs and the work folder's,
#               at most 30 of at most 4 KB that reach the most code, into
#               the work folder's cover/, to be copied into the tree
#   TARGET      sound, pack or module (all three when none is named)
#
# The targets:
#   sound   bytes as a module through the player and the software mixer
#   pack    patches to the resource pack the build writes, through the loader,
#           the decoders and every frame routine
#   module  a module through the sound driver's commands on the Sound
#           Blasters and the Gravis Ultrasound of the emulated machine
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=600
jobs="$(nproc)"
work="${TMPDIR:-/tmp}/tuvrik-fuzz"
build=1
cover=0
targets=()
for arg in "$@"; do
  case "$arg" in
    --jobs=*) jobs="${arg#--jobs=}" ;;
    --work=*) work="${arg#--work=}" ;;
    --no-build) build=0 ;;
    --cover) cover=1 ;;
    sound | pack | module) targets+=("$arg") ;;
    *[!0-9]* | "")
      echo "fuzz.sh: unknown argument $arg" >&2
      sed -n '9,19p' "$0" >&2
      exit 2
      ;;
    *) seconds="$arg" ;;
  esac
done
((${#targets[@]})) || targets=(sound pack module)

binary() { echo "tuvrik_${1}_fuzz"; }
# The inputs kept in the tree, which every run starts from.
treeCorpus() {
  case "$1" in
    sound) echo "$root/tests/sound_fuzz_cases" ;;
    *) echo "$root/tests/fuzz_cases/$1" ;;
  esac
}
# Options of each target: the longest input, and the time one input may take
# before it counts as a hang.
options() {
  case "$1" in
    sound) echo "-max_len=65536 -timeout=20" ;;
    pack) echo "-max_len=4096 -timeout=20" ;;
    module) echo "-max_len=65536 -timeout=20" ;;
  esac
}

build_dir="$root/build-fuzz"
if ((build)); then
  # clang, libFuzzer's runtime and the symbolizer for readable stacks.
  bash "$root/scripts/deps.sh" clang libclang-rt-dev llvm
  # Every library carries libFuzzer's coverage and both sanitizers, so that
  # the targets see what the show's own code does with their inputs; but the
  # per-pixel passes of the effects, whose paths are the same for any pack,
  # go without the coverage, which would trace every comparison of every
  # pixel and slow the pack's target several times over. The sanitizers
  # still check every access they make.
  mkdir -p "$build_dir"
  ignore="$build_dir/coverage-ignore.txt"
  printf '%s\n' 'src:*/effects/layers.cpp' 'src:*/effects/noise.cpp' 'src:*/effects/palette.cpp' \
    'src:*/effects/rotozoom.cpp' 'src:*/effects/gear.cpp' 'src:*/effects/text.cpp' \
    'fun:*upscaleFrame*' 'fun:*showSequenceFrame*' >"$ignore"
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DTUVRIK_BENCHMARKS=OFF \
    "-DTUVRIK_SANITIZE=address;undefined" \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$ignore" >/dev/null
  names=()
  for t in "${targets[@]}"; do names+=("$(binary "$t")"); done
  cmake --build "$build_dir" -j "$jobs" --target "${names[@]}"
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One number out of libFuzzer's final statistics of every log.
sumStat() { { cat "$@" 2>/dev/null || true; } | sed -n "s/^stat::$statName: *//p" | awk '{s += $1} END {print s + 0}'; }

summary=()
for t in "${targets[@]}"; do
  bin="$build_dir/tests/$(binary "$t")"
  [[ -x "$bin" ]] || { echo "fuzz.sh: $bin is not built" >&2; exit 1; }
  dir="$work/$t"
  mkdir -p "$dir/corpus" "$dir/artifacts" "$dir/logs"
  rm -rf "$dir/logs"/*
  before="$(ls "$dir/artifacts")"
  echo "== $t: $seconds s on $jobs jobs; inputs found go to $dir/corpus"
  # A run that ends early (a crash) is started again on what is left of the
  # time, so that one fault does not end the whole campaign.
  start=$(date +%s)
  round=0
  while :; do
    left=$((seconds - ($(date +%s) - start)))
    ((left > 0 && round < 20)) || break
    mkdir -p "$dir/logs/$round"
    # shellcheck disable=SC2046
    (cd "$dir/logs/$round" && "$bin" -jobs="$jobs" -workers="$jobs" -max_total_time="$left" \
      -print_final_stats=1 -artifact_prefix="$dir/artifacts/" $(options "$t") \
      "$dir/corpus" "$(treeCorpus "$t")" >parent.log 2>&1) || true
    round=$((round + 1))
  done
  elapsed=$(($(date +%s) - start))
  logs=("$dir"/logs/*/fuzz-*.log)
  statName=number_of_executed_units
  runs=$(sumStat "${logs[@]}")
  rate=$((runs / (elapsed > 0 ? elapsed : 1)))
  # Coverage as the last report of any job gave it: cov counts the edges
  # reached, ft the features libFuzzer tells inputs apart by.
  cov=$({ grep -h -o 'cov: [0-9]* ft: [0-9]*' "${logs[@]}" 2>/dev/null || true; } | sort -t' ' -k2,2n -k4,4n | tail -1)
  found=$(ls "$dir/corpus" | wc -l)
  line="$t: $runs runs in $elapsed s, $rate runs/s; ${cov:-no coverage reported}; corpus $found inputs"
  faults=()
  while IFS= read -r artifact; do
    [[ -n "$artifact" ]] && ! grep -qxF "$artifact" <<<"$before" && faults+=("$dir/artifacts/$artifact")
  done < <(ls "$dir/artifacts")
  if ((${#faults[@]})); then
    line+="; ${#faults[@]} FAULTS:"
    for f in "${faults[@]}"; do line+=$'\n'"    $f"; done
    # The sanitizers' and libFuzzer's one-line summaries, with the logs that
    # hold the stacks.
    line+=$'\n'"$({ grep -h -E '^SUMMARY:|runtime error:' "${logs[@]}" 2>/dev/null || true; } | sort | uniq -c | sed 's/^/    /')"
    line+=$'\n'"    stacks in: $({ grep -l -E '^SUMMARY:|runtime error:' "${logs[@]}" 2>/dev/null || true; } | tr '\n' ' ')"
  else
    line+="; no crash, hang or sanitizer report"
  fi
  echo "$line"
  summary+=("$line")
  if ((cover)); then
    # libFuzzer's merge runs every input once, smallest first, and writes the
    # code each reached first into its control file; the inputs that reached
    # the most new code are kept.
    rm -rf "$dir/cover" "$dir/merged" && mkdir -p "$dir/cover" "$dir/merged"
    "$bin" -merge=1 -merge_control_file="$dir/merge.txt" $(options "$t") "$dir/merged" \
      "$(treeCorpus "$t")" "$dir/corpus" >"$dir/logs/merge.log" 2>&1 || true
    python3 - "$dir/merge.txt" "$dir/cover" <<'PY'
import hashlib, pathlib, shutil, sys
lines = pathlib.Path(sys.argv[1]).read_text().splitlines()
count = int(lines[0])
files = lines[2:2 + count]
size, reached = {}, {}
for line in lines[2 + count:]:
    words = line.split()
    if words[0] == "STARTED":
        size[int(words[1])] = int(words[2])
    elif words[0] == "COV":
        reached[int(words[1])] = len(words) - 2
best = sorted((i for i in reached if reached[i] and size.get(i, 1 << 30) <= 4096),
              key=lambda i: (-reached[i], size[i]))[:30]
for i in best:
    data = pathlib.Path(files[i]).read_bytes()
    shutil.copy(files[i], pathlib.Path(sys.argv[2]) / hashlib.sha1(data).hexdigest())
print(f"    cover: {len(best)} inputs of {sum(size[i] for i in best)} bytes in {sys.argv[2]}")
PY
  fi
done

echo
echo "== Summary (work folder $work)"
printf '%s\n' "${summary[@]}"
