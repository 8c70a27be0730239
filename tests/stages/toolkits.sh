#!/usr/bin/env bash
# Builds the editor against FLTK 1.4 as well as the system's FLTK 1.3, and
# runs the gui tests on each FLTK 1.4 build.
#
#   BSPLINE_FLTK14_ARCHIVE=/path/to/fltk-1.4.5-source.tar.gz tests/stages/toolkits.sh
#
# FLTK is built from that source archive twice (by build_fltk.sh, cached
# outside the clone, so only the first run pays for it): X11-only and static,
# drawing through Xlib as FLTK 1.3 does; and the release's default Linux
# build, Wayland and X11, drawing through Cairo, with a shared libfltk. For
# each the editor and its gui tests are built in build-sh/fltk14-<build>, the
# presets fltk14-x11 and fltk14-default (CMakePresets.json, with FLTK's
# install prefix in BSPLINE_FLTK_PREFIX), whose test presets run the `gui`
# tests. Then the editor is installed into a scratch
# prefix and started there: linked to a shared libfltk outside the loader's
# path, it must still find it (its install RPATH).
# On the default build, after its gui tests, tests/stages/wayland.sh runs
# them again with the editor as a native Wayland client under headless sway,
# mutter and KWin (docs/wayland.md).
#
# Without the variable, or when it names no file, the runs are skipped and
# the reason is printed; that is not a failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"

step "gui tests against FLTK 1.4"
fltk14_archive_or_skip "the FLTK 1.4 builds and their gui tests"

# check_installed_editor BUILD_DIR PREFIX: installs the editor into a scratch
# folder and starts it for a few seconds in a private X server.
check_installed_editor() {
  local build=$1 prefix=$2
  local scratch
  scratch=$(mktemp -d)
  cmake --install "$build" --prefix "$scratch" >/dev/null
  local program="$scratch/bin/bspline-editor"
  local libraries
  libraries=$(ldd "$program")
  if grep -q "not found" <<<"$libraries"; then
    echo "the installed editor misses libraries:"
    grep "not found" <<<"$libraries"
    exit 1
  fi
  # A shared libfltk must come from the FLTK build itself, through the RPATH.
  if grep -q "libfltk" <<<"$libraries"; then
    grep "libfltk" <<<"$libraries"
    if ! grep -q "=> $prefix/" <<<"$(grep libfltk <<<"$libraries")"; then
      echo "the installed editor does not load libfltk from $prefix"
      exit 1
    fi
  fi
  # It runs until it is ended: still running after 3 s means it started
  # (a missing library ends it at once with 127, no display with 1).
  local status=0
  with_x_server 1024x768x24 timeout 3 "$program" || status=$?
  rm -rf "$scratch"
  if [ "$status" -ne 124 ]; then
    echo "the installed editor ended with status $status instead of running"
    exit 1
  fi
  echo "the installed editor starts"
}

for build in x11 default; do
  step "FLTK 1.4 ($build build) from $ARCHIVE"
  prefix=$("$ROOT/tests/stages/build_fltk.sh" "$ARCHIVE" "$build")
  echo "FLTK installed in $prefix"
  preset=fltk14-$build
  dir=$(preset_dir "$preset")
  export BSPLINE_FLTK_PREFIX=$prefix
  configure_preset "$preset"
  # A configure that fell back to another FLTK would test the wrong toolkit.
  if ! grep -q "^FLTK_DIR:PATH=$prefix/" "$dir/CMakeCache.txt"; then
    echo "the configure in $dir did not take FLTK from $prefix:"
    grep -E "FLTK" "$dir/configure.log"
    exit 1
  fi
  grep -E "^-- FLTK " "$dir/configure.log"
  build_preset "$preset"
  step "gui tests against FLTK 1.4 ($build build)"
  test_preset "$preset"
  if [ "$build" = default ]; then
    "$ROOT/tests/stages/wayland.sh" "$dir"
  fi
  step "installed editor, FLTK 1.4 ($build build)"
  check_installed_editor "$dir" "$prefix"
done
