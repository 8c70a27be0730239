#!/usr/bin/env bash
# Cross builds of the spline library for 64-bit Arm and 32-bit x86, each
# checked against the golden file under qemu-user.
#
#   tests/stages/cross.sh [aarch64] [i686]    (both when none is named)
#
# Each build is the preset cross-<arch> (CMakePresets.json): the project's
# own CMake with a toolchain file from cmake/toolchains/, so the flags the
# project sets for the library (no contraction, SSE math on 32-bit x86) are
# the ones tested; only the library and the golden_dump program are built,
# which need neither FLTK nor GTest. CTest runs the golden_results test
# through the toolchain's emulator (qemu-aarch64-static or qemu-i386-static
# with the cross sysroot). Needs g++-aarch64-linux-gnu, g++-i686-linux-gnu
# and qemu-user-static. Builds go to build-sh/cross-<arch>/; one alone is
# `tests/stages/cross.sh aarch64` (or i686).
set -euo pipefail
source "$(dirname "$0")/common.sh"

targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(aarch64 i686)
for arch in "${targets[@]}"; do
  [ -f "$ROOT/cmake/toolchains/$arch.cmake" ] ||
    { echo "no toolchain file for '$arch' in $ROOT/cmake/toolchains" >&2; exit 2; }
  echo "-- $arch"
  configure_preset "cross-$arch"
  build_preset "cross-$arch"
  test_preset "cross-$arch"
done
