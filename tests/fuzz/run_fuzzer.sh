#!/usr/bin/env bash
# Builds the spline fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, then fuzzes the model for a bounded time.
#
#   tests/fuzz/run_fuzzer.sh [SECONDS] [more libFuzzer flags...]
#
# SECONDS defaults to 60. The run starts from the committed seeds in
# tests/fuzz/corpus/ (read only) and keeps what it discovers in
# build-sh/fuzz/corpus/, so later runs go on from there. Any finding (a failed
# check, a sanitizer report, a leak, a hang) stops the run with a non-zero
# status and leaves the input that caused it in build-sh/fuzz/artifacts/;
# replay it with: build-sh/fuzz/spline_fuzzer build-sh/fuzz/artifacts/<file>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
OUT=${FUZZ_BUILD_DIR:-$ROOT/build-sh/fuzz}
SECONDS_TO_RUN=${1:-60}
shift || true

mkdir -p "$OUT/corpus" "$OUT/artifacts" "$OUT/obj"
COMMON=(-std=c++17 -O1 -g -Wall -Wextra -Werror -ffp-contract=off -fno-omit-frame-pointer
  -fsanitize=address,undefined,float-divide-by-zero,implicit-integer-truncation
  -fno-sanitize-recover=all -I "$ROOT/spline/include" -I "$ROOT/spline")
# Only the library is instrumented for coverage, so the fuzzer steers by the
# paths taken through the model; the checking code beside it would mostly add
# noise and cost (its comparison hooks took a third of the run time).
objects=()
for source in "$ROOT"/spline/*.cpp; do
  object="$OUT/obj/spline_$(basename "$source" .cpp).o"
  clang++ "${COMMON[@]}" -fsanitize=fuzzer-no-link -c "$source" -o "$object"
  objects+=("$object")
done
for source in "$HERE/reference_polygon.cpp" "$HERE/spline_fuzzer.cpp"; do
  object="$OUT/obj/$(basename "$source" .cpp).o"
  clang++ "${COMMON[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
clang++ "${COMMON[@]}" -fsanitize=fuzzer "${objects[@]}" -o "$OUT/spline_fuzzer"

# -timeout: one input may legitimately subdivide to 65535 points a few times,
# which takes well under a second; anything near 20 s is a hang.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  "$OUT/spline_fuzzer" -max_total_time="$SECONDS_TO_RUN" -timeout=20 -rss_limit_mb=4096 \
  -max_len=2048 -print_final_stats=1 -artifact_prefix="$OUT/artifacts/" \
  "$@" "$OUT/corpus" "$HERE/corpus"
