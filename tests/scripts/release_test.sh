#!/usr/bin/env bash
# scripts/release.sh as a maintainer runs it, on a clone of the commit
# checked out in REPOSITORY (what is not committed is not part of a release):
#   release_test.sh REPOSITORY release   the release files, installed and built
#   release_test.sh REPOSITORY dirty     a tree with a change is refused
# "release" makes the release files and takes them as a user would: the
# package unpacked into a folder of its own plays the whole show to its
# digits and reads a module, the programs and the page name the version, the
# sums hold, and the source archive builds and passes the quick tests from an
# empty folder. Prints what it found; exits non-zero with the reason when a
# check fails, 77 when REPOSITORY is no git checkout.
set -euo pipefail
repo=$1
mode=$2
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
if ! git -C "$repo" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "$repo is not a git checkout: there is nothing to release"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$repo" "$work/clone"
clone=$work/clone

if [[ $mode == dirty ]]; then
  echo "a line not committed" >>"$clone/README.md"
  status=0
  bash "$clone/scripts/release.sh" >"$work/out" 2>&1 || status=$?
  ((status == 1)) || { cat "$work/out"; fail "release.sh ended with status $status"; }
  grep -q 'changes that are not committed' "$work/out" && grep -q 'README.md' "$work/out" ||
    { cat "$work/out"; fail "release.sh did not say why it stopped"; }
  [[ ! -e $clone/build-release && ! -e $clone/dist ]] || fail "release.sh built before refusing"
  echo "a tree with changes is refused"
  exit 0
fi

status=0
bash "$clone/scripts/release.sh" >"$work/release.log" 2>&1 || status=$?
((status == 0)) || { tail -n 40 "$work/release.log"; fail "release.sh ended with status $status"; }
dist=$clone/dist
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$clone/build-release/native/CMakeCache.txt")
debs=("$dist"/tuvrik_"$version"_*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "no tuvrik_${version}_ARCH.deb in dist/"
files=("$(basename "${debs[0]}")" "tuvrik-$version.tar.gz")
if command -v emcmake >/dev/null; then
  files+=("tuvrik-web-$version.tar.gz")
fi
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "the sums in SHA256SUMS do not hold"
for file in "${files[@]}"; do
  grep -q "  $file\$" "$dist/SHA256SUMS" || fail "SHA256SUMS has no sum of $file"
done
echo "release files: ${files[*]}, with their sums"

# The package, unpacked into a root of its own, run from an empty folder:
# the program finds its pack beside it, in ../share/tuvrik.
root=$work/root
dpkg -x "${debs[0]}" "$root"
for path in bin/tuvrik bin/tuvrik-s3m share/tuvrik/brazmol.dat share/applications/tuvrik.desktop \
  share/icons/hicolor/scalable/apps/tuvrik.svg share/icons/hicolor/48x48/apps/tuvrik.png \
  share/icons/hicolor/256x256/apps/tuvrik.png share/man/man6/tuvrik.6.gz \
  share/man/man1/tuvrik-s3m.1.gz share/doc/tuvrik/copyright share/doc/tuvrik/changelog.gz; do
  [[ -s $root/usr/$path ]] || fail "the package has no usr/$path"
done
ls "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null || fail "the package has no metainfo"
mkdir "$work/elsewhere"
cd "$work/elsewhere"
env -u DISPLAY "$root/usr/bin/tuvrik" --headless --sound=sb >out 2>err ||
  { cat out err; fail "the installed tuvrik failed"; }
[[ $(tail -n 1 out) == "    000000B0" ]] || { cat out err; fail "the installed show did not end with 000000B0"; }
echo "the installed tuvrik plays the whole show: 000000B0"
"$root/usr/bin/tuvrik-s3m" info "$clone/build-release/native/tuvrik.s3m" >out 2>&1 ||
  { cat out; fail "the installed tuvrik-s3m info failed"; }
grep -q '^Title: Tuvrik$' out && grep -q '^Instruments (' out || { cat out; fail "info said no title or instruments"; }
echo "the installed tuvrik-s3m reads the show's module"
[[ $("$root/usr/bin/tuvrik" --version) == "tuvrik $version" ]] || fail "tuvrik --version"
[[ $("$root/usr/bin/tuvrik-s3m" --version) == "tuvrik-s3m $version" ]] || fail "tuvrik-s3m --version"
if command -v emcmake >/dev/null; then
  tar -xzf "$dist/tuvrik-web-$version.tar.gz" -C "$work"
  grep -q "Tuvrik $version " "$work/tuvrik-web-$version/index.html" || fail "the page does not name $version"
  grep -q application/wasm "$work/tuvrik-web-$version/README.md" || fail "the page's README"
fi
echo "the programs and the page name version $version"

# The source archive from an empty folder: configured, built and tested as
# the README says, without the S3M test modules, which no archive holds: the
# tests that play them are left out as in any checkout without them, even
# under CI.
unset CI
mkdir "$work/source"
tar -xzf "$dist/tuvrik-$version.tar.gz" -C "$work/source"
[[ ! -e $work/source/tuvrik-$version/.git ]] || fail "the source archive holds .git"
cmake -S "$work/source/tuvrik-$version" -B "$work/source/build" -DCMAKE_BUILD_TYPE=Release \
  -DTUVRIK_BENCHMARKS=OFF -DTUVRIK_WERROR="${TUVRIK_WERROR:-OFF}" >"$work/source.log" 2>&1 &&
  cmake --build "$work/source/build" -j "$(nproc)" >>"$work/source.log" 2>&1 ||
  { tail -n 40 "$work/source.log"; fail "the source archive does not build"; }
ctest --test-dir "$work/source/build" -LE 'realtime|release' -j "$(nproc)" \
  --output-on-failure >"$work/ctest.log" 2>&1 ||
  { tail -n 60 "$work/ctest.log"; fail "the source archive's quick tests failed"; }
grep -E '^[0-9]+% tests passed' "$work/ctest.log"
echo "the source archive builds and passes its quick tests"
