#!/usr/bin/env bash
# Builds the spline fuzz targets with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (the preset `fuzz`, in build-sh/fuzz, or in
# FUZZ_BUILD_DIR), then fuzzes the model for a bounded time.
#
#   tests/stages/fuzz.sh [SECONDS] [more libFuzzer flags...]
#
# SECONDS (default 60) is the whole run: the fast target spline_fuzzer (point
# budget 1024) gets half of it, spline_limit_fuzzer (no budget: polygons up
# to and past the 65535-point limit) a quarter and geometry_fuzzer (the
# curve's geometry: interpolation, arc length, bounds, Bezier segments, the
# nearest point) the last quarter, at least a second each
# (-max_total_time=0 would mean no limit). FUZZ_ONLY=spline_fuzzer,
# spline_limit_fuzzer or geometry_fuzzer gives the whole time to one target.
#
# Each target starts from the committed corpora, read only:
# tests/fuzz/long_run_corpus/ (what a long run of spline_fuzzer reached,
# minimised with -merge=1; the fast target only, see below) and the seeds in
# tests/fuzz/corpus/ (from make_seeds.py), or for geometry_fuzzer those in
# tests/fuzz/geometry_corpus/ (from make_geometry_seeds.py). What a run
# discovers is kept in build-sh/fuzz/corpus/ (fast), build-sh/fuzz/limit_corpus/
# or build-sh/fuzz/geometry_corpus/, so later runs go on from there. Any
# finding (a failed check, a sanitizer report, a leak, a hang) stops the run
# with a non-zero status and leaves the input that caused it in
# build-sh/fuzz/artifacts/, named after the target; replay it with that target:
#   SPLINE_FUZZ_TRACE=1 build-sh/fuzz/<target> build-sh/fuzz/artifacts/<file>
#
# To renew tests/fuzz/long_run_corpus/ after a long run
# (FUZZ_ONLY=spline_fuzzer tests/stages/fuzz.sh 3600): start a new
# directory with copies of the seeds, so that the merge keeps only inputs that
# add to them, merge, drop the copies, and commit the result in place of the
# old directory. -set_cover_merge=1 is -merge=1 choosing a smaller set with
# the same features (on the first long run: 185 files instead of 478):
#   mkdir build-sh/fuzz/merged && cp tests/fuzz/corpus/* build-sh/fuzz/merged/
#   build-sh/fuzz/spline_fuzzer -set_cover_merge=1 -max_len=2048 build-sh/fuzz/merged \
#     tests/fuzz/long_run_corpus build-sh/fuzz/corpus
#   for seed in tests/fuzz/corpus/*; do rm "build-sh/fuzz/merged/${seed##*/}"; done
set -euo pipefail
source "$(dirname "$0")/common.sh"
SOURCES=$ROOT/tests/fuzz
OUT=${FUZZ_BUILD_DIR:-$(preset_dir fuzz)}
SECONDS_TO_RUN=${1:-60}
shift || true

# The preset `fuzz` (CMakePresets.json, tests/fuzz/CMakeLists.txt): clang with
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
configure_preset fuzz -B "$OUT"
cmake --build "$OUT"
mkdir -p "$OUT/corpus" "$OUT/limit_corpus" "$OUT/geometry_corpus" "$OUT/artifacts"

# fuzz TARGET SECONDS WORKING_CORPUS [COMMITTED_CORPUS...]
# -timeout: one input may legitimately subdivide to 65535 points a few times,
# which takes well under a second; anything near 20 s is a hang.
fuzz() {
  local target=$1 seconds=$2
  shift 2
  echo "== $target for $seconds s"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    "$OUT/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len=2048 -print_final_stats=1 -artifact_prefix="$OUT/artifacts/$target-" \
    "${EXTRA_FLAGS[@]}" "$@"
}
EXTRA_FLAGS=("$@")
# The long-run corpus is the fast target's: without the budget many of its
# inputs build polygons of tens of thousands of points, and replaying them
# all would take the limit target's whole share.
run_fast() {
  local committed=("$SOURCES/corpus")
  [ -d "$SOURCES/long_run_corpus" ] && committed=("$SOURCES/long_run_corpus" "${committed[@]}")
  fuzz spline_fuzzer "$1" "$OUT/corpus" "${committed[@]}"
}
run_limit() { fuzz spline_limit_fuzzer "$1" "$OUT/limit_corpus" "$SOURCES/corpus"; }
run_geometry() { fuzz geometry_fuzzer "$1" "$OUT/geometry_corpus" "$SOURCES/geometry_corpus"; }

case "${FUZZ_ONLY:-}" in
  spline_fuzzer) run_fast "$SECONDS_TO_RUN" ;;
  spline_limit_fuzzer) run_limit "$SECONDS_TO_RUN" ;;
  geometry_fuzzer) run_geometry "$SECONDS_TO_RUN" ;;
  "")
    quarter=$((SECONDS_TO_RUN / 4 > 1 ? SECONDS_TO_RUN / 4 : 1))
    fast_seconds=$((SECONDS_TO_RUN - 2 * quarter > 1 ? SECONDS_TO_RUN - 2 * quarter : 1))
    run_fast "$fast_seconds"
    run_limit "$quarter"
    run_geometry "$quarter"
    ;;
  *)
    echo "FUZZ_ONLY must be spline_fuzzer, spline_limit_fuzzer or geometry_fuzzer" >&2
    exit 2
    ;;
esac
