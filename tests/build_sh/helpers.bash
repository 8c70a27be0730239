# shellcheck shell=bash
# shellcheck disable=SC2154  # status, output and lines are set by bats's `run`
# What the tests of build.sh share; each .bats file loads it.
#
# Every test runs a copy of build.sh in a scratch clone of its own, whose
# tests/run_all.sh and cmake/packaging/make_release.sh are fakes, with PATH
# holding only a folder of fakes (fake_command, under the name of each
# command build.sh calls) and of the real tools it needs (sed, awk, ...). A
# command missing from that folder is missing for build.sh. The fakes record
# their calls and fail where FAKE_FAIL says (see fake_command).

FAKE=$BATS_TEST_DIRNAME/fake_command
BUILD_SH=$BATS_TEST_DIRNAME/../../build.sh
FAKES=(apt-get apt-cache dpkg dpkg-query sudo id cmake ctest)
REAL_TOOLS=(bash env dirname mkdir wc tail sed awk grep sort tr cat tee nproc)

# fresh_clone: an empty scratch clone, nothing installed, no call recorded,
# every fake on PATH, build.sh run as root.
fresh_clone() {
  local tool
  rm -rf "$BATS_TEST_TMPDIR/scratch"
  CLONE=$BATS_TEST_TMPDIR/scratch/clone
  FAKE_BIN=$BATS_TEST_TMPDIR/scratch/bin
  export FAKE_STATE=$BATS_TEST_TMPDIR/scratch/state
  mkdir -p "$CLONE/tests" "$CLONE/cmake/packaging" "$FAKE_BIN" "$FAKE_STATE"
  cp "$BUILD_SH" "$CLONE/build.sh"
  ln -s "$FAKE" "$CLONE/tests/run_all.sh"
  ln -s "$FAKE" "$CLONE/cmake/packaging/make_release.sh"
  for tool in "${REAL_TOOLS[@]}"; do ln -s "$(command -v "$tool")" "$FAKE_BIN/$tool"; done
  for tool in "${FAKES[@]}"; do ln -s "$FAKE" "$FAKE_BIN/$tool"; done
  touch "$FAKE_STATE/calls"
  unset FAKE_FAIL FAKE_UID BSPLINE_NO_INSTALL
}

setup() { fresh_clone; }

# build_sh ARGUMENTS...: runs the scratch clone's build.sh (bats's `run`:
# $status, $output, $lines) on the fakes' PATH.
build_sh() { run env PATH="$FAKE_BIN" "$CLONE/build.sh" "$@"; }

# without COMMAND...: takes the commands off build.sh's PATH.
without() {
  local command
  for command in "$@"; do rm "$FAKE_BIN/$command"; done
}

# stale_programs: programs left in the build folders by an earlier build,
# which no run whose build fails may start.
stale_programs() {
  mkdir -p "$CLONE/build-sh/editor/editor" "$CLONE/build-sh/bench/bench"
  ln -s "$FAKE" "$CLONE/build-sh/editor/editor/bspline-editor"
  ln -s "$FAKE" "$CLONE/build-sh/bench/bench/bench_spline"
}

calls() { cat "$FAKE_STATE/calls"; }
forget_calls() { : >"$FAKE_STATE/calls"; }

# install_call: the package names of the `apt-get install -y` calls, as
# apt-get receives them (through sudo or not).
install_call() { calls | sed -n 's/^apt-get install -y --no-install-recommends //p'; }

# explain WHAT: fails the test, saying WHAT and showing build.sh's output and
# the commands it called.
explain() {
  printf '%s\n--- build.sh said (status %s):\n%s\n--- it called:\n%s\n' \
    "$1" "$status" "$output" "$(calls)" >&2
  return 1
}

# expect_line TEXT: build.sh printed TEXT as a whole line.
expect_line() { grep -qxF -- "$1" <<<"$output" || explain "no line \"$1\""; }

# expect_no_line_matching REGEX: no line of the output matches.
expect_no_line_matching() {
  ! grep -qE -- "$1" <<<"$output" || explain "a line matches /$1/"
}

expect_status() { [ "$status" -eq "$1" ] || explain "status $status, not $1"; }
expect_failure() { [ "$status" -ne 0 ] || explain "status 0 after a failure"; }

# expect_called_before FIRST LATER: a call matches the regular expression
# FIRST before any call matches LATER, and one does.
expect_called_before() {
  local first later
  first=$(calls | grep -nE -m1 -- "$1" | cut -d: -f1)
  later=$(calls | grep -nE -m1 -- "$2" | cut -d: -f1)
  [ -n "$first" ] && [ -n "$later" ] && [ "$first" -lt "$later" ] ||
    explain "no call /$1/ before a call /$2/"
}

# expect_called REGEX and expect_not_called REGEX: a recorded call matches, or none.
expect_called() { calls | grep -qE -- "$1" || explain "no call matches /$1/"; }
expect_not_called() { ! calls | grep -qE -- "$1" || explain "a call matches /$1/"; }
