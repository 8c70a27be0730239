#!/usr/bin/env bash
# One entry point for setting up, building, running and testing the project.
#   ./build.sh run    install what is missing, build, start the editor
#   ./build.sh test   install what is missing, build and run every test
#   ./build.sh bench  install what is missing, build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

RUN_PACKAGES=(cmake make g++ libfltk1.3-dev)
# What FLTK 1.4 needs to build from its sources for the tests: X11 with Xft,
# and for its default build Wayland, Cairo, Pango and D-Bus as well.
FLTK14_PACKAGES=(pkg-config libx11-dev libxext-dev libxft-dev libfontconfig-dev libxrender-dev
  libxfixes-dev libxcursor-dev libxinerama-dev libcairo2-dev libpango1.0-dev
  libwayland-dev wayland-protocols libxkbcommon-dev libdbus-1-dev)
TEST_PACKAGES=("${RUN_PACKAGES[@]}" libgtest-dev libbenchmark-dev libeigen3-dev
  xvfb xauth xdotool imagemagick x11-utils fontconfig python3 python3-numpy python3-pil
  valgrind clang libclang-rt-14-dev
  "${FLTK14_PACKAGES[@]}")
BENCH_PACKAGES=("${TEST_PACKAGES[@]}")

# Installs the Debian packages that are not installed yet.
install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

case "${1:-}" in
  run)
    install_missing "${RUN_PACKAGES[@]}"
    configure_and_build build/editor -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF -DBSPLINE_BENCH=OFF
    exec build/editor/editor/bspline-editor
    ;;
  test)
    install_missing "${TEST_PACKAGES[@]}"
    exec "$ROOT/tests/run_all.sh"
    ;;
  bench)
    install_missing "${BENCH_PACKAGES[@]}"
    configure_and_build build/bench -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF
    exec build/bench/bench/bench_spline "${@:2}"
    ;;
  *)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
