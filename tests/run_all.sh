#!/usr/bin/env bash
# Builds and runs every test: a plain build, the install and the library's
# consumers (tests/consumers/), the unit tests and a short session of the
# editor again under valgrind memcheck, every test (the editor's gui tests
# included) in a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# cross builds of the library for aarch64 and 32-bit x86 checked against the
# golden file under qemu-user, and a bounded fuzzing run of the spline model
# (FUZZ_SECONDS, default 60). Called by `./build.sh test` once the packages
# are installed. Everything is built in build-sh/, apart from any build
# folder of your own.
# First comes the lint stage: formatter and linters (tests/lint/run_lint.sh).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
BUILD="$ROOT/build-sh"

step() { printf '\n==== %s ====\n' "$*"; }

step "lint: clang-format, clang-tidy, shellcheck, pyflakes, whitespace"
"$ROOT/tests/lint/run_lint.sh"

step "plain build"
cmake -S "$ROOT" -B "$BUILD/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD/plain" -j "$JOBS"
step "tests (plain build)"
ctest --test-dir "$BUILD/plain" --output-on-failure

step "install and consumers of the library"
"$ROOT/tests/consumers/run_consumers.sh" "$BUILD/plain"

# Against FLTK 1.4 as well, when BSPLINE_FLTK14_ARCHIVE names its sources.
"$ROOT/tests/toolkits/run_toolkits.sh"
# Cross-built for Windows with MinGW-w64 and run under wine, from the same archive.
"$ROOT/tests/cross/run_windows.sh"

step "unit tests under valgrind memcheck"
# The tests throw GenericException pointers and delete them in their
# handlers, so any exception object left behind is a definite leak here.
valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,possible \
  --errors-for-leak-kinds=definite,possible \
  "$BUILD/plain/tests/unit/unit_tests" --gtest_brief=1

step "the editor under valgrind memcheck (a short hostile session)"
(cd "$BUILD/plain" && PYTHONPATH="$ROOT/tests" /usr/bin/python3 "$ROOT/tests/hostile/hostile_session.py" \
  editor/bspline-editor --valgrind --events 300)

step "sanitizer build"
cmake -S "$ROOT" -B "$BUILD/sanitize" -DCMAKE_BUILD_TYPE=Debug \
  -DBSPLINE_SANITIZE=ON -DBSPLINE_BENCH=OFF >/dev/null
cmake --build "$BUILD/sanitize" -j "$JOBS"
step "tests (ASan + UBSan), the editor's gui tests included"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions="$ROOT/tests/sanitizer/lsan.supp":print_suppressions=0 \
  ctest --test-dir "$BUILD/sanitize" --output-on-failure

step "cross builds (aarch64, i686) against the golden file, under qemu-user"
"$ROOT/tests/cross/run_cross.sh"

step "fuzzing the spline model for ${FUZZ_SECONDS:=60} s"
mkdir -p "$BUILD/fuzz"
FUZZ_LOG="$BUILD/fuzz/last_run.log"
if ! "$ROOT/tests/fuzz/run_fuzzer.sh" "$FUZZ_SECONDS" >"$FUZZ_LOG" 2>&1; then
  tail -n 60 "$FUZZ_LOG"
  echo "the fuzzing stage failed (full log: $FUZZ_LOG); a finding leaves its input in $BUILD/fuzz/artifacts/"
  exit 1
fi
grep -E '^(== |Done|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' "$FUZZ_LOG"

step "all tests passed"
