#!/usr/bin/env bash
# Builds and installs FLTK 1.4 from its source archive, once per archive and
# configuration, into a cache outside the clone; prints the install prefix.
#
#   tests/stages/build_fltk.sh ARCHIVE x11|default|windows|windows-gdi
#
#   x11      X11-only, static: Xlib drawing and Xft text, as FLTK 1.3 draws.
#   default  the release's default Linux build: Wayland and X11, all drawing
#            through Cairo and Pango (under X it runs on its X11 fallback);
#            shared libraries as well as static ones, so that the editor is
#            also tried against a shared FLTK outside the loader's path.
#   windows  cross build for 64-bit Windows with MinGW-w64 (the toolchain file
#            cmake/toolchains/mingw-x86_64.cmake), static, with the
#            release's Windows defaults: drawing through GDI+, antialiased.
#   windows-gdi  the same drawing through plain GDI (FLTK_GRAPHICS_GDIPLUS=OFF),
#            not antialiased; not used by the test command, kept for
#            comparing the two Windows backends by hand.
#
# The cache folder is $BSPLINE_CACHE/fltk/<archive sha256>-<configuration>-
# <options hash> (BSPLINE_CACHE: see common.sh's build_once).
# Neither configuration builds OpenGL support, fluid, tests or documents:
# the editor needs none of them. Build output goes to build.log in the cache
# folder; only the prefix is printed on standard output.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ARCHIVE=${1:?usage: build_fltk.sh ARCHIVE x11|default|windows|windows-gdi}
CONFIG=${2:?usage: build_fltk.sh ARCHIVE x11|default|windows|windows-gdi}

COMMON=(-DCMAKE_BUILD_TYPE=Release -DFLTK_BUILD_TEST=OFF -DFLTK_BUILD_EXAMPLES=OFF
  -DFLTK_BUILD_FLUID=OFF -DFLTK_BUILD_FLTK_OPTIONS=OFF -DFLTK_BUILD_HTML_DOCS=OFF
  -DFLTK_BUILD_PDF_DOCS=OFF -DFLTK_BUILD_GL=OFF -DFLTK_BUILD_FORMS=OFF)
case "$CONFIG" in
  x11) OPTIONS=("${COMMON[@]}" -DFLTK_BACKEND_WAYLAND=OFF -DFLTK_GRAPHICS_CAIRO=OFF
         -DFLTK_USE_PANGO=OFF -DFLTK_BUILD_SHARED_LIBS=OFF) ;;
  default) OPTIONS=("${COMMON[@]}" -DFLTK_BUILD_SHARED_LIBS=ON) ;;
  windows) OPTIONS=("${COMMON[@]}" -DFLTK_BUILD_SHARED_LIBS=OFF) ;;
  windows-gdi) OPTIONS=("${COMMON[@]}" -DFLTK_BUILD_SHARED_LIBS=OFF -DFLTK_GRAPHICS_GDIPLUS=OFF) ;;
  *) echo "build_fltk.sh: unknown configuration '$CONFIG' (x11, default, windows or windows-gdi)" >&2
     exit 2 ;;
esac
# The Windows builds cross-compile; the toolchain file's contents go into the
# cache key with the options, its path (which depends on the clone) does not.
TOOLCHAIN_ARGS=()
TOOLCHAIN_TEXT=""
case "$CONFIG" in
  windows*)
    toolchain_file=$ROOT/cmake/toolchains/mingw-x86_64.cmake
    TOOLCHAIN_ARGS=(--toolchain "$toolchain_file")
    TOOLCHAIN_TEXT=$(cat "$toolchain_file" "$(dirname "$toolchain_file")/mingw_cross.cmake") ;;
esac

archive_sum=$(sha256sum "$ARCHIVE" | cut -c1-16)
options_sum=$({ printf '%s\n' "${OPTIONS[@]}"; [ -z "$TOOLCHAIN_TEXT" ] || printf '%s\n' "$TOOLCHAIN_TEXT"; } |
  sha256sum | cut -c1-8)
HERE="$BSPLINE_CACHE/fltk/$archive_sum-$CONFIG-$options_sum"
PREFIX="$HERE/install"

# Builds and installs FLTK into $HERE (run by build_once, whose || turns off
# set -e here: each step says itself that it failed).
build_fltk() {
  mkdir -p "$HERE/src" &&
    tar -xzf "$ARCHIVE" -C "$HERE/src" --strip-components=1 || return 1
  # The archive comes without documentation/, but the install step still
  # copies two manual pages from there; empty ones satisfy it.
  mkdir -p "$HERE/src/documentation/src" &&
    touch "$HERE/src/documentation/src/fltk-config.man" "$HERE/src/documentation/src/fltk.man" &&
    cmake -S "$HERE/src" -B "$HERE/build" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
      ${TOOLCHAIN_ARGS[@]+"${TOOLCHAIN_ARGS[@]}"} "${OPTIONS[@]}" &&
    cmake --build "$HERE/build" -j "$JOBS" &&
    cmake --install "$HERE/build" || return 1
  # Without its Wayland packages the default build quietly becomes X11-only;
  # then it would not be the build it claims to be.
  if [ "$CONFIG" = default ] && ! grep -q '^#define FLTK_USE_WAYLAND' "$PREFIX/include/FL/fl_config.h"; then
    echo "build_fltk.sh: the default build came out without Wayland (missing packages?)"
    return 1
  fi
  rm -rf "$HERE/src" "$HERE/build"
}

build_once "$HERE" "FLTK ($CONFIG) from $ARCHIVE (a few minutes)" build_fltk
echo "$PREFIX"
