#!/usr/bin/env bash
# Builds GoogleTest from Debian's sources (/usr/src/googletest, package
# googletest) with a cross toolchain file, once per source version and
# toolchain, into a cache outside the clone; prints the install prefix.
#
#   tests/stages/build_gtest.sh TOOLCHAIN_FILE
#
# The cache folder is $BSPLINE_CACHE/gtest/<toolchain name>-<hash of sources
# version and toolchain> (see common.sh's build_once); build output goes to
# build.log there.
set -euo pipefail
source "$(dirname "$0")/common.sh"
TOOLCHAIN=${1:?usage: build_gtest.sh TOOLCHAIN_FILE}
SOURCES=/usr/src/googletest

if [ ! -f "$SOURCES/CMakeLists.txt" ]; then
  echo "build_gtest.sh: $SOURCES is missing (Debian package googletest)" >&2
  exit 1
fi
version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)
toolchain_dir=$(cd "$(dirname "$TOOLCHAIN")" && pwd)
key=$(cat "$TOOLCHAIN" "$toolchain_dir"/mingw_cross.cmake 2>/dev/null | { cat; echo "$version"; } |
  sha256sum | cut -c1-12)
HERE="$BSPLINE_CACHE/gtest/$(basename "$TOOLCHAIN" .cmake)-$key"
PREFIX="$HERE/install"

# Builds and installs GoogleTest into $HERE.
build_gtest() {
  cmake -S "$SOURCES" -B "$HERE/build" --toolchain "$toolchain_dir/$(basename "$TOOLCHAIN")" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_GMOCK=OFF &&
    cmake --build "$HERE/build" -j "$JOBS" &&
    cmake --install "$HERE/build" &&
    rm -rf "$HERE/build"
}

build_once "$HERE" "GoogleTest for $(basename "$TOOLCHAIN" .cmake) (a minute)" build_gtest
echo "$PREFIX"
