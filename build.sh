#!/usr/bin/env bash
# One entry point for setting up, building, running and testing the project.
#   ./build.sh run    install what is missing, build, start the editor
#   ./build.sh check  install what is missing, build and run the quick check:
#                     the model's unit tests, the golden results and the X11
#                     gui tests, against Debian's FLTK 1.3 (a few minutes)
#   ./build.sh test   install what is missing, build and run every test
#   ./build.sh bench  install what is missing, build and run the benchmarks
#   ./build.sh package  install what is missing, make a release into
#                     build-sh/release/ (cmake/packaging/make_release.sh)
#
# Packages are installed with apt-get where there is one (Debian, Ubuntu),
# as root or through sudo; without apt-get, without root or sudo, or with
# BSPLINE_NO_INSTALL=1, nothing is installed: the script says so and what to
# do in one line, and builds with what is there. It builds in build-sh/,
# apart from any build folder of your own. Each step prints one line; apt's
# and the build's output go to build-sh/MODE.log. A step that fails ends the
# script with a non-zero status, and nothing after it runs: the end of the
# step's output is shown, then a line naming the step and the log. The tests
# of this script (tests/build_sh/) run a copy of it in a scratch tree, with
# fakes of the commands it calls and of the scripts it starts.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD="$ROOT/build-sh"
JOBS=$(nproc 2>/dev/null || echo 2)

RUN_PACKAGES=(cmake make g++ libfltk1.3-dev)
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
  python3-fonttools
  # The Python module's tests: pytest, scipy as the reference, matplotlib
  # for the README's example.
  python3-pytest python3-scipy python3-matplotlib
  # The tests of build.sh itself (tests/build_sh/).
  bats)
# What a release is made with (cmake/packaging/make_release.sh): git for the
# source tarball, dpkg-shlibdeps and file for the Debian packages, rpmbuild
# and pkg-config for the RPMs, MinGW-w64 and NSIS for the Windows installer
# and zips, and fakeroot to make them as root's without root; for the arm64
# Debian packages the aarch64 cross compiler and Debian's arm64 FLTK,
# beside the machine's own through multiarch; for python3-bspline (and the
# module the tests build) pybind11, Python's headers and numpy, and Python's
# arm64 headers.
PACKAGE_PACKAGES=("${RUN_PACKAGES[@]}" git dpkg-dev file rpm pkg-config g++-mingw-w64-x86-64-posix nsis fakeroot
  g++-aarch64-linux-gnu libfltk1.3-dev:arm64
  pybind11-dev python3-dev python3-numpy libpython3.11-dev:arm64)
TEST_PACKAGES+=("${PACKAGE_PACKAGES[@]}"
  # The package stage (tests/stages/package.sh): Debian's and RPM's
  # checkers of packages, and diffoscope to say why two builds differ;
  # debootstrap for the Debian arm64 system that the arm64 packages are
  # installed into, run through qemu-user with binfmt-support.
  lintian rpmlint diffoscope-minimal debootstrap binfmt-support)
BENCH_PACKAGES=("${TEST_PACKAGES[@]}")
# The quick check (`check`): GoogleTest; what the X11 gui tests call: Xvfb,
# xdotool, setxkbmap, xprop and xwininfo, fc-match, Python with numpy, PIL
# and fontTools, and the DejaVu font they pin; and bats, for build.sh's own
# tests.
CHECK_PACKAGES=("${RUN_PACKAGES[@]}" libgtest-dev xvfb xdotool x11-xkb-utils x11-utils fontconfig
  python3 python3-numpy python3-pil python3-fonttools fonts-dejavu-core bats)

# What each mode needs, for systems without apt-get (README, Requirements).
RUN_NEEDS="a C++17 compiler, CMake 3.21 or later (3.25 for the tests), make, FLTK 1.3 or 1.4 with its headers"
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
  rpmbuild and pkg-config, for the Windows files MinGW-w64 (x86-64, POSIX threads) and makensis; fakeroot;
  for the arm64 Debian packages the aarch64 cross compiler with Debian's arm64 FLTK 1.3;
  for python3-bspline pybind11 2.10 or later, Python 3 with its headers and numpy, and for arm64
  Python's arm64 headers"
TEST_NEEDS="$TEST_NEEDS; for the package stage, $PACKAGE_NEEDS, lintian, rpmlint and diffoscope,
  debootstrap and binfmt-support"
TEST_NEEDS="$TEST_NEEDS; fontTools for Python (a kerning font for a gui test); for the Python module's
  tests pytest, scipy and matplotlib; bats"
CHECK_NEEDS="$RUN_NEEDS; GoogleTest; Xvfb, xdotool, setxkbmap, xprop, fontconfig, Python 3 with numpy,
  PIL and fontTools; the DejaVu fonts; bats"

MODE=${1:-}
# What this run installs and builds writes its output here (one log a mode).
LOG="$BUILD/$MODE.log"

# one_line TEXT: TEXT with its line breaks and indentation as single spaces.
one_line() { tr -s ' \n' '  ' <<<"$1" | sed 's/ $//'; }

# log_end: the number of the line that a step's output starts on in LOG.
log_end() { echo $(($(wc -l <"$LOG") + 1)); }

# step_failed STEP FROM [REASON]: the end of what the step wrote to LOG from
# line FROM, a line naming the step, and the end of the script.
step_failed() {
  tail -n "+$2" "$LOG" | tail -n 40
  echo "$1 failed${3:+: $3} (whole log: $LOG)"
  exit 1
}

# quiet_step STEP COMMAND...: runs COMMAND with its output in LOG only.
quiet_step() {
  local step=$1 from status=0
  shift
  from=$(log_end)
  "$@" >>"$LOG" 2>&1 || status=$?
  [ "$status" -eq 0 ] || step_failed "$step" "$from" "status $status"
}

# shown_step STEP COMMAND...: runs COMMAND with its output on the terminal
# and in LOG; when it fails, its end is on the screen already.
shown_step() {
  local step=$1 status=0
  shift
  "$@" 2>&1 | tee -a "$LOG" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$step failed: status $status (whole log: $LOG)"
    exit 1
  fi
}

# not_installed PACKAGE...: each package that dpkg does not have installed,
# once, however often it is named.
not_installed() {
  local package
  printf '%s\n' "$@" | awk '!seen[$0]++' | while IFS= read -r package; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      echo "$package"
  done
}

# planned_install PACKAGE...: "N packages, M with what they need, SIZE",
# what apt-get would install for these packages with their dependencies.
# The size is the disk space they take, in MB as apt gives it. Where apt-get
# cannot install them, its answer goes to standard error.
planned_install() {
  local names kib
  # apt says why it cannot (unmet dependencies, say) on both outputs.
  if ! names=$(apt-get install -s --no-install-recommends "$@" 2>&1); then
    echo "$names" >&2
    return 1
  fi
  # New packages only: an upgrade's line names the installed version in [].
  names=$(sed -n 's/^Inst \([^ ]*\) (.*/\1/p' <<<"$names")
  # shellcheck disable=SC2086  # one package name a word
  kib=$(apt-cache show --no-all-versions $names | sed -n 's/^Installed-Size: //p' |
    awk '{ sum += $1 } END { print sum + 0 }')
  echo "$# packages, $(wc -w <<<"$names") with what they need, $((kib * 1024 / 1000000)) MB"
}

# installer: what installs packages: nothing as root, else sudo where it
# lets this user (it may ask for the password); fails without either.
installer() {
  if [ "$(id -u)" -eq 0 ]; then
    echo ""
  elif command -v sudo >/dev/null && sudo -v 2>>"$LOG"; then
    echo "sudo"
  else
    return 1
  fi
}

# new_architectures PACKAGE...: the architectures of the packages named
# NAME:ARCH (the arm64 FLTK of the arm64 packages) that dpkg does not know
# yet, and so must be added for apt-get to install them beside the
# machine's own (multiarch).
new_architectures() {
  local known
  known=$(dpkg --print-architecture; dpkg --print-foreign-architectures)
  printf '%s\n' "$@" | sed -n 's/^[^:]*:\([a-z0-9]*\)$/\1/p' | sort -u | grep -vxF "$known" || true
}

# install_missing WHAT NEEDS PACKAGE...: installs the Debian packages that
# are not installed yet, saying in one line WHAT they are and how many
# packages that makes with their dependencies; apt's output goes to LOG,
# shown when the install fails, which ends the script. Where nothing can be
# installed, says so and what to do in one line (NEEDS: what to install by
# hand without apt-get) and goes on.
install_missing() {
  local what=$1 needs=$2 missing sudo arch from planned
  shift 2
  if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "no apt-get here, so nothing is installed; building with what is there, which must include $(one_line "$needs")"
    return 0
  fi
  mapfile -t missing < <(not_installed "$@")
  if [ ${#missing[@]} -eq 0 ]; then
    echo "$what: installed already"
    return 0
  fi
  if [ "${BSPLINE_NO_INSTALL:-0}" = 1 ]; then
    echo "BSPLINE_NO_INSTALL=1, so nothing is installed; building with what is there, without ${missing[*]}"
    return 0
  fi
  if ! sudo=$(installer); then
    echo "not root, and no sudo that lets you, so nothing is installed; building with what is there (as root: apt-get update && apt-get install ${missing[*]})"
    return 0
  fi
  # The line is finished once the package lists say how much that is.
  printf 'installing %s: ' "$what"
  from=$(log_end)
  for arch in $(new_architectures "${missing[@]}"); do
    $sudo dpkg --add-architecture "$arch" >>"$LOG" 2>&1 ||
      step_failed "installing $what" "$from" "dpkg --add-architecture $arch"
  done
  if ! $sudo apt-get update >>"$LOG" 2>&1; then
    echo "apt-get update failed"
    step_failed "installing $what" "$from" "apt-get update could not fetch the package lists; check the network and apt's sources, or build with what is there: BSPLINE_NO_INSTALL=1 ./build.sh $MODE"
  fi
  if ! planned=$(planned_install "${missing[@]}" 2>>"$LOG"); then
    echo "apt-get cannot install them"
    step_failed "installing $what" "$from" "apt-get cannot install ${missing[*]}"
  fi
  echo "$planned (log: $LOG)"
  quiet_step "installing $what" $sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}

# configure_and_build WHAT DIR [cmake options...]: one line, each step's
# output in LOG.
configure_and_build() {
  local what=$1 dir=$2
  shift 2
  echo "building $what in ${dir#"$ROOT"/} (log: $LOG)"
  quiet_step "configuring $what" cmake -S "$ROOT" -B "$dir" "$@"
  quiet_step "building $what" cmake --build "$dir" -j "$JOBS"
}

# quick_check DIR: the tests of the build in DIR but those on Wayland, in
# one line finished by CTest's summary.
quick_check() {
  local from summary
  printf 'testing in %s (log: %s): ' "${1#"$ROOT"/}" "$LOG"
  from=$(log_end)
  if ! ctest --test-dir "$1" -LE wayland -j "$JOBS" --output-on-failure --no-tests=error \
    >>"$LOG" 2>&1; then
    echo "failed"
    step_failed "testing" "$from"
  fi
  summary=$(awk -v from="$from" 'NR >= from && /tests passed/ { print; exit }' "$LOG")
  echo "${summary:-done}"
}

case "$MODE" in
  run | check | test | bench | package)
    mkdir -p "$BUILD"
    : >"$LOG"
    ;;
esac
case "$MODE" in
  run)
    install_missing "a compiler, CMake and FLTK 1.3" "$RUN_NEEDS" "${RUN_PACKAGES[@]}"
    configure_and_build "the editor" "$BUILD/editor" -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF -DBSPLINE_BENCH=OFF
    echo "starting build-sh/editor/editor/bspline-editor"
    shown_step "starting the editor" "$BUILD/editor/editor/bspline-editor"
    ;;
  check)
    install_missing "what the quick check needs" "$CHECK_NEEDS" "${CHECK_PACKAGES[@]}"
    configure_and_build "the model, the editor and their tests" "$BUILD/check" -DBSPLINE_BENCH=OFF
    quick_check "$BUILD/check"
    ;;
  test)
    install_missing "what the tests need" "$TEST_NEEDS" "${TEST_PACKAGES[@]}"
    echo "running every test (tests/run_all.sh; about 30 minutes)"
    shown_step "running every test" "$ROOT/tests/run_all.sh"
    ;;
  bench)
    install_missing "what the benchmarks need" "$TEST_NEEDS" "${BENCH_PACKAGES[@]}"
    configure_and_build "the benchmarks" "$BUILD/bench" -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF
    echo "running build-sh/bench/bench/bench_spline"
    shown_step "running the benchmarks" "$BUILD/bench/bench/bench_spline" "${@:2}"
    ;;
  package)
    install_missing "what a release is made with" "$PACKAGE_NEEDS" "${PACKAGE_PACKAGES[@]}"
    echo "making a release: cmake/packaging/make_release.sh"
    shown_step "making a release" "$ROOT/cmake/packaging/make_release.sh" "${@:2}"
    ;;
  *)
    echo "usage: $0 run|check|test|bench|package" >&2
    exit 2
    ;;
esac
