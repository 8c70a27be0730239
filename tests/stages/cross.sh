#!/usr/bin/env bash
# Cross builds of the spline library for 64-bit Arm and 32-bit x86, each
# checked against the golden file under qemu-user.
#
#   tests/stages/cross.sh [aarch64] [i686]    (both when none is named)
#
# Each build configures the project's own CMake with a toolchain file from
# this folder, so the flags the project sets for the library (no contraction,
# SSE math on 32-bit x86) are the ones tested; only the library and the
# golden_dump program are built, which need neither FLTK nor GTest. CTest runs
# the golden_results test through the toolchain's emulator (qemu-aarch64-static
# or qemu-i386-static with the cross sysroot). Needs g++-aarch64-linux-gnu,
# g++-i686-linux-gnu and qemu-user-static. Builds go to build-sh/cross-<arch>/.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(aarch64 i686)
for arch in "${targets[@]}"; do
  toolchain="$ROOT/cmake/toolchains/$arch.cmake"
  [ -f "$toolchain" ] || { echo "no toolchain file for '$arch' in $ROOT/cmake/toolchains" >&2; exit 2; }
  build="$ROOT/build-sh/cross-$arch"
  echo "-- $arch"
  cmake -S "$ROOT" -B "$build" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBSPLINE_EDITOR=OFF -DBSPLINE_TESTS=OFF -DBSPLINE_BENCH=OFF -DBSPLINE_GOLDEN=ON >/dev/null
  cmake --build "$build" --target golden_dump -j "$JOBS"
  ctest --test-dir "$build" -R '^golden_results$' --output-on-failure
done
