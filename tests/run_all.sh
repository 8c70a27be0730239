#!/usr/bin/env bash
# Builds and runs every test: a plain build, the install and the library's
# consumers (tests/stages/consumers/), the unit tests, the Python module's
# tests and a short session of the editor again under valgrind memcheck, every test (the editor's gui tests
# included) in a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# cross builds of the library for aarch64 and 32-bit x86 checked against the
# golden file under qemu-user, the release packages installed and checked
# (tests/stages/package.sh), and a bounded fuzzing run of the spline model
# (FUZZ_SECONDS, default 60). Called by `./build.sh test` once the packages
# are installed. Everything is built in build-sh/, apart from any build
# folder of your own.
# First comes the lint stage: formatter and linters (tests/stages/lint.sh).
# Each build tree is a preset of CMakePresets.json, in build-sh/<preset>; the
# stages that are not a CTest run have their script in tests/stages/.
set -euo pipefail
source "$(dirname "$0")/stages/common.sh"
STAGES="$ROOT/tests/stages"

step "lint: clang-format, clang-tidy, shellcheck, pyflakes, whitespace"
"$STAGES/lint.sh"
step "lint self-test: each step rejects a finding planted for it"
"$STAGES/lint_self_test.sh"

step "plain build"
configure_preset plain
build_preset plain
step "tests (plain build)"
test_preset plain

step "install and consumers of the library"
"$STAGES/consumers.sh" "$(preset_dir plain)"

# Against FLTK 1.4 as well, when BSPLINE_FLTK14_ARCHIVE names its sources.
"$STAGES/toolkits.sh"
# Cross-built for Windows with MinGW-w64 and run under wine, from the same archive.
"$STAGES/windows.sh"
# The release as people install it: Debian packages, RPMs, the Windows
# installer and zips, linted, installed and tested, and made twice, bit for bit.
"$STAGES/package.sh"

step "unit tests under valgrind memcheck"
# The tests throw GenericException pointers and delete them in their
# handlers, so any exception object left behind is a definite leak here.
valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,possible \
  --errors-for-leak-kinds=definite,possible \
  "$(preset_dir plain)/tests/unit/unit_tests" --gtest_brief=1

step "the Python module's tests under valgrind memcheck"
# Leaks of what the module and the library allocate with operator new are
# errors; tests/python/valgrind.supp leaves out what the interpreter, numpy
# and scipy keep at exit. PYTHONMALLOC=malloc lets valgrind see each block.
(cd "$ROOT/tests/python" && env PYTHONPATH="$(preset_dir plain)/python" PYTHONMALLOC=malloc \
  PYTHONDONTWRITEBYTECODE=1 BSPLINE_TEST_VALGRIND=1 MPLBACKEND=Agg \
  valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --suppressions="$ROOT/tests/python/valgrind.supp" \
  "$(cache_value "$(preset_dir plain)" Python3_EXECUTABLE)" -m pytest -q -p no:cacheprovider .)

step "the editor under valgrind memcheck (a short hostile session)"
(cd "$(preset_dir plain)" && "$(cache_value . E2E_PYTHON)" "$ROOT/tests/hostile/hostile_session.py" \
  editor/bspline-editor --valgrind --events 300)

step "sanitizer build"
configure_preset sanitize
build_preset sanitize
step "tests (ASan + UBSan), the editor's gui tests included"
test_preset sanitize

step "cross builds (aarch64, i686) against the golden file, under qemu-user"
"$STAGES/cross.sh"

step "fuzzing the spline model for ${FUZZ_SECONDS:=60} s"
FUZZ_LOG="$(preset_dir fuzz)/last_run.log"
if ! quietly "$FUZZ_LOG" "$STAGES/fuzz.sh" "$FUZZ_SECONDS"; then
  echo "the fuzzing stage failed; a finding leaves its input in $(preset_dir fuzz)/artifacts/"
  exit 1
fi
grep -E '^(== |Done|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' "$FUZZ_LOG"

step "all tests passed"
