#!/usr/bin/env bats
# The steps of each mode of build.sh, and what happens when one fails: a
# copy of it run against fakes of cmake, ctest, the programs it builds and
# the scripts it starts (helpers.bash, fake_command).

load helpers

@test "each mode prints one line per step" {
  while IFS='|' read -r mode steps; do
    fresh_clone
    build_sh "$mode"
    expect_status 0
    local expected
    # " + " between the lines; "(log)" for "(log: the mode's log)".
    expected=$(sed "s/ + /\n/g; s|(log)|(log: $CLONE/build-sh/$mode.log)|g" <<<"$steps")
    # The install line ends in apt's figures: compared up to the colon.
    [ "$(sed '1s/: .*/:/' <<<"$output")" = "$expected" ] ||
      explain "$mode's lines are not:"$'\n'"$expected"
  done <<'STEPS'
run|installing a compiler, CMake and FLTK 1.3: + building the editor in build-sh/editor (log) + starting build-sh/editor/editor/bspline-editor
check|installing what the quick check needs: + building the model, the editor and their tests in build-sh/check (log) + testing in build-sh/check (log): 100% tests passed, 0 tests failed out of 3
test|installing what the tests need: + running every test (tests/run_all.sh; about 30 minutes)
bench|installing what the benchmarks need: + building the benchmarks in build-sh/bench (log) + running build-sh/bench/bench/bench_spline
package|installing what a release is made with: + making a release: cmake/packaging/make_release.sh
STEPS
}

# Each step of each mode, failing: MODE|the failing call (a glob)|the step
# that build.sh names|whether the step's output goes to the log alone (quiet)
# or to the screen as well (shown).
FAILING_STEPS='run|apt-get install -s*|installing a compiler, CMake and FLTK 1.3|quiet
run|apt-get install -y*|installing a compiler, CMake and FLTK 1.3|quiet
run|cmake -S*|configuring the editor|quiet
run|cmake --build*|building the editor|quiet
run|bspline-editor*|starting the editor|shown
check|apt-get install -y*|installing what the quick check needs|quiet
check|cmake -S*|configuring the model, the editor and their tests|quiet
check|cmake --build*|building the model, the editor and their tests|quiet
check|ctest*|testing|quiet
test|apt-get install -y*|installing what the tests need|quiet
test|run_all.sh*|running every test|shown
bench|apt-get install -y*|installing what the benchmarks need|quiet
bench|cmake -S*|configuring the benchmarks|quiet
bench|cmake --build*|building the benchmarks|quiet
bench|bench_spline*|running the benchmarks|shown
package|dpkg --add-architecture*|installing what a release is made with|quiet
package|apt-get install -y*|installing what a release is made with|quiet
package|make_release.sh*|making a release|shown'

@test "a failing step ends build.sh: the end of its output, a line naming it and its log, and nothing after it" {
  while IFS='|' read -r mode failing step shown; do
    fresh_clone
    stale_programs
    export FAKE_FAIL=$failing
    build_sh "$mode"
    local row="$mode, $failing failing" name=${failing%%[ *]*}
    expect_failure
    [[ ${lines[-1]} == "$step failed"*" (whole log: $CLONE/build-sh/$mode.log)" ]] ||
      explain "$row: the last line does not name the step and the log"
    expect_line "$name: the reason it failed"
    expect_line "$name: output line 59"
    # A quiet step's output is in the log, and its last 40 lines on the screen.
    if [ "$shown" = quiet ]; then expect_no_line_matching ': output line 19$'; fi
    # The failing call is the last: neither a later step nor a stale program ran.
    # shellcheck disable=SC2053  # the pattern is a glob
    [[ "$(calls | tail -n 1)" == $failing ]] || explain "$row: something ran after it"
  done <<<"$FAILING_STEPS"
}

@test "bench and package pass their arguments on" {
  build_sh bench --benchmark_filter=Refine
  expect_status 0
  expect_called '^bench_spline --benchmark_filter=Refine$'
  build_sh package "$BATS_TEST_TMPDIR/release"
  expect_status 0
  expect_called "^make_release.sh $BATS_TEST_TMPDIR/release\$"
}

@test "an unknown mode: the usage, status 2, nothing called" {
  for mode in "" install; do
    build_sh $mode
    expect_status 2
    [ "$output" = "usage: $CLONE/build.sh run|check|test|bench|package" ] || explain "not the usage"
    [ -z "$(calls)" ] || explain "something was called"
  done
}
