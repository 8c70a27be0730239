#!/usr/bin/env bash
# Builds GoogleTest from Debian's sources (/usr/src/googletest, package
# googletest) with a cross toolchain file, once per source version and
# toolchain, into a cache outside the clone; prints the install prefix.
#
#   tests/stages/build_gtest.sh TOOLCHAIN_FILE
#
# The cache folder is ${BSPLINE_CACHE_DIR:-${XDG_CACHE_HOME:-~/.cache}/bspline}
# /gtest/<toolchain name>-<hash of sources version and toolchain>; a finished
# build is marked by a file written last. Build output goes to build.log there.
set -euo pipefail
TOOLCHAIN=${1:?usage: build_gtest.sh TOOLCHAIN_FILE}
SOURCES=/usr/src/googletest
JOBS=$(nproc 2>/dev/null || echo 2)

if [ ! -f "$SOURCES/CMakeLists.txt" ]; then
  echo "build_gtest.sh: $SOURCES is missing (Debian package googletest)" >&2
  exit 1
fi
version=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || echo unknown)
toolchain_dir=$(cd "$(dirname "$TOOLCHAIN")" && pwd)
key=$(cat "$TOOLCHAIN" "$toolchain_dir"/mingw_cross.cmake 2>/dev/null | { cat; echo "$version"; } |
  sha256sum | cut -c1-12)
CACHE=${BSPLINE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/bspline}
HERE="$CACHE/gtest/$(basename "$TOOLCHAIN" .cmake)-$key"
PREFIX="$HERE/install"

if [ ! -f "$HERE/complete" ]; then
  echo "building GoogleTest for $(basename "$TOOLCHAIN" .cmake) into $HERE (a minute, once)" >&2
  rm -rf "$HERE"
  mkdir -p "$HERE"
  if ! { cmake -S "$SOURCES" -B "$HERE/build" --toolchain "$toolchain_dir/$(basename "$TOOLCHAIN")" \
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_GMOCK=OFF &&
         cmake --build "$HERE/build" -j "$JOBS" &&
         cmake --install "$HERE/build"; } >"$HERE/build.log" 2>&1; then
    tail -n 40 "$HERE/build.log" >&2
    echo "build_gtest.sh: the GoogleTest build failed (log: $HERE/build.log)" >&2
    exit 1
  fi
  rm -rf "$HERE/build"
  touch "$HERE/complete"
fi
echo "$PREFIX"
