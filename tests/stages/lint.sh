#!/usr/bin/env bash
# The lint stage of the test command: the formatter and the linters over the
# project's own files, which git ls-files finds (so files added later are
# checked without a change here).
#
#   tests/stages/lint.sh [--fix] [STEP...]
#
# Steps, all by default, each printing the file and line of what it rejects
# and the time it took:
#   - format: clang-format 14 --dry-run --Werror on the C++ (.clang-format);
#   - tidy: clang-tidy (.clang-tidy) on the translation units of
#     compile_commands.json that git tracks, two at a time;
#   - shellcheck: shellcheck -S warning on *.sh, executable shell scripts, and
#     bats tests with their helpers (*.bats, *.bash);
#   - pyflakes: pyflakes on *.py and executable Python scripts;
#   - whitespace: the whitespace rules of .editorconfig on every text file.
# --fix lets clang-format rewrite the C++ files first; what the other steps
# find is left to fix by hand.
#
# A step whose tool is missing is skipped, saying what to install. clang-tidy
# reads compile_commands.json from the build folder of the preset `lint`,
# build-sh/lint (BSPLINE_LINT_BUILD names another); BSPLINE_LINT_JOBS sets
# how many clang-tidy processes run at once (2).
set -euo pipefail
export LC_NUMERIC=C  # a decimal point in $EPOCHREALTIME, for the step times
source "$(dirname "$0")/common.sh"
ROOT=$(cd "$ROOT" && pwd -P)
cd "$ROOT"

ALL_STEPS=(format tidy shellcheck pyflakes whitespace)
FIX=0
STEPS=()
for argument in "$@"; do
  case $argument in
    --fix) FIX=1 ;;
    format | tidy | shellcheck | pyflakes | whitespace) STEPS+=("$argument") ;;
    *)
      echo "usage: $0 [--fix] [${ALL_STEPS[*]}]" >&2
      exit 2
      ;;
  esac
done
[ ${#STEPS[@]} -gt 0 ] || STEPS=("${ALL_STEPS[@]}")

if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "lint: skipped, $ROOT is not a git checkout (the steps find their files with git ls-files)"
  exit 0
fi

skip() { echo "skipped: $*"; }

# none_of WHAT FILE...: true, after saying so, when no FILE is given (the
# tools would wait for their standard input instead).
none_of() {
  [ $# -eq 1 ] || return 1
  echo "no $1 in the tree"
}

# Tracked files: those matching the patterns, and executable ones without an
# extension whose #! line matches the regular expression.
tracked_scripts() {
  local shebang=$1
  shift
  git ls-files -- "$@"
  git ls-files -s -z | while IFS= read -r -d '' entry; do
    local path=${entry#*$'\t'}
    [ "${entry%% *}" = 100755 ] || continue
    [[ ${path##*/} == *.* ]] && continue
    head -n 1 "$path" 2>/dev/null | grep -qE "^#!.*$shebang" && echo "$path"
  done
}

step_format() {
  local format=${BSPLINE_CLANG_FORMAT:-}
  if [ -z "$format" ]; then
    format=$(command -v clang-format-14 || command -v clang-format || true)
    if [ -z "$format" ]; then
      skip "no clang-format; install clang-format 14 (Debian 12: apt-get install clang-format)"
      return 0
    fi
    # Other versions lay out some lines differently from the committed code.
    if ! "$format" --version | grep -q 'version 14\.'; then
      skip "$("$format" --version) is not version 14, which lays out the code;" \
        "install clang-format-14, or set BSPLINE_CLANG_FORMAT to use this one anyway"
      return 0
    fi
  fi
  local files
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.cc' '*.hpp')
  none_of "C++ files" "${files[@]}" && return 0
  [ "$FIX" = 0 ] || "$format" -i "${files[@]}"
  local output
  if output=$("$format" --dry-run --Werror "${files[@]}" 2>&1); then
    echo "${#files[@]} files laid out as .clang-format says"
    return 0
  fi
  # Only the file:line:column lines; the code excerpts would be most of it.
  grep ': error: ' <<<"$output" || echo "$output"
  echo "to lay them out: tests/stages/lint.sh --fix format"
  return 1
}

step_tidy() {
  if ! command -v clang-tidy >/dev/null; then
    skip "no clang-tidy; install it (Debian: apt-get install clang-tidy)"
    return 0
  fi
  local build=${BSPLINE_LINT_BUILD:-$(preset_dir lint)}
  configure_preset lint -B "$build" || return 1
  # The project's own translation units: those in the database that git tracks.
  local units
  mapfile -t units < <(LC_ALL=C comm -12 \
    <("$PYTHON" -c 'import json, sys
print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))})))' \
      "$build/compile_commands.json") \
    <(git ls-files -- '*.cpp' '*.cc' | sed "s|^|$ROOT/|" | LC_ALL=C sort))
  local output="$build/clang-tidy.log" status=0
  printf '%s\0' "${units[@]}" |
    xargs -0 -r -n 1 -P "${BSPLINE_LINT_JOBS:-2}" clang-tidy -p "$build" --quiet >"$output" 2>&1 ||
    status=1
  # Less the count of diagnostics each run prints, those of other files included.
  grep -vE '^[0-9]+ (warning|error)s? (and [0-9]+ (warning|error)s? )?generated\.$' "$output" ||
    true
  [ $status = 1 ] || echo "${#units[@]} translation units without a finding"
  return $status
}

step_shellcheck() {
  if ! command -v shellcheck >/dev/null; then
    skip "no shellcheck; install it (Debian: apt-get install shellcheck)"
    return 0
  fi
  local files
  mapfile -t files < <(tracked_scripts '\b(ba|da)?sh\b' '*.sh' '*.bats' '*.bash')
  none_of "shell scripts" "${files[@]}" && return 0
  shellcheck -S warning -f gcc "${files[@]}" || return 1
  echo "${#files[@]} shell scripts without a warning"
}

step_pyflakes() {
  local pyflakes=()
  if command -v pyflakes3 >/dev/null; then
    pyflakes=(pyflakes3)
  elif command -v pyflakes >/dev/null; then
    pyflakes=(pyflakes)
  elif "$PYTHON" -m pyflakes --version >/dev/null 2>&1; then
    pyflakes=("$PYTHON" -m pyflakes)
  else
    skip "no pyflakes; install it (Debian: apt-get install pyflakes3)"
    return 0
  fi
  local files
  mapfile -t files < <(tracked_scripts 'python' '*.py')
  none_of "Python files" "${files[@]}" && return 0
  "${pyflakes[@]}" "${files[@]}" || return 1
  echo "${#files[@]} Python files without a finding"
}

step_whitespace() {
  "$PYTHON" "$ROOT/tests/stages/check_whitespace.py" || return 1
  echo "every text file keeps the whitespace rules of .editorconfig"
}

failed=()
for name in "${STEPS[@]}"; do
  echo "-- $name"
  start=$EPOCHREALTIME
  "step_$name" || failed+=("$name")
  awk -v name="$name" -v start="$start" -v end="$EPOCHREALTIME" \
    'BEGIN { printf "-- %s: %.1f s\n", name, end - start }'
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "lint: ${failed[*]} rejected the lines above"
  exit 1
fi
