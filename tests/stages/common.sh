# shellcheck shell=bash
# What the stage scripts of the test command share; each sources it first:
#   source "$(dirname "$0")/common.sh"
# It sets ROOT (the top of the tree), PYTHONPATH (for tests/harness/), JOBS
# (parallel build jobs, also given to `cmake --build` as
# CMAKE_BUILD_PARALLEL_LEVEL), BSPLINE_CACHE (the cache of builds outside
# the clone) and E2E_PYTHON's fallback PYTHON, and
# defines the functions below. The build trees are those of CMakePresets.json:
# a stage configures, builds and tests through a preset, as a contributor
# would (CONTRIBUTING.md).

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
export CMAKE_BUILD_PARALLEL_LEVEL=$JOBS
# shellcheck disable=SC2034  # used by the scripts that source this one
BSPLINE_CACHE=${BSPLINE_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/bspline}
# The tests' Python package (tests/harness/) for the tests a stage runs
# straight, outside CTest (which sets the same path itself).
export PYTHONPATH="$ROOT/tests${PYTHONPATH:+:$PYTHONPATH}"
# For the scripts' own small Python jobs, which need no numpy; the tests'
# interpreter is the configure's E2E_PYTHON (see cache_value).
# shellcheck disable=SC2034
PYTHON=python3

# step TEXT: a heading in the test command's output.
step() { printf '\n==== %s ====\n' "$*"; }

# quietly LOG COMMAND...: runs COMMAND with its output in LOG; on failure
# shows the end of the log and where it is, and returns COMMAND's status.
quietly() {
  local log=$1 status=0
  shift
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "failed ($status): $* (whole log: $log)" >&2
  fi
  return "$status"
}

# preset_dir NAME: the build folder of a configure preset (its binaryDir).
preset_dir() { echo "$ROOT/build-sh/$1"; }

# configure_preset NAME [cmake options...]: configures the preset's tree,
# the output in configure.log there, shown on failure.
configure_preset() {
  local name=$1
  shift
  (cd "$ROOT" && quietly "$(preset_dir "$name")/configure.log" cmake --preset "$name" "$@")
}

# build_preset NAME [cmake --build options...] and test_preset NAME [ctest
# options...]: the preset's build and its tests.
build_preset() {
  local name=$1
  shift
  (cd "$ROOT" && cmake --build --preset "$name" "$@")
}
test_preset() {
  local name=$1
  shift
  (cd "$ROOT" && ctest --preset "$name" "$@")
}

# cache_value BUILD_DIR NAME: a variable of a configured tree's CMakeCache.txt,
# e.g. E2E_PYTHON, the Python with numpy and PIL that its tests run on.
cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# readme_of_man_page: the README that the man page on standard input names
# under SEE ALSO.
readme_of_man_page() { sed -n '/^\.SH SEE ALSO/,$s/^\.IR* \([^ ,]*README[^ ,]*\).*/\1/p'; }

# build_once DIR WHAT COMMAND...: a keyed cache entry. Unless DIR holds a
# finished build (its `complete` stamp, written last, so that an interrupted
# build is simply redone), empties DIR, runs COMMAND (which builds into DIR)
# with its output in DIR/build.log, shown on failure, and stamps DIR.
build_once() {
  local dir=$1 what=$2
  shift 2
  [ -f "$dir/complete" ] && return 0
  echo "building $what into $dir (once)" >&2
  rm -rf "$dir"
  mkdir -p "$dir"
  quietly "$dir/build.log" "$@" || return 1
  touch "$dir/complete"
}

# on_exit COMMAND: runs COMMAND when the script (or the subshell) ends, after
# those registered later.
EXIT_ACTIONS=()
on_exit() {
  EXIT_ACTIONS=("$1" ${EXIT_ACTIONS[@]+"${EXIT_ACTIONS[@]}"})
  trap run_exit_actions EXIT
}
run_exit_actions() {
  local action
  for action in ${EXIT_ACTIONS[@]+"${EXIT_ACTIONS[@]}"}; do
    eval "$action" || true
  done
}

# start_x_server WIDTHxHEIGHTxDEPTH: starts a private Xvfb, on a display
# number it picks itself, exports DISPLAY for it, and stops it on exit.
start_x_server() {
  local number_file pid
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  pid=$!
  on_exit "kill $pid 2>/dev/null"
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
  done
  if [ ! -s "$number_file" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$(cat "$number_file")"
  export DISPLAY
  rm -f "$number_file"
}

# with_x_server WIDTHxHEIGHTxDEPTH COMMAND...: runs COMMAND in a private X
# server of its own, stopped when it ends; returns COMMAND's status.
with_x_server() (
  EXIT_ACTIONS=()
  start_x_server "$1"
  shift
  "$@"
)

# fltk14_archive_or_skip WHAT: sets ARCHIVE to BSPLINE_FLTK14_ARCHIVE, FLTK
# 1.4's source archive; when that is not set or names no file, says that
# WHAT is skipped and how to run it, and ends the stage with status 0 (a
# skip is not a failure).
fltk14_archive_or_skip() {
  local what=$1
  ARCHIVE=${BSPLINE_FLTK14_ARCHIVE:-}
  if [ -z "$ARCHIVE" ]; then
    echo "skipped $what: BSPLINE_FLTK14_ARCHIVE is not set."
  elif [ ! -f "$ARCHIVE" ]; then
    echo "skipped $what: BSPLINE_FLTK14_ARCHIVE names no file ($ARCHIVE)."
  else
    return 0
  fi
  echo "To run them, set it to FLTK 1.4's source archive, fltk-1.4.5-source.tar.gz from"
  echo "FLTK's release page (see the README), e.g."
  echo "  BSPLINE_FLTK14_ARCHIVE=\$HOME/Downloads/fltk-1.4.5-source.tar.gz ./build.sh test"
  exit 0
}
