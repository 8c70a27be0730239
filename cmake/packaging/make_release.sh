#!/usr/bin/env bash
# Makes a release of the commit checked out (`./build.sh package` calls it):
#
#   cmake/packaging/make_release.sh [OUT_DIR]     (default build-sh/release)
#
# writes into OUT_DIR
#   bspline-VERSION.tar.gz                 the sources, from `git archive`
#   libbspline1, libbspline-dev, bspline-editor   Debian packages (.deb),
#   python3-bspline                        for amd64 and for arm64
#   bspline-libs, bspline-devel, bspline-editor   RPMs
#   bspline-editor-VERSION-win64-setup.exe        64-bit Windows installer
#   bspline-editor-VERSION-win64-portable.zip     the editor, to run unpacked
#   bspline-dev-VERSION-win64-mingw.zip           for building with MinGW-w64
#   SHA256SUMS
#
# Every package is built from the source tarball, unpacked and configured
# with BSPLINE_PACKAGE (cmake/packaging.cmake), in build-sh/package/, so
# what is shipped is what the tarball builds. SOURCE_DATE_EPOCH is the time
# of the commit: from the same commit the files are the same bit for bit,
# whatever folder the clone is in. Uncommitted changes are not in a release.
#
# The arm64 packages need the aarch64 cross compiler and Debian's arm64 FLTK
# development package (`./build.sh package` installs them).
# python3-bspline needs pybind11, Debian's python3 with its headers and numpy,
# and for arm64 that Python's arm64 headers (libpython3.X-dev:arm64).
# The Windows files need the MinGW-w64 cross compiler, makensis and FLTK 1.4
# built for Windows from BSPLINE_FLTK14_ARCHIVE (tests/stages/build_fltk.sh,
# cached); the RPMs need rpmbuild, and pkg-config, without which rpmbuild
# leaves out what bspline-devel provides for pkg-config: pkgconfig(bspline).
# What cannot be made is skipped, and the
# end says what and why.
set -euo pipefail
umask 022
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$(realpath -m "${1:-$ROOT/build-sh/release}")
WORK="$ROOT/build-sh/package"
# The files are gathered here, and moved into OUT at the end.
MADE="$WORK/release"
JOBS=$(nproc 2>/dev/null || echo 2)
export LC_ALL=C TZ=UTC
SKIPPED=()

if ! git -C "$ROOT" rev-parse --verify -q HEAD >/dev/null; then
  echo "make_release.sh: $ROOT is not a git checkout; a release is made from a commit" >&2
  exit 1
fi
VERSION=$(sed -n 's/^project(bspline VERSION \([0-9.]*\)$/\1/p' "$ROOT/CMakeLists.txt")
SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
echo "release $VERSION of commit $(git -C "$ROOT" rev-parse --short HEAD) into $OUT"
if [ -n "$(git -C "$ROOT" status --porcelain --untracked-files=no)" ]; then
  echo "note: the working tree has uncommitted changes; they are not in the release"
fi

# OUT may hold a release already, whose files are replaced; any other file
# there is left alone, and a folder of other files is refused.
if [ -d "$OUT" ] && [ -n "$(ls -A "$OUT")" ] && [ ! -f "$OUT/SHA256SUMS" ]; then
  echo "make_release.sh: $OUT holds other files and no SHA256SUMS; name an empty or new folder" >&2
  exit 1
fi
rm -rf "$WORK"
mkdir -p "$MADE"
TARBALL="$MADE/bspline-$VERSION.tar.gz"
git -C "$ROOT" archive --format=tar --prefix="bspline-$VERSION/" HEAD | gzip -9n >"$TARBALL"
tar -xzf "$TARBALL" -C "$WORK"
SOURCE="$WORK/bspline-$VERSION"

# The zips record each file's owner, whom CPack takes from the files it
# stages: the user who makes the release. Under fakeroot that is root, as in
# the Debian packages and the RPMs, whoever makes it.
AS_ROOT=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v fakeroot >/dev/null; then
    AS_ROOT=(fakeroot)
  else
    echo "note: no fakeroot (apt-get install fakeroot): the zips record user id $(id -u) as their files' owner"
  fi
fi

# package NAME [cmake options...]: configures and builds the unpacked
# sources in WORK/NAME with the release's options, runs cpack there (into
# PACKAGES, by default WORK/NAME/packages) and moves the packages to the
# others.
# The log is shown when a step fails.
package() {
  local name=$1
  shift
  local build="$WORK/$name" log="$WORK/$name.log"
  local packages=${PACKAGES:-$build/packages}
  echo "building the $name packages (log: $log)"
  if ! {
    cmake -S "$SOURCE" -B "$build" -DBSPLINE_TESTS=OFF -DBSPLINE_GOLDEN=OFF -DBSPLINE_BENCH=OFF "$@" &&
      cmake --build "$build" -j "$JOBS" &&
      (cd "$build" && ${AS_ROOT[@]+"${AS_ROOT[@]}"} cpack -B "$packages")
  } >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "make_release.sh: making the $name packages failed (log: $log)" >&2
    exit 1
  fi
  find "$packages" -maxdepth 1 -type f -exec mv {} "$MADE" \;
}

# missing TOOL...: the tools among these that are not installed.
missing() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || printf '%s ' "$tool"
  done
}

# installed PACKAGE: whether dpkg has it installed.
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]; }

# python3-bspline is built for Debian's own python3, the one its dependency
# on python3 names, whatever python3 comes first on PATH.
DEBIAN_PYTHON=/usr/bin/python3
PYTHON_DEB=()
python_needs="pybind11-dev python3-dev python3-numpy"
python_absent=""
for need in $python_needs; do
  installed "$need" || python_absent+="$need "
done
[ -x "$DEBIAN_PYTHON" ] || python_absent+="python3 "
if [ -z "$python_absent" ]; then
  PYTHON_DEB=(-DBSPLINE_PYTHON=ON "-DPython3_EXECUTABLE=$DEBIAN_PYTHON")
  python_version=$("$DEBIAN_PYTHON" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
else
  SKIPPED+=("python3-bspline: no $python_absent(apt-get install $python_needs)")
fi

absent=$(missing dpkg-shlibdeps file)
if [ -z "$absent" ]; then
  package deb -DBSPLINE_PACKAGE=DEB ${PYTHON_DEB[@]+"${PYTHON_DEB[@]}"}
else
  SKIPPED+=("Debian packages: no $absent(apt-get install dpkg-dev file)")
fi

# The arm64 Debian packages, cross-built against Debian's arm64 packages
# installed through multiarch (cmake/toolchains/aarch64_multiarch.cmake).
arm64_needs="g++-aarch64-linux-gnu libfltk1.3-dev:arm64"
absent=$(missing dpkg-shlibdeps file aarch64-linux-gnu-g++)
installed libfltk1.3-dev:arm64 || absent+="libfltk1.3-dev:arm64 "
if [ -z "$absent" ]; then
  PYTHON_ARM64=()
  if [ ${#PYTHON_DEB[@]} -gt 0 ]; then
    if installed "libpython$python_version-dev:arm64"; then
      PYTHON_ARM64=("${PYTHON_DEB[@]}")
    else
      SKIPPED+=("arm64 python3-bspline: no libpython$python_version-dev:arm64 (apt-get install libpython$python_version-dev:arm64)")
    fi
  fi
  package deb-arm64 -DBSPLINE_PACKAGE=DEB --toolchain "$SOURCE/cmake/toolchains/aarch64_multiarch.cmake" \
    ${PYTHON_ARM64[@]+"${PYTHON_ARM64[@]}"}
else
  SKIPPED+=("arm64 Debian packages: no $absent(dpkg --add-architecture arm64; apt-get update; apt-get install dpkg-dev file $arm64_needs)")
fi

absent=$(missing rpmbuild pkg-config)
if [ -z "$absent" ]; then
  # CPack refuses to run rpmbuild in a folder whose path has a space.
  rpm_packages=$(mktemp -d "${TMPDIR:-/tmp}/bspline-rpm.XXXXXX")
  PACKAGES=$rpm_packages package rpm -DBSPLINE_PACKAGE=RPM
  rm -rf "$rpm_packages"
else
  SKIPPED+=("RPMs: no $absent(apt-get install rpm pkg-config)")
fi

absent=$(missing x86_64-w64-mingw32-g++-posix makensis)
if [ -n "$absent" ]; then
  SKIPPED+=("Windows files: no $absent(apt-get install g++-mingw-w64-x86-64-posix nsis)")
elif [ ! -f "${BSPLINE_FLTK14_ARCHIVE:-}" ]; then
  SKIPPED+=("Windows files: they need FLTK 1.4 for Windows; set BSPLINE_FLTK14_ARCHIVE to its source archive (see the README)")
else
  echo "FLTK 1.4 for Windows (built once, then cached)"
  fltk=$("$ROOT/tests/stages/build_fltk.sh" "$BSPLINE_FLTK14_ARCHIVE" windows)
  package windows -DBSPLINE_PACKAGE=WINDOWS -DCMAKE_BUILD_TYPE=Release \
    --toolchain "$SOURCE/cmake/toolchains/mingw-x86_64.cmake" "-DCMAKE_PREFIX_PATH=$fltk"
fi

(cd "$MADE" && find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs sha256sum >"$WORK/SHA256SUMS")
mv "$WORK/SHA256SUMS" "$MADE/"
if [ -f "$OUT/SHA256SUMS" ]; then
  (cd "$OUT" && while read -r _ file; do rm -f "./$file"; done <SHA256SUMS && rm -f SHA256SUMS)
fi
mkdir -p "$OUT"
mv "$MADE"/* "$OUT/"
echo "made in $OUT:"
sed 's/^/  /' "$OUT/SHA256SUMS"
for reason in "${SKIPPED[@]}"; do
  echo "skipped the $reason"
done
