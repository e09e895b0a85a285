#!/usr/bin/env bash
# Makes the release files of the commit checked out, in dist/:
#   tuvrik_VERSION_ARCH.deb    the Debian package: both programs, the pack,
#                              the desktop entry, the icons, the AppStream
#                              description, the manual pages, the copyright
#   tuvrik-web-VERSION.tar.gz  the page as a folder of static files, with a
#                              README on serving it (when Emscripten is
#                              installed: Debian's emscripten)
#   tuvrik-VERSION.tar.gz      the source, as git has it
#   SHA256SUMS                 the sums of the three
# The version is the project's, in CMakeLists.txt. Everything is built anew
# in build-release/ from the commit's own files, exported by git, so the
# package and the page are built from what the source archive holds. A tree
# with changes that are not committed is refused: the files would not be
# that commit's. The package is checked with lintian, desktop-file-validate
# and appstreamcli; an error of any stops the release.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd -P)
cd "$repo"
say() { echo "release.sh: $*"; }
fail() {
  echo "release.sh: $*" >&2
  exit 1
}

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || fail "$repo is not a git checkout"
changes=$(git status --porcelain --untracked-files=normal)
if [[ -n $changes ]]; then
  echo "release.sh: the tree has changes that are not committed; commit or stash them first:" >&2
  head -n 20 <<<"$changes" >&2
  exit 1
fi
commit=$(git rev-parse --short HEAD)
start=$(date +%s)

bash scripts/deps.sh

work=$repo/build-release
dist=$repo/dist
rm -rf "$work"
mkdir -p "$work/source" "$dist"
git archive HEAD | tar -x -C "$work/source"

# The native build, as Debian builds its packages: a release with the
# system's hardening flags, linked stripped (strip itself would drop the
# module at the end of tuvrik's file).
say "building the programs of $commit (Release)"
(
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  # The Release build type's own optimisation, and no debugging data.
  export DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
  eval "$(dpkg-buildflags --export=sh)"
  export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS="$LDFLAGS -s"
  cmake -S "$work/source" -B "$work/native" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DTUVRIK_TESTS=OFF -DTUVRIK_BENCHMARKS=OFF \
    -DTUVRIK_WERROR="${TUVRIK_WERROR:-OFF}" >"$work/native-configure.log"
  cmake --build "$work/native" -j "$(nproc)" >"$work/native-build.log" ||
    { tail -n 30 "$work/native-build.log" >&2; exit 1; }
) || fail "the build failed; its log is $work/native-build.log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$work/native/CMakeCache.txt")
[[ -n $version ]] || fail "no version in $work/native/CMakeCache.txt"
# Each release file of this version is made anew.
rm -f "$dist"/tuvrik_"$version"_*.deb "$dist/tuvrik-web-$version.tar.gz" \
  "$dist/tuvrik-$version.tar.gz" "$dist/SHA256SUMS"

say "making the Debian package"
(cd "$work/native" && cpack -B "$work/package" >"$work/cpack.log" 2>&1) ||
  fail "cpack failed; its log is $work/cpack.log"
deb=$(basename "$(ls "$work"/package/tuvrik_"$version"_*.deb)")
cp "$work/package/$deb" "$dist/$deb"

# The package's checks: lintian's errors, the desktop entry, the AppStream
# description.
root=$work/package-root
dpkg-deb -x "$dist/$deb" "$root"
status=0
report=$(lintian --fail-on error "$dist/$deb" 2>&1) || status=$?
# Its tags, without its note on running as root.
grep -v '^running with root privileges' <<<"$report" | sed '/^$/d; s/^/  lintian: /' || true
((status == 0)) || fail "lintian reports errors in $deb"
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
  fail "the AppStream description is not valid: appstreamcli validate --no-net $root/usr/share/metainfo/*"

# The source, as the commit has it, with the commit's time on every file.
say "making the source archive"
git archive --format=tar --prefix="tuvrik-$version/" HEAD | gzip -9n >"$dist/tuvrik-$version.tar.gz"
files=("$deb" "tuvrik-$version.tar.gz")

# The page, built from the native build's content.
if command -v emcmake >/dev/null; then
  say "building the page"
  TUVRIK_WEB_BUILD_DIR="$work/web" TUVRIK_NATIVE_BUILD_DIR="$work/native" \
    bash "$work/source/scripts/web.sh" -DTUVRIK_TESTS=OFF >"$work/web-build.log" 2>&1 ||
    { tail -n 30 "$work/web-build.log" >&2; fail "the page's build failed; its log is $work/web-build.log"; }
  folder=$work/tuvrik-web-$version
  mkdir -p "$folder"
  cp -r "$work/web/web/." "$folder/"
  sed "s/@VERSION@/$version/g" "$work/source/packaging/web-README.md" >"$folder/README.md"
  cp "$work/source/COPYING" "$folder/COPYING"
  cp "$work/source/packaging/copyright" "$folder/copyright"
  find "$folder" -type d -exec chmod 755 {} + && find "$folder" -type f -exec chmod 644 {} +
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$(git log -1 --format=%ct)" \
    -C "$work" -cf - "tuvrik-web-$version" | gzip -9n >"$dist/tuvrik-web-$version.tar.gz"
  files+=("tuvrik-web-$version.tar.gz")
else
  say "emcmake was not found (Debian's emscripten): the page's archive is left out" >&2
fi

(cd "$dist" && sha256sum "${files[@]}" >SHA256SUMS)
say "Tuvrik $version ($commit) in $dist, in $(($(date +%s) - start)) s:"
(cd "$dist" && cat SHA256SUMS)
