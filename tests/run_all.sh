#!/usr/bin/env bash
# Builds and runs every test: a plain build, then one with AddressSanitizer
# and UndefinedBehaviorSanitizer. Called by `./build.sh test` once the
# packages are installed.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

step() { printf '\n==== %s ====\n' "$*"; }

step "plain build"
cmake -S "$ROOT" -B "$ROOT/build/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build/plain" -j "$JOBS"
step "tests (plain build)"
ctest --test-dir "$ROOT/build/plain" --output-on-failure

step "sanitizer build"
cmake -S "$ROOT" -B "$ROOT/build/sanitize" -DCMAKE_BUILD_TYPE=Debug \
  -DBSPLINE_SANITIZE=ON -DBSPLINE_BENCH=OFF >/dev/null
cmake --build "$ROOT/build/sanitize" -j "$JOBS"
step "tests (ASan + UBSan)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$ROOT/build/sanitize" --output-on-failure -LE gui

step "all tests passed"
