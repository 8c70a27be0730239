#!/usr/bin/env bash
# Builds and runs every test: a plain build, the unit tests again under
# valgrind memcheck, a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzzing run of the spline model
# (FUZZ_SECONDS, default 60). Called by `./build.sh test` once the packages
# are installed.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

step() { printf '\n==== %s ====\n' "$*"; }

step "plain build"
cmake -S "$ROOT" -B "$ROOT/build/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build/plain" -j "$JOBS"
step "tests (plain build)"
ctest --test-dir "$ROOT/build/plain" --output-on-failure

step "unit tests under valgrind memcheck"
# The tests throw GenericException pointers and delete them in their
# handlers, so any exception object left behind is a definite leak here.
valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,possible \
  --errors-for-leak-kinds=definite,possible \
  "$ROOT/build/plain/tests/unit/unit_tests" --gtest_brief=1

step "sanitizer build"
cmake -S "$ROOT" -B "$ROOT/build/sanitize" -DCMAKE_BUILD_TYPE=Debug \
  -DBSPLINE_SANITIZE=ON -DBSPLINE_BENCH=OFF >/dev/null
cmake --build "$ROOT/build/sanitize" -j "$JOBS"
step "tests (ASan + UBSan)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$ROOT/build/sanitize" --output-on-failure -LE gui

step "fuzzing the spline model for ${FUZZ_SECONDS:=60} s"
mkdir -p "$ROOT/build/fuzz"
FUZZ_LOG="$ROOT/build/fuzz/last_run.log"
if ! "$ROOT/tests/fuzz/run_fuzzer.sh" "$FUZZ_SECONDS" >"$FUZZ_LOG" 2>&1; then
  tail -n 60 "$FUZZ_LOG"
  echo "the fuzzing stage failed (full log: $FUZZ_LOG); a finding leaves its input in $ROOT/build/fuzz/artifacts/"
  exit 1
fi
grep -E '^(== |Done|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' "$FUZZ_LOG"

step "all tests passed"
