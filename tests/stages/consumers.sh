#!/usr/bin/env bash
# Checks the project as others receive it, with the static library and with
# the shared one. For each it installs a build into a temporary prefix,
# checks what is installed (headers, library, CMake package, bspline.pc,
# license, desktop entry, icon, man page, AppStream metainfo, the window
# class the entry names), and checks that the install components Runtime,
# Development and Library split the install between them. Then it builds
# examples/evaluate_and_refine.cpp and examples/quick_start.cpp, runs them
# and checks their output against the B-spline formulas:
#   installed   find_package(bspline CONFIG) against the prefix, from a copy
#               of examples/ outside the repository;
#   subproject  add_subdirectory from a project with its own target `spline`,
#               compiled with -Wshadow -Werror (static build only);
#   pkg-config  the compiler with `pkg-config --cflags --libs bspline`;
# and builds tests/stages/consumers/shared_library, a consumer's own shared library
# that links bspline::spline, against the prefix. bspline.pc must give
# normalised paths for an install to /usr (which pkg-config then leaves out)
# as well as for the temporary prefix. The shared library must export
# nothing but the public classes, built as it is installed and built Debug,
# and the static one must be position-independent even where the compiler's
# default is not.
#
#   tests/stages/consumers.sh [BUILD_DIR]
#
# BUILD_DIR is a configured and built tree with the editor and the static
# library (default build-sh/plain, the preset `plain`, which `./build.sh
# test` makes). The other builds are configured and built here from their
# presets: shared, shared-debug and static-no-pie, in build-sh/<preset>. The
# work folder is removed after a pass and kept, with its logs, after a failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"
HERE=$ROOT/tests/stages
BUILD=$(cd "${1:-$(preset_dir plain)}" && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bspline-consumers.XXXXXX")
EXAMPLES=(evaluate_and_refine quick_start)
# Set per build by check_build: static or shared, and its install prefix.
KIND=""
PREFIX=""

fail() {
  echo "FAILED ($KIND library): $*" >&2
  echo "(work folder kept: $WORK)" >&2
  exit 1
}

# run LOG COMMAND...: runs the command with its output in LOG, shown on failure.
run() { quietly "$@" || fail "${*:2}"; }

# The one file under the prefix with this name, e.g. bspline.pc.
installed() {
  local found
  found=$(find "$PREFIX" -name "$1")
  [ -n "$found" ] && [ "$(printf '%s\n' "$found" | wc -l)" -eq 1 ] ||
    fail "expected one installed $1, found: ${found:-none}"
  printf '%s\n' "$found"
}

# pkg-config run on the bspline.pc under the prefix DIR.
pkg_config_in() {
  local dir=$1
  shift
  PKG_CONFIG_PATH="$(dirname "$(PREFIX=$dir installed bspline.pc)")" pkg-config "$@" bspline
}

desktop_key() { sed -n "s/^$1=//p" "$PREFIX/share/applications/bspline-editor.desktop"; }

# The library's files, as the kind of build asks: libbspline.a, or
# libbspline.so.1.0.0 with its soname link libbspline.so.1 and libbspline.so.
check_library_files() {
  local headers
  headers=$(cd "$PREFIX/include/bspline" && ls)
  [ "$headers" = "$(printf 'cubic_bspline.h\nexport.h\ngeneric_exception.h\nsegment_index.h')" ] ||
    fail "installed headers are: $headers"
  [ -z "$(find "$PREFIX" -name row_storage.h)" ] || fail "the private row_storage.h is installed"
  if [ "$KIND" = static ]; then
    installed libbspline.a >/dev/null
    [ -z "$(find "$PREFIX" -name 'libbspline.so*')" ] || fail "a shared library is installed"
  else
    [ -z "$(find "$PREFIX" -name libbspline.a)" ] || fail "a static library is installed"
    local library
    library=$(installed libbspline.so.1.0.0)
    [ "$(readlink "$(installed libbspline.so.1)")" = libbspline.so.1.0.0 ] ||
      fail "libbspline.so.1 does not link to libbspline.so.1.0.0"
    [ "$(readlink "$(installed libbspline.so)")" = libbspline.so.1 ] ||
      fail "libbspline.so does not link to libbspline.so.1"
    readelf -d "$library" | grep -q 'SONAME.*\[libbspline\.so\.1\]' || fail "the soname is not libbspline.so.1"
    check_exports "$library"
  fi
  installed bsplineConfig.cmake >/dev/null
  installed bsplineConfigVersion.cmake >/dev/null
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
  [ "$(pkg_config_in "$PREFIX" --modversion)" = "$version" ] ||
    fail "bspline.pc does not carry the project's version $version"
  grep -q '^MIT License' "$(installed LICENSE)" || fail "the installed LICENSE is not the MIT License"
}

# The shared library exports the symbols of the three public classes and the
# type information the C++ runtime needs to catch a GenericException*; any
# other symbol is a leak of the library's insides.
check_exports() {
  local exported others
  exported=$(nm -D --defined-only -C "$1" | cut -d' ' -f3-)
  printf '%s\n' "$exported" | grep -q '^CubicBspline::EvaluatePoint(float, float\*) const$' ||
    fail "the shared library does not export CubicBspline: $exported"
  printf '%s\n' "$exported" | grep -q '^typeinfo for GenericException\*$' ||
    fail "the shared library does not export the type of its errors: $exported"
  others=$(printf '%s\n' "$exported" |
    grep -Ev '^((CubicBspline|GenericException|SegmentIndex)::|(typeinfo|typeinfo name) for GenericException\*?$)') || true
  [ -z "$others" ] || fail "the shared library exports more than the public classes: $others"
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
  check_man_page
  check_metainfo
}

check_man_page() {
  local page="$PREFIX/share/man/man1/bspline-editor.1" complaints
  [ -f "$page" ] || fail "no man page installed"
  complaints=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$complaints" ] || fail "groff on the man page: $complaints"
  grep -q '^bspline-editor \\- ' "$page" || fail "the man page does not name bspline-editor"
  local version date
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
  date=$(sed -n 's/^set(BSPLINE_RELEASE_DATE \(.*\))$/\1/p' "$ROOT/CMakeLists.txt")
  [ "$(head -n 1 "$page")" = ".TH BSPLINE-EDITOR 1 \"$date\" \"bspline $version\" \"User Commands\"" ] ||
    fail "the man page's title line is $(head -n 1 "$page"), without the date $date or version $version"
  # SEE ALSO names the README where the configured prefix puts it.
  local readme prefix
  readme=$(readme_of_man_page <"$page")
  prefix=$(cache_value "$BUILD" CMAKE_INSTALL_PREFIX)
  [[ $readme == "$prefix"/* ]] && cmp -s "$PREFIX/${readme#"$prefix"/}" "$ROOT/README.md" ||
    fail "the man page names the README as [$readme]; installed to $prefix, it would not be there"
}

# The metainfo must pass appstreamcli and point at the installed desktop
# entry and program.
check_metainfo() {
  local metainfo report
  metainfo=$(installed '*.metainfo.xml')
  report=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) ||
    fail "appstreamcli validate: $report"
  python3 - "$metainfo" "$PREFIX" <<'PYTHON' || fail "the metainfo does not match what is installed"
import os, sys, xml.etree.ElementTree as tree
metainfo, prefix = sys.argv[1:]
root = tree.parse(metainfo).getroot()
faults = []
if os.path.basename(metainfo) != root.findtext("id") + ".metainfo.xml":
    faults.append(f"the file name does not carry the id {root.findtext('id')}")
launchable = root.findtext("launchable[@type='desktop-id']")
if not os.path.isfile(os.path.join(prefix, "share/applications", launchable or "-")):
    faults.append(f"the launchable {launchable} is not an installed desktop entry")
binary = root.findtext("provides/binary")
if not os.access(os.path.join(prefix, "bin", binary or "-"), os.X_OK):
    faults.append(f"the binary {binary} is not installed")
for field in ("metadata_license", "project_license"):
    if root.findtext(field) != "MIT":
        faults.append(f"{field} is {root.findtext(field)}, not MIT")
if faults:
    sys.exit("\n".join(faults))
PYTHON
}

# The installed editor's window must carry the class the entry names, so
# that docks and window managers match the two. Started from the prefix, it
# also shows that the editor finds its libraries there.
check_window_class() {
  local class
  class=$(with_x_server 1024x768x24 sh -c '
    "$1" & editor=$!
    window=$(timeout 60 xdotool search --sync --name "^B-spline\$" | head -n 1)
    xprop -id "$window" WM_CLASS
    kill "$editor"' sh "$PREFIX/bin/bspline-editor" 2>&1)
  case "$class" in
    "WM_CLASS(STRING) = \"$(desktop_key StartupWMClass)\","*) ;;
    *) fail "the editor's window class is [$class], the entry's StartupWMClass=$(desktop_key StartupWMClass)" ;;
  esac
}

# The files a component installs from BUILD, relative to the prefix (none
# for a component the build does not have).
component_files() {
  local dir="$WORK/$KIND-component-$1"
  mkdir -p "$dir"
  run "$WORK/$KIND-install-$1.log" cmake --install "$BUILD" --prefix "$dir" --component "$1"
  (cd "$dir" && find . -type f -o -type l | sort)
}

# Runtime, Development and Library together install everything, with
# Python where the build has the Python module, and share nothing but the
# license, which goes with each.
check_components() {
  local all runtime development library python license=./share/doc/bspline/LICENSE
  all=$(cd "$PREFIX" && find . -type f -o -type l | sort)
  runtime=$(component_files Runtime)
  development=$(component_files Development)
  library=$(component_files Library)
  python=$(component_files Python)
  local union
  union=$(printf '%s\n%s\n%s\n%s\n' "$runtime" "$development" "$library" "$python" | grep . | sort -u)
  [ "$union" = "$all" ] ||
    fail "Runtime, Development, Library and Python do not make up the whole install: $(diff <(printf '%s\n' "$union") <(printf '%s\n' "$all"))"
  [ "$(comm -12 <(printf '%s\n' "$runtime") <(printf '%s\n' "$development"))" = "$license" ] ||
    fail "Runtime and Development share more than the license"
  [ "$(printf '%s\n%s\n' "$runtime" "$development" | sort | comm -12 - <(printf '%s\n' "$library"))" = "$license" ] ||
    fail "Library shares more than the license with Runtime and Development"
  if [ "$(cache_value "$BUILD" BSPLINE_PYTHON)" = ON ]; then
    [ "$(printf '%s\n%s\n%s\n' "$runtime" "$development" "$library" | sort -u | comm -12 - <(printf '%s\n' "$python"))" = "$license" ] ||
      fail "Python shares more than the license with the other components"
    printf '%s\n' "$python" | grep -q '^\./lib/python3/dist-packages/bspline\.cpython-.*\.so$' ||
      fail "the module bspline is not in Python: $python"
  fi
  printf '%s\n' "$runtime" | grep -q '^\./bin/bspline-editor$' || fail "the editor is not in Runtime"
  printf '%s\n' "$runtime" | grep -q '\.metainfo\.xml$' || fail "the metainfo is not in Runtime"
  printf '%s\n' "$development" | grep -q '^\./include/bspline/cubic_bspline\.h$' ||
    fail "the headers are not in Development"
  if [ "$KIND" = shared ]; then
    printf '%s\n' "$library" | grep -q '/libbspline\.so\.1$' || fail "libbspline.so.1 is not in Library"
    printf '%s\n' "$development" | grep -q '/libbspline\.so$' || fail "libbspline.so is not in Development"
  fi
  echo "  components: Runtime $(printf '%s\n' "$runtime" | wc -l) files, Development $(printf '%s\n' "$development" | wc -l) files, Library $(printf '%s\n' "$library" | wc -l) files, Python $(printf '%s\n' "$python" | grep -c .) files"
}

# Installed to /usr (staged with DESTDIR), bspline.pc gives paths that
# pkg-config recognises as the system's and leaves out.
check_pc_for_usr() {
  local stage="$WORK/$KIND-stage" flags expected="-lbspline"
  [ "$KIND" = shared ] && expected="-DBSPLINE_SHARED -lbspline"
  DESTDIR="$stage" run "$WORK/$KIND-stage.log" cmake --install "$BUILD" --prefix /usr --component Development
  flags=$(pkg_config_in "$stage/usr" --cflags --libs)
  [ "$(echo $flags)" = "$expected" ] ||
    fail "bspline.pc installed to /usr gives [$flags], expected [$expected]: $(cat "$(PREFIX=$stage installed bspline.pc)")"
}

build_installed_consumer() {
  rm -rf "$WORK/examples"
  cp -r "$ROOT/examples" "$WORK/examples"
  run "$WORK/$KIND-installed.log" cmake -S "$WORK/examples" -B "$WORK/$KIND-installed" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wshadow -Werror"
  run "$WORK/$KIND-installed.log" cmake --build "$WORK/$KIND-installed" -j "$JOBS"
  for example in "${EXAMPLES[@]}"; do
    "$WORK/$KIND-installed/$example" >"$WORK/$KIND-installed.$example.out"
  done
}

build_subproject_consumer() {
  local dir="$WORK/subproject"
  run "$WORK/subproject.log" cmake -S "$HERE/consumers/subproject" -B "$dir" -DBSPLINE_SOURCE_DIR="$ROOT" \
    -DCMAKE_CXX_FLAGS="-Wshadow -Werror"
  run "$WORK/subproject.log" cmake --build "$dir" -j "$JOBS"
  for option in BSPLINE_EDITOR BSPLINE_TESTS BSPLINE_BENCH BSPLINE_INSTALL; do
    grep -qx "$option:BOOL=OFF" "$dir/CMakeCache.txt" || fail "$option is not OFF in a subproject"
  done
  ctest --test-dir "$dir" -N | grep -qx "Total Tests: 0" || fail "the subproject added tests to the consumer's ctest"
  [ -z "$(find "$dir" -name bspline-editor -type f)" ] || fail "the subproject built the editor"
  "$dir/spline" >"$WORK/$KIND-subproject.evaluate_and_refine.out"
  "$dir/quick_start" >"$WORK/$KIND-subproject.quick_start.out"
}

build_pkg_config_consumer() {
  local flags
  flags=$(pkg_config_in "$PREFIX" --cflags --libs)
  for example in "${EXAMPLES[@]}"; do
    # shellcheck disable=SC2086  # the flags are words
    run "$WORK/$KIND-pkg-config.log" "${CXX:-c++}" -std=c++17 -Wall -Wextra -Wshadow -Werror \
      "$WORK/examples/$example.cpp" $flags -o "$WORK/$KIND-pkg-config-$example"
    LD_LIBRARY_PATH="$(dirname "$(installed bspline.pc)")/.." \
      "$WORK/$KIND-pkg-config-$example" >"$WORK/$KIND-pkg-config.$example.out"
  done
}

build_shared_library_consumer() {
  local dir="$WORK/$KIND-shared-library"
  run "$dir.log" cmake -S "$HERE/consumers/shared_library" -B "$dir" -DCMAKE_PREFIX_PATH="$PREFIX"
  run "$dir.log" cmake --build "$dir" -j "$JOBS"
  run "$dir.log" "$dir/use_curve_tools"
}

# The static library must be position-independent of its own accord, not
# only where the compiler makes position-independent executables by default
# (as Debian's does): built with -fno-pie, it must still go into a
# consumer's shared library.
check_position_independence() {
  KIND=static-no-pie
  PREFIX="$WORK/no-pie-prefix"
  configure_preset static-no-pie || fail "configuring the preset static-no-pie"
  run "$WORK/no-pie.log" build_preset static-no-pie
  run "$WORK/no-pie.log" cmake --install "$(preset_dir static-no-pie)" --prefix "$PREFIX"
  build_shared_library_consumer
  echo "static library built with -fno-pie: a consumer's own shared library links it"
}

# A Debug build inlines nothing, so every template of the standard library
# that the library uses is emitted in it: without the hidden visibility of
# inline functions they would all be exported. The export check must pass
# there too (preset `shared-debug`, the library alone).
check_debug_exports() {
  KIND=shared-debug
  configure_preset shared-debug || fail "configuring the preset shared-debug"
  run "$WORK/shared-debug-build.log" build_preset shared-debug
  check_exports "$(preset_dir shared-debug)/spline/libbspline.so.$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)"
  echo "shared library built Debug: exports the public classes alone"
}

# The CMake package takes a request for its own major version, no later
# minor version than its own, and refuses any other major version: under
# semantic versioning a new major version breaks what the old one offered.
check_version_requests() {
  local version major minor request expected found answers=()
  version=$(cache_value "$BUILD" CMAKE_PROJECT_VERSION)
  major=${version%%.*} minor=${version#*.}
  minor=${minor%%.*}
  for request in "$major:found" "$major.$minor:found" "$version:found" "$((major - 1)).9:refused" \
    "$((major + 1)):refused" "$((major + 1)).0:refused" "$major.$((minor + 1)):refused"; do
    expected=${request#*:} request=${request%:*}
    found=refused
    cmake -S "$HERE/consumers/version_request" -B "$WORK/version-request-$request" \
      -DCMAKE_PREFIX_PATH="$PREFIX" -DBSPLINE_REQUEST="$request" \
      >"$WORK/version-request-$request.log" 2>&1 && found=found
    [ "$found" = "$expected" ] ||
      fail "find_package(bspline $request) against $version: $found, not $expected (log: $WORK/version-request-$request.log)"
    answers+=("$request $found")
  done
  echo "  find_package(bspline VERSION) against $version: $(IFS=,; echo "${answers[*]}" | sed 's/,/, /g')"
}

# check_outputs WAY...: every way's output is right, and the same.
check_outputs() {
  for way in "$@"; do
    python3 "$HERE/consumers/check_example_output.py" "$WORK/$KIND-$way.evaluate_and_refine.out" ||
      fail "evaluate_and_refine built by $way printed wrong values"
    python3 "$HERE/consumers/check_quick_start_output.py" "$WORK/$KIND-$way.quick_start.out" ||
      fail "quick_start built by $way printed wrong values"
    for example in "${EXAMPLES[@]}"; do
      cmp -s "$WORK/$KIND-installed.$example.out" "$WORK/$KIND-$way.$example.out" ||
        fail "$example built by $way printed other values than the installed one"
    done
  done
}

# check_build static|shared BUILD_DIR: the whole round for one build.
check_build() {
  KIND=$1
  BUILD=$2
  PREFIX="$WORK/$KIND-prefix"
  echo "$KIND library (build $BUILD):"
  run "$WORK/$KIND-install.log" cmake --install "$BUILD" --prefix "$PREFIX"
  check_library_files
  check_desktop_files
  check_window_class
  echo "  installed: headers, the $KIND library, CMake package, bspline.pc, LICENSE, desktop entry, icon, man page, metainfo"
  check_components
  check_pc_for_usr
  echo "  bspline.pc: $(pkg_config_in "$PREFIX" --cflags --libs); installed to /usr: $(pkg_config_in "$WORK/$KIND-stage/usr" --cflags --libs)"

  local ways=(installed pkg-config)
  build_installed_consumer
  build_pkg_config_consumer
  if [ "$KIND" = static ]; then
    build_subproject_consumer
    ways+=(subproject)
    check_version_requests
  fi
  check_outputs "${ways[@]}"
  # The README quotes quick_start.cpp and what it prints.
  python3 "$ROOT/tests/readme/check_readme_example.py" "$ROOT/README.md" \
    "$ROOT/examples/quick_start.cpp" "$WORK/$KIND-installed.quick_start.out" ||
    fail "the README does not show examples/quick_start.cpp and its output as they are (tests/readme/check_readme_example.py)"
  build_shared_library_consumer
  echo "  the examples built ${#ways[@]} ways (${ways[*]}) give the expected curve, and a consumer's own shared library links the $KIND one:"
  sed 's/^/    /' "$WORK/$KIND-installed.quick_start.out"
}

check_build static "$BUILD"
check_position_independence

# The shared build (preset `shared`): the library and the editor only, and
# -Wshadow -Werror, so that no part of them shadows a name (a parent project
# may build them so).
KIND=shared
configure_preset shared || fail "configuring the preset shared"
run "$WORK/shared-build.log" build_preset shared
check_build shared "$(preset_dir shared)"
check_debug_exports
rm -rf "$WORK"
