#!/usr/bin/env bash
# The Windows stage of the test command: the project cross-built for 64-bit
# Windows with MinGW-w64 and run under wine on Xvfb, as a Windows user would
# build and start it; and the library cross-built for 32-bit Windows.
#
#   BSPLINE_FLTK14_ARCHIVE=/path/to/fltk-1.4.5-source.tar.gz tests/cross/run_windows.sh
#
# 1. FLTK 1.4 for Windows (its default, GDI+ drawing) from that archive, and
#    GoogleTest from Debian's /usr/src/googletest, each built once into the
#    cache outside the clone (tests/toolkits/build_fltk.sh, build_gtest.sh).
# 2. The whole project with its default options (benchmarks off: Google
#    Benchmark is not built for Windows) in build-sh/windows-x86_64.
# 3. Under wine, with one wineserver kept alive for the whole stage (a start
#    of golden_dump.exe then takes 0.3 s here instead of 0.8 s): the
#    golden file byte for byte (LF line ends), the unit and heap tests (each
#    program started once, not once per test), the gui tests (widget test,
#    end-to-end tests with the antialiased checks GDI+ needs, seam test)
#    through CTest, which starts them through the emulator, and a short
#    hostile session.
# 4. The editor linked against FLTK found as a bare library (no CMake
#    package), which must bring the Windows libraries itself.
# 5. `cmake --install`, the installed programs' imports (system DLLs only),
#    subsystem and icon, and the installed editor started from its bin/ with
#    no MinGW runtime anywhere on wine's path.
# 6. The library and golden_dump for 32-bit Windows, built only: running them
#    needs 32-bit wine (about 170 MB of i386 packages).
#
# Without the variable, or when it names no file, the stage is skipped and
# the reason printed; that is not a failure. Needs g++-mingw-w64-x86-64-posix,
# g++-mingw-w64-i686-posix, wine and wine64 (build.sh installs them). The
# wine prefix is kept in the cache too.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
PYTHON=/usr/bin/python3
OBJDUMP=x86_64-w64-mingw32-objdump

step() { printf '\n==== %s ====\n' "$*"; }

step "Windows (MinGW-w64 cross builds, run under wine)"
source "$ROOT/tests/toolkits/fltk14_archive.sh"
fltk14_archive_or_skip "the Windows builds and their tests under wine"
for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix "$OBJDUMP" wine wineserver wineboot; do
  if ! command -v "$tool" >/dev/null; then
    echo "the Windows stage needs $tool: install g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix" \
      "wine wine64 (./build.sh test does), or unset BSPLINE_FLTK14_ARCHIVE to skip it"
    exit 1
  fi
done
started=$(date +%s)
CACHE=${BSPLINE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/bspline}
TOOLCHAIN=$HERE/toolchain-mingw-x86_64.cmake
BUILD=$ROOT/build-sh/windows-x86_64

# configure TOOLCHAIN_FILE DIR [cmake options...]: a Release configure;
# shows the log on failure.
configure() {
  local toolchain=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  cmake -S "$ROOT" -B "$dir" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release "$@" \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
}

# A private wine prefix in the cache, made once; wine prints nothing and
# offers to install neither Mono nor Gecko. No WINEPATH: the programs must
# find what they need without it. One wineserver runs for the whole stage.
# The first program it serves starts wine's desktop process, which stays on
# the X display it found, and without one no later window would show: so the
# stage keeps an X server of its own as the default display (the gui tests
# still each use their own). Wine also takes the screen size from it and keeps
# windows within it, so it is as large as the largest test screen, the
# scaling test's 1800 x 1400.
start_wine() {
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1800x1400x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  stage_xvfb=$!
  trap 'wineserver --kill 2>/dev/null || true; kill $stage_xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  DISPLAY=":$(cat "$number_file")"
  export DISPLAY
  rm -f "$number_file"
  WINEPREFIX="$CACHE/wine/x86_64-$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n' '_')"
  export WINEPREFIX
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEPATH
  if [ ! -f "$WINEPREFIX/complete" ]; then
    echo "making the wine prefix $WINEPREFIX (once)"
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    WINEARCH=win64 wineboot --init >/dev/null 2>&1
    wineserver --wait
    touch "$WINEPREFIX/complete"
  fi
  wineserver --persistent
  # wine's services (explorer, winedevice, ...) start with the first program
  # and inherit its output: started here, they hold no pipe of CTest's open,
  # which CTest would wait on for as long as the wineserver runs.
  wineboot </dev/null >/dev/null 2>&1
}

step "Windows: FLTK 1.4 and GoogleTest for MinGW-w64 x86-64"
fltk=$("$ROOT/tests/toolkits/build_fltk.sh" "$ARCHIVE" windows)
gtest=$("$HERE/build_gtest.sh" "$TOOLCHAIN")
echo "FLTK in $fltk, GoogleTest in $gtest"

step "Windows: the project for x86-64 (default options, benchmarks off)"
configure "$TOOLCHAIN" "$BUILD" "-DCMAKE_PREFIX_PATH=$fltk;$gtest" -DBSPLINE_BENCH=OFF
grep -E "^-- FLTK " "$BUILD/configure.log"
if ! grep -q "^FLTK_DIR:PATH=$fltk/" "$BUILD/CMakeCache.txt"; then
  echo "the configure in $BUILD did not take FLTK from $fltk"
  exit 1
fi
cmake --build "$BUILD" -j "$JOBS"

start_wine
step "Windows: golden file, unit and heap tests under wine"
golden_output=$BUILD/tests/golden/golden_output.txt
wine "$BUILD/tests/golden/golden_dump.exe" >"$golden_output"
if ! cmp "$golden_output" "$ROOT/tests/golden/golden_results.txt"; then
  echo "golden_dump.exe under wine does not write the golden file byte for byte:"
  wine "$BUILD/tests/golden/golden_dump.exe" --check "$ROOT/tests/golden/golden_results.txt" || true
  exit 1
fi
echo "golden_dump.exe writes the golden file byte for byte"
wine "$BUILD/tests/unit/unit_tests.exe" --gtest_brief=1
wine "$BUILD/tests/memory/memory_tests.exe" --gtest_brief=1

step "Windows: gui tests under wine (GDI+ drawing)"
ctest --test-dir "$BUILD" -L gui -E '^hostile_session$' --output-on-failure
(cd "$BUILD" && BSPLINE_LAUNCHER=wine PYTHONPATH="$ROOT/tests" "$PYTHON" "$ROOT/tests/hostile/hostile_session.py" \
  editor/bspline-editor.exe --events 300)

step "Windows: the editor with FLTK found as a bare library"
bare=$ROOT/build-sh/windows-x86_64-bare-fltk
configure "$TOOLCHAIN" "$bare" "-DCMAKE_PREFIX_PATH=$fltk" -DCMAKE_DISABLE_FIND_PACKAGE_FLTK=ON \
  -DBSPLINE_TESTS=OFF -DBSPLINE_GOLDEN=OFF -DBSPLINE_BENCH=OFF -DBSPLINE_INSTALL=OFF
grep -E "^-- FLTK " "$bare/configure.log"
grep -q "drawing through gdiplus" "$bare/configure.log" ||
  { echo "FLTK found as a library is not reported as drawing through GDI+"; exit 1; }
cmake --build "$bare" -j "$JOBS" --target bspline-editor

step "Windows: the installed editor, started from its bin/"
scratch=$(mktemp -d)
cmake --install "$BUILD" --prefix "$scratch" >/dev/null
ls "$scratch/bin"
"$PYTHON" "$HERE/check_windows_program.py" "$OBJDUMP" "$scratch/bin/bspline-editor.exe" \
  --gui --icon "$ROOT/editor/desktop/bspline-editor.ico"
"$PYTHON" "$HERE/check_windows_program.py" "$OBJDUMP" "$bare/editor/bspline-editor.exe" --gui
(cd "$scratch/bin" && BSPLINE_LAUNCHER=wine PYTHONPATH="$ROOT/tests" "$PYTHON" "$ROOT/tests/e2e/editor_e2e_test.py" \
  bspline-editor.exe WindowTest)
rm -rf "$scratch"

step "Windows: the library and golden_dump for 32-bit x86 (built only)"
build32=$ROOT/build-sh/windows-i686
configure "$HERE/toolchain-mingw-i686.cmake" "$build32" \
  -DBSPLINE_EDITOR=OFF -DBSPLINE_TESTS=OFF -DBSPLINE_BENCH=OFF -DBSPLINE_GOLDEN=ON
grep -q "^BSPLINE_FLOAT_ROUNDS_WITH_SSE_MATH:INTERNAL=1" "$build32/CMakeCache.txt" ||
  { echo "the i686 build did not choose SSE math"; exit 1; }
cmake --build "$build32" -j "$JOBS" --target golden_dump
"$PYTHON" "$HERE/check_windows_program.py" i686-w64-mingw32-objdump "$build32/tests/golden/golden_dump.exe"
echo "built with SSE math (chosen from the compiler's FLT_EVAL_METHOD; its toolchain file names no processor)"

echo "the Windows stage took $(($(date +%s) - started)) s"
