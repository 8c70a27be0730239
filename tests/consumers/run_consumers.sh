#!/usr/bin/env bash
# Checks the project as others receive it. Installs a build into a temporary
# prefix, checks what is installed (headers, library, CMake package,
# bspline.pc, desktop entry, icon, man page, the window class the entry
# names), then builds examples/evaluate_and_refine.cpp three ways, runs each
# and checks its output against the B-spline formulas:
#   installed   find_package(bspline CONFIG) against the prefix, from a copy
#               of examples/ outside the repository;
#   subproject  add_subdirectory from a project with its own target `spline`;
#   pkg-config  the compiler with `pkg-config --cflags --libs bspline`.
#
#   tests/consumers/run_consumers.sh [BUILD_DIR]
#
# BUILD_DIR is a configured and built tree with the editor (default
# build-sh/plain, which `./build.sh test` makes). The work folder is removed
# after a pass and kept, with its logs, after a failure.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build-sh/plain}" && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bspline-consumers.XXXXXX")
PREFIX="$WORK/prefix"

fail() {
  echo "FAILED: $*" >&2
  echo "(work folder kept: $WORK)" >&2
  exit 1
}

# run LOG COMMAND...: runs the command with its output in LOG, shown on failure.
run() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; fail "$* (log: $log)"; }
}

# The one file under the prefix with this name, e.g. bspline.pc.
installed() {
  local found
  found=$(find "$PREFIX" -name "$1")
  [ -n "$found" ] && [ "$(printf '%s\n' "$found" | wc -l)" -eq 1 ] ||
    fail "expected one installed $1, found: ${found:-none}"
  printf '%s\n' "$found"
}

desktop_key() { sed -n "s/^$1=//p" "$PREFIX/share/applications/bspline-editor.desktop"; }

check_library_files() {
  local headers
  headers=$(cd "$PREFIX/include/bspline" && ls)
  [ "$headers" = "$(printf 'cubic_bspline.h\ngeneric_exception.h')" ] ||
    fail "installed headers are: $headers"
  [ -z "$(find "$PREFIX" -name row_storage.h)" ] || fail "the private row_storage.h is installed"
  installed libbspline.a >/dev/null
  installed bsplineConfig.cmake >/dev/null
  installed bsplineConfigVersion.cmake >/dev/null
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
  [ "$(PKG_CONFIG_PATH="$(dirname "$(installed bspline.pc)")" pkg-config --modversion bspline)" = "$version" ] ||
    fail "bspline.pc does not carry the project's version $version"
}

check_desktop_files() {
  local entry="$PREFIX/share/applications/bspline-editor.desktop"
  [ -f "$entry" ] || fail "no desktop entry installed"
  local complaints
  complaints=$(desktop-file-validate "$entry" 2>&1) || true
  [ -z "$complaints" ] || fail "desktop-file-validate: $complaints"
  [ -x "$PREFIX/bin/$(desktop_key Exec)" ] || fail "the entry's Exec=$(desktop_key Exec) is not installed"
  local icon
  icon="$PREFIX/share/icons/hicolor/scalable/apps/$(desktop_key Icon).svg"
  python3 -c 'import sys, xml.etree.ElementTree as t; sys.exit(t.parse(sys.argv[1]).getroot().tag != "{http://www.w3.org/2000/svg}svg")' \
    "$icon" || fail "the entry's icon $icon is not an SVG image"
  local page="$PREFIX/share/man/man1/bspline-editor.1"
  [ -f "$page" ] || fail "no man page installed"
  complaints=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$complaints" ] || fail "groff on the man page: $complaints"
  grep -q '^bspline-editor \\- ' "$page" || fail "the man page does not name bspline-editor"
}

# The installed editor's window must carry the class the entry names, so
# that docks and window managers match the two.
check_window_class() {
  local class
  class=$(xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    "$1" & editor=$!
    window=$(timeout 60 xdotool search --sync --name "^B-spline\$" | head -n 1)
    xprop -id "$window" WM_CLASS
    kill "$editor"' sh "$PREFIX/bin/bspline-editor" 2>&1)
  case "$class" in
    "WM_CLASS(STRING) = \"$(desktop_key StartupWMClass)\","*) ;;
    *) fail "the editor's window class is [$class], the entry's StartupWMClass=$(desktop_key StartupWMClass)" ;;
  esac
}

build_installed_consumer() {
  cp -r "$ROOT/examples" "$WORK/examples"
  run "$WORK/installed.log" cmake -S "$WORK/examples" -B "$WORK/installed" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
  run "$WORK/installed.log" cmake --build "$WORK/installed" -j "$JOBS"
  "$WORK/installed/evaluate_and_refine" >"$WORK/installed.out"
}

build_subproject_consumer() {
  local dir="$WORK/subproject"
  run "$WORK/subproject.log" cmake -S "$HERE/subproject" -B "$dir" -DBSPLINE_SOURCE_DIR="$ROOT"
  run "$WORK/subproject.log" cmake --build "$dir" -j "$JOBS"
  for option in BSPLINE_EDITOR BSPLINE_TESTS BSPLINE_BENCH BSPLINE_INSTALL; do
    grep -qx "$option:BOOL=OFF" "$dir/CMakeCache.txt" || fail "$option is not OFF in a subproject"
  done
  ctest --test-dir "$dir" -N | grep -qx "Total Tests: 0" || fail "the subproject added tests to the consumer's ctest"
  [ -z "$(find "$dir" -name bspline-editor -type f)" ] || fail "the subproject built the editor"
  "$dir/spline" >"$WORK/subproject.out"
}

build_pkg_config_consumer() {
  local flags
  flags=$(PKG_CONFIG_PATH="$(dirname "$(installed bspline.pc)")" pkg-config --cflags --libs bspline)
  # shellcheck disable=SC2086  # the flags are words
  run "$WORK/pkg-config.log" "${CXX:-c++}" -std=c++17 -Wall -Wextra -Werror \
    "$WORK/examples/evaluate_and_refine.cpp" $flags -o "$WORK/pkg-config-example"
  "$WORK/pkg-config-example" >"$WORK/pkg-config.out"
}

run "$WORK/install.log" cmake --install "$BUILD" --prefix "$PREFIX"
check_library_files
check_desktop_files
check_window_class
echo "installed into a temporary prefix: headers, libbspline.a, CMake package, bspline.pc, desktop entry, icon, man page"

build_installed_consumer
build_subproject_consumer
build_pkg_config_consumer
for way in installed subproject pkg-config; do
  python3 "$HERE/check_example_output.py" "$WORK/$way.out" || fail "the $way example printed wrong values"
  cmp -s "$WORK/installed.out" "$WORK/$way.out" || fail "the $way example printed other values than the installed one"
done
echo "the example built three ways (find_package, add_subdirectory, pkg-config) gives the expected curve:"
sed -n '2,3p' "$WORK/installed.out"
rm -rf "$WORK"
