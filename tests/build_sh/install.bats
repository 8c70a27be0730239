#!/usr/bin/env bats
# How build.sh installs what a mode needs, and what it says where it cannot:
# a copy of it run against fakes of apt-get, dpkg, sudo and the rest
# (helpers.bash, fake_command).

load helpers

MODES=(run check test bench package)

# What each mode's install line calls the packages.
declare -gA WHAT=(
  [run]="a compiler, CMake and FLTK 1.3" [check]="what the quick check needs"
  [test]="what the tests need" [bench]="what the benchmarks need"
  [package]="what a release is made with")

@test "a fresh machine: one line saying how much, then apt-get update and one install" {
  build_sh run
  expect_status 0
  local names count
  names=$(install_call)
  [ "$(calls | grep -c '^apt-get install -y')" -eq 1 ] || explain "not one install"
  count=$(wc -w <<<"$names")
  # The fake apt-get brings one dependency of 2000 kB with each package.
  expect_line "installing ${WHAT[run]}: $count packages, $((2 * count)) with what they need, $((2 * count * 2000 * 1024 / 1000000)) MB (log: $CLONE/build-sh/run.log)"
  for package in cmake make g++ libfltk1.3-dev; do
    grep -qw -- "$package" <<<"$names" || explain "$package is not installed"
  done
  expect_called_before '^apt-get update$' '^apt-get install -y'
}

@test "a package named on several lists is installed and counted once" {
  for mode in "${MODES[@]}"; do
    fresh_clone
    build_sh "$mode"
    expect_status 0
    local names count
    names=$(install_call | tr ' ' '\n')
    count=$(wc -l <<<"$names")
    [ -z "$(sort <<<"$names" | uniq -d)" ] ||
      explain "$mode installs $(sort <<<"$names" | uniq -d | xargs) more than once"
    grep -qF "installing ${WHAT[$mode]}: $count packages, $((2 * count)) with what they need" \
      <<<"$output" || explain "$mode does not count the $count packages it installs"
  done
}

@test "a second run with everything installed installs nothing and says so in one line" {
  for mode in "${MODES[@]}"; do
    fresh_clone
    build_sh "$mode"
    forget_calls
    build_sh "$mode"
    expect_status 0
    [ "${lines[0]}" = "${WHAT[$mode]}: installed already" ] || explain "$mode's first line"
    expect_no_line_matching '^install'
    expect_not_called '^(apt-get|sudo|dpkg --add)'
  done
}

@test "as a user with sudo, apt-get and dpkg run through sudo" {
  export FAKE_UID=1000
  build_sh package
  expect_status 0
  expect_called '^sudo -v$'
  expect_called '^sudo dpkg --add-architecture arm64$'
  expect_called '^sudo apt-get update$'
  expect_called '^sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y'
}

@test "without root, and without sudo or with a sudo that refuses: one line, then the build with what is there" {
  for refusal in no-sudo sudo-refuses; do
    fresh_clone
    export FAKE_UID=1000
    if [ "$refusal" = no-sudo ]; then without sudo; else export FAKE_FAIL='sudo -v'; fi
    build_sh run
    expect_status 0
    [[ ${lines[0]} == "not root, and no sudo that lets you, so nothing is installed; building with what is there (as root: apt-get update && apt-get install "*" libfltk1.3-dev"*")" ]] ||
      explain "$refusal: the first line"
    [[ ${lines[1]} == "building the editor in "* ]] || explain "$refusal: not one line"
    expect_not_called '^apt-get (update|install)'
    expect_called '^bspline-editor'
  done
}

@test "without apt-get or dpkg-query: one line on what is needed, then the build with what is there" {
  for missing in apt-get dpkg-query; do
    fresh_clone
    without "$missing"
    build_sh test
    expect_status 0
    [[ ${lines[0]} == "no apt-get here, so nothing is installed; building with what is there, which must include a C++17 compiler, CMake"*"GoogleTest"* ]] ||
      explain "without $missing: the first line"
    [[ ${lines[1]} == "running every test "* ]] || explain "without $missing: not one line"
    expect_not_called '^(apt-get|sudo)'
    expect_called '^run_all.sh'
  done
}

@test "BSPLINE_NO_INSTALL=1: one line, nothing installed" {
  export BSPLINE_NO_INSTALL=1
  build_sh run
  expect_status 0
  [[ ${lines[0]} == "BSPLINE_NO_INSTALL=1, so nothing is installed; building with what is there, without "*"libfltk1.3-dev"* ]] ||
    explain "the first line"
  expect_not_called '^(apt-get|sudo|dpkg --add)'
  expect_called '^bspline-editor'
}

@test "apt-get update fails: the end of its output, one line on what to do, nothing built" {
  export FAKE_FAIL='apt-get update'
  stale_programs
  build_sh run
  expect_status 1
  expect_line "installing ${WHAT[run]}: apt-get update failed"
  expect_line "apt-get: the reason it failed"
  [ "${lines[-1]}" = "installing ${WHAT[run]} failed: apt-get update could not fetch the package lists; check the network and apt's sources, or build with what is there: BSPLINE_NO_INSTALL=1 ./build.sh run (whole log: $CLONE/build-sh/run.log)" ] ||
    explain "the last line"
  expect_not_called '^(apt-get install|cmake|bspline-editor)'
}

@test "the arm64 architecture is added for the release's arm64 FLTK, only where dpkg lacks it" {
  build_sh package
  expect_status 0
  expect_called_before '^dpkg --add-architecture arm64$' '^apt-get update$'
  grep -qw 'libfltk1.3-dev:arm64' <<<"$(install_call)" || explain "the arm64 FLTK is not installed"
  fresh_clone
  echo arm64 >"$FAKE_STATE/architectures"
  build_sh package
  expect_status 0
  expect_not_called '^dpkg --add-architecture'
}
