#!/usr/bin/env bash
# One entry point for setting up, building, running and testing the project.
#   ./build.sh run    install what is missing, build, start the editor
#   ./build.sh test   install what is missing, build and run every test
#   ./build.sh bench  install what is missing, build and run the benchmarks
#   ./build.sh package  install what is missing, make a release into
#                     build-sh/release/ (cmake/packaging/make_release.sh)
#
# Packages are installed with apt-get where there is one (Debian, Ubuntu);
# elsewhere, or with BSPLINE_NO_INSTALL=1, nothing is installed: the script
# says what it needs and builds with what is there. It builds in build-sh/,
# apart from any build folder of your own.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD="$ROOT/build-sh"
JOBS=$(nproc 2>/dev/null || echo 2)

# libxrender-dev: the editor composes its marks through XRender where FLTK
# draws through Xlib (editor/xlib_mark_surface.cpp).
RUN_PACKAGES=(cmake make g++ libfltk1.3-dev libxrender-dev)
# What FLTK 1.4 needs to build from its sources for the tests: X11 with Xft,
# and for its default build Wayland, Cairo, Pango and D-Bus as well.
FLTK14_PACKAGES=(pkg-config libx11-dev libxext-dev libxft-dev libfontconfig-dev libxrender-dev
  libxfixes-dev libxcursor-dev libxinerama-dev libcairo2-dev libpango1.0-dev
  libwayland-dev wayland-protocols libxkbcommon-dev libdbus-1-dev)
TEST_PACKAGES=("${RUN_PACKAGES[@]}" libgtest-dev libbenchmark-dev libeigen3-dev
  xvfb xauth xdotool imagemagick x11-utils x11-xkb-utils fontconfig python3 python3-numpy python3-pil
  valgrind clang libclang-rt-14-dev pkg-config desktop-file-utils groff-base
  appstream
  g++-aarch64-linux-gnu g++-i686-linux-gnu qemu-user-static
  # The Windows stage: MinGW-w64 cross compilers, wine to run what they
  # build, and GoogleTest's sources to build it for Windows.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 googletest
  # The gui tests pin DejaVu Sans; the URW fonts make Helvetica something
  # else on a desktop, so the tests run where they must not matter.
  fonts-dejavu-core fonts-urw-base35
  # The lint stage (tests/stages/lint.sh): formatter and linters.
  clang-format clang-tidy shellcheck pyflakes3
  "${FLTK14_PACKAGES[@]}"
  # The gui tests on Wayland: headless sway, its screenshots, and the scanner
  # that makes their input client's protocol code.
  sway grim libwayland-bin
  # The same tests on GNOME's and KDE's compositors (tests/stages/wayland.sh):
  # mutter, with PipeWire, WirePlumber and GStreamer for its screen cast;
  # KWin with the Breeze decoration and the description of its fake-input
  # protocol; a private D-Bus and Python's D-Bus and GLib bindings for both.
  mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
  kwin-wayland kwin-style-breeze plasma-wayland-protocols dbus python3-dbus python3-gi
  # The composed-marks test makes a font whose digit pairs kern.
  python3-fonttools)
# What a release is made with (cmake/packaging/make_release.sh): git for the
# source tarball, dpkg-shlibdeps and file for the Debian packages, rpmbuild
# for the RPMs, MinGW-w64 and NSIS for the Windows installer and zips; for
# the arm64 Debian packages the aarch64 cross compiler and Debian's arm64
# FLTK and Xrender, beside the machine's own through multiarch.
PACKAGE_PACKAGES=("${RUN_PACKAGES[@]}" git dpkg-dev file rpm g++-mingw-w64-x86-64-posix nsis
  g++-aarch64-linux-gnu libfltk1.3-dev:arm64 libxrender-dev:arm64)
TEST_PACKAGES+=("${PACKAGE_PACKAGES[@]}"
  # The package stage (tests/stages/package.sh): Debian's and RPM's
  # checkers of packages, and diffoscope to say why two builds differ;
  # debootstrap for the Debian arm64 system that the arm64 packages are
  # installed into, run through qemu-user with binfmt-support.
  lintian rpmlint diffoscope-minimal debootstrap binfmt-support)
BENCH_PACKAGES=("${TEST_PACKAGES[@]}")

# What each mode needs, for systems without apt-get (README, Requirements).
RUN_NEEDS="a C++17 compiler, CMake 3.21 or later (3.25 for the tests), make, FLTK 1.3 or 1.4 with its headers,
  libXrender's headers where FLTK draws through Xlib"
TEST_NEEDS="$RUN_NEEDS; GoogleTest, Google Benchmark, Eigen 3; Xvfb, xauth, xdotool, xprop,
  ImageMagick, fontconfig, Python 3 with numpy and PIL; valgrind; clang with libFuzzer;
  pkg-config, desktop-file-validate, groff, appstreamcli; the DejaVu fonts; aarch64 and i686 cross
  compilers with qemu-user; for the FLTK 1.4 runs, X11, Xft, Cairo, Pango, Wayland and D-Bus headers;
  for the Wayland runs, sway, grim, xkbcommon and wayland-scanner, mutter with PipeWire,
  WirePlumber and GStreamer's pipewiresrc, KWin 5 with Breeze and plasma-wayland-protocols,
  dbus-daemon and Python's dbus and gi modules;
  for the Windows runs, MinGW-w64 (x86-64 and i686, POSIX threads), wine and GoogleTest's sources"
TEST_NEEDS="$TEST_NEEDS; for the lint stage, clang-format 14, clang-tidy, shellcheck and pyflakes"
PACKAGE_NEEDS="$RUN_NEEDS; git; for the Debian packages dpkg-shlibdeps and file, for the RPMs
  rpmbuild, for the Windows files MinGW-w64 (x86-64, POSIX threads) and makensis, for the arm64
  Debian packages the aarch64 cross compiler with Debian's arm64 FLTK 1.3 and Xrender headers"
TEST_NEEDS="$TEST_NEEDS; for the package stage, $PACKAGE_NEEDS, lintian, rpmlint and diffoscope,
  debootstrap and binfmt-support"
TEST_NEEDS="$TEST_NEEDS; fontTools for Python (a kerning font for a gui test)"

# Adds to dpkg's architectures those of the packages named NAME:ARCH (the
# arm64 FLTK of the arm64 packages), so that apt-get installs them beside
# the machine's own (multiarch).
add_architectures() {
  command -v dpkg >/dev/null && command -v apt-get >/dev/null || return 0
  [ "${BSPLINE_NO_INSTALL:-0}" = 1 ] && return 0
  local known arch sudo=""
  known=$(dpkg --print-architecture; dpkg --print-foreign-architectures)
  [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null && sudo="sudo"
  for arch in $(printf '%s\n' "$@" | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    grep -qx "$arch" <<<"$known" && continue
    echo "Adding the architecture $arch to dpkg's (dpkg --add-architecture $arch)"
    $sudo dpkg --add-architecture "$arch" || echo "could not add it; its packages are not installed"
  done
}

# Installs the Debian packages that are not installed yet; where that is not
# possible, says what is needed and goes on.
install_missing() {
  local needs=$1
  shift
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "build.sh installs packages only with apt-get; make sure these are installed:"
    echo "  $needs"
    return 0
  fi
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "${BSPLINE_NO_INSTALL:-0}" = 1 ]; then
    echo "BSPLINE_NO_INSTALL=1: not installing the missing packages ${missing[*]}"
    return 0
  fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null && sudo="sudo"
  fi
  if [ "$(id -u)" -eq 0 ] || [ -n "$sudo" ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
      $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" && return 0
  fi
  echo "These packages are missing and could not be installed; ask your administrator for:"
  echo "  apt-get install ${missing[*]}"
  echo "Building with what is there."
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
    install_missing "$RUN_NEEDS" "${RUN_PACKAGES[@]}"
    configure_and_build "$BUILD/editor" -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF -DBSPLINE_BENCH=OFF
    exec "$BUILD/editor/editor/bspline-editor"
    ;;
  test)
    add_architectures "${TEST_PACKAGES[@]}"
    install_missing "$TEST_NEEDS" "${TEST_PACKAGES[@]}"
    exec "$ROOT/tests/run_all.sh"
    ;;
  bench)
    add_architectures "${BENCH_PACKAGES[@]}"
    install_missing "$TEST_NEEDS" "${BENCH_PACKAGES[@]}"
    configure_and_build "$BUILD/bench" -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF
    exec "$BUILD/bench/bench/bench_spline" "${@:2}"
    ;;
  package)
    add_architectures "${PACKAGE_PACKAGES[@]}"
    install_missing "$PACKAGE_NEEDS" "${PACKAGE_PACKAGES[@]}"
    exec "$ROOT/cmake/packaging/make_release.sh" "${@:2}"
    ;;
  *)
    echo "usage: $0 run|test|bench|package" >&2
    exit 2
    ;;
esac
