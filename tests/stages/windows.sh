#!/usr/bin/env bash
# The Windows stage of the test command: the project cross-built for 64-bit
# Windows with MinGW-w64 and run under wine on Xvfb, as a Windows user would
# build and start it; and the library cross-built for 32-bit Windows.
#
#   BSPLINE_FLTK14_ARCHIVE=/path/to/fltk-1.4.5-source.tar.gz tests/stages/windows.sh
#
# 1. FLTK 1.4 for Windows (its default, GDI+ drawing) from that archive, and
#    GoogleTest from Debian's /usr/src/googletest, each built once into the
#    cache outside the clone (tests/stages/build_fltk.sh, build_gtest.sh).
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
# 6. The library as a DLL (preset windows-x86_64-shared): golden_dump.exe
#    linked against it in its tree, and the examples built against its
#    install with find_package, as a Windows user's project would, run under
#    wine; the DLL exports the public classes alone.
# 7. The library and golden_dump for 32-bit Windows, built only: running them
#    needs 32-bit wine (about 170 MB of i386 packages).
#
# Each tree is a preset of CMakePresets.json (windows-x86_64,
# windows-x86_64-bare-fltk, windows-x86_64-shared, windows-i686), in
# build-sh/<preset>; those that need FLTK and GoogleTest for Windows find
# their prefixes in BSPLINE_FLTK_PREFIX and BSPLINE_GTEST_PREFIX.
#
# Without the variable, or when it names no file, the stage is skipped and
# the reason printed; that is not a failure. Needs g++-mingw-w64-x86-64-posix,
# g++-mingw-w64-i686-posix, wine and wine64 (build.sh installs them). The
# wine prefix is kept in the cache too.
set -euo pipefail
source "$(dirname "$0")/common.sh"
HERE=$ROOT/tests/stages
OBJDUMP=x86_64-w64-mingw32-objdump

step "Windows (MinGW-w64 cross builds, run under wine)"
fltk14_archive_or_skip "the Windows builds and their tests under wine"
for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix "$OBJDUMP" wine wineserver wineboot; do
  if ! command -v "$tool" >/dev/null; then
    echo "the Windows stage needs $tool: install g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix" \
      "wine wine64 (./build.sh test does), or unset BSPLINE_FLTK14_ARCHIVE to skip it"
    exit 1
  fi
done
started=$(date +%s)
TOOLCHAIN=$ROOT/cmake/toolchains/mingw-x86_64.cmake
BUILD=$(preset_dir windows-x86_64)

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
  start_x_server 1800x1400x24
  WINEPREFIX="$BSPLINE_CACHE/wine/x86_64-$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n' '_')"
  export WINEPREFIX
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEPATH
  build_once "$WINEPREFIX" "the wine prefix" make_wine_prefix
  wineserver --persistent
  on_exit "wineserver --kill 2>/dev/null"
  # wine's services (explorer, winedevice, ...) start with the first program
  # and inherit its output: started here, they hold no pipe of CTest's open,
  # which CTest would wait on for as long as the wineserver runs.
  wineboot </dev/null >/dev/null 2>&1
}
make_wine_prefix() { WINEARCH=win64 wineboot --init && wineserver --wait; }

# dll_exports DLL: the names a DLL exports, demangled, one a line.
dll_exports() {
  "$OBJDUMP" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' |
    x86_64-w64-mingw32-c++filt
}

step "Windows: FLTK 1.4 and GoogleTest for MinGW-w64 x86-64"
BSPLINE_FLTK_PREFIX=$("$HERE/build_fltk.sh" "$ARCHIVE" windows)
BSPLINE_GTEST_PREFIX=$("$HERE/build_gtest.sh" "$TOOLCHAIN")
export BSPLINE_FLTK_PREFIX BSPLINE_GTEST_PREFIX
echo "FLTK in $BSPLINE_FLTK_PREFIX, GoogleTest in $BSPLINE_GTEST_PREFIX"

step "Windows: the project for x86-64 (default options, benchmarks off)"
configure_preset windows-x86_64
grep -E "^-- FLTK " "$BUILD/configure.log"
if ! grep -q "^FLTK_DIR:PATH=$BSPLINE_FLTK_PREFIX/" "$BUILD/CMakeCache.txt"; then
  echo "the configure in $BUILD did not take FLTK from $BSPLINE_FLTK_PREFIX"
  exit 1
fi
build_preset windows-x86_64
E2E_PYTHON=$(cache_value "$BUILD" E2E_PYTHON)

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
test_preset windows-x86_64
(cd "$BUILD" && BSPLINE_LAUNCHER=wine "$E2E_PYTHON" "$ROOT/tests/hostile/hostile_session.py" \
  editor/bspline-editor.exe --events 300)

step "Windows: the editor with FLTK found as a bare library"
bare=$(preset_dir windows-x86_64-bare-fltk)
configure_preset windows-x86_64-bare-fltk
grep -E "^-- FLTK " "$bare/configure.log"
grep -q "drawing through gdiplus" "$bare/configure.log" ||
  { echo "FLTK found as a library is not reported as drawing through GDI+"; exit 1; }
build_preset windows-x86_64-bare-fltk

step "Windows: the installed editor, started from its bin/"
scratch=$(mktemp -d)
cmake --install "$BUILD" --prefix "$scratch" >/dev/null
ls "$scratch/bin"
"$PYTHON" "$HERE/check_windows_program.py" "$OBJDUMP" "$scratch/bin/bspline-editor.exe" \
  --gui --icon "$ROOT/editor/desktop/bspline-editor.ico"
"$PYTHON" "$HERE/check_windows_program.py" "$OBJDUMP" "$bare/editor/bspline-editor.exe" --gui
(cd "$scratch/bin" && BSPLINE_LAUNCHER=wine "$E2E_PYTHON" "$ROOT/tests/e2e/editor_e2e_test.py" \
  bspline-editor.exe WindowTest)
rm -rf "$scratch"

step "Windows: the library as a DLL, and programs linked against it"
shared=$(preset_dir windows-x86_64-shared)
configure_preset windows-x86_64-shared
build_preset windows-x86_64-shared
# golden_dump.exe beside libbspline.dll (bin/): the golden file through the DLL.
test_preset windows-x86_64-shared
# The DLL exports the three public classes and nothing else: their members,
# private ones included, as a class marked dllexport exports them.
exports=$(dll_exports "$shared/bin/libbspline.dll")
others=$(grep -Ev '^(CubicBspline|GenericException|SegmentIndex)::' <<<"$exports") || true
if [ -n "$others" ] || ! grep -q '^CubicBspline::EvaluatePoint' <<<"$exports"; then
  echo "libbspline.dll does not export the public classes alone:"
  echo "$exports"
  exit 1
fi
# The examples, built against the installed DLL through its CMake package,
# as a Windows user's own project is; each program beside the DLL, with the
# MinGW runtime linked in, as the project links its own programs.
consumer=$(mktemp -d)
cmake --install "$shared" --prefix "$consumer/prefix" >/dev/null
quietly "$consumer/examples.log" cmake -S "$ROOT/examples" -B "$consumer/build" --toolchain "$TOOLCHAIN" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$consumer/prefix" \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$consumer/prefix/bin" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
  -DCMAKE_EXE_LINKER_FLAGS=-static
quietly "$consumer/examples.log" cmake --build "$consumer/build"
for example in quick_start evaluate_and_refine; do
  (cd "$consumer/prefix/bin" && wine "$example.exe") >"$consumer/$example.out"
done
"$PYTHON" "$HERE/consumers/check_quick_start_output.py" "$consumer/quick_start.out"
"$PYTHON" "$HERE/consumers/check_example_output.py" "$consumer/evaluate_and_refine.out"
echo "golden_dump.exe and the installed examples run against libbspline.dll under wine:"
sed 's/^/  /' "$consumer/quick_start.out"
rm -rf "$consumer"

step "Windows: the library and golden_dump for 32-bit x86 (built only)"
build32=$(preset_dir windows-i686)
configure_preset windows-i686
grep -q "^BSPLINE_FLOAT_ROUNDS_WITH_SSE_MATH:INTERNAL=1" "$build32/CMakeCache.txt" ||
  { echo "the i686 build did not choose SSE math"; exit 1; }
build_preset windows-i686
"$PYTHON" "$HERE/check_windows_program.py" i686-w64-mingw32-objdump "$build32/tests/golden/golden_dump.exe"
echo "built with SSE math (chosen from the compiler's FLT_EVAL_METHOD; its toolchain file names no processor)"

echo "the Windows stage took $(($(date +%s) - started)) s"
