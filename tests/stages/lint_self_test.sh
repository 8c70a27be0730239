#!/usr/bin/env bash
# The lint stage's own test: each step of tests/stages/lint.sh must reject a
# finding planted for it. A scratch git repository gets the lint scripts, the
# project's lint configuration (.clang-format, .clang-tidy, .editorconfig) and
# presets, and a small project with one file of each kind. Every step must
# pass on it as it is; then, one at a time, a finding goes into a file, and
# that step must fail and name the file. A step whose tool is missing is
# skipped by the lint stage, and so here.
#
#   tests/stages/lint_self_test.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/bspline-lint-self-test.XXXXXX")
on_exit "rm -rf '$SCRATCH'"

# The scratch project, laid out as the project's own lint rules want it.
make_scratch_project() {
  mkdir -p "$SCRATCH/tests/stages"
  cp "$ROOT/tests/stages/lint.sh" "$ROOT/tests/stages/common.sh" \
    "$ROOT/tests/stages/check_whitespace.py" "$SCRATCH/tests/stages/"
  cp "$ROOT/.clang-format" "$ROOT/.clang-tidy" "$ROOT/.editorconfig" "$ROOT/CMakePresets.json" \
    "$SCRATCH/"
  cat >"$SCRATCH/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.21)
project(lint_fixture LANGUAGES CXX)
add_library(fixture STATIC fixture.cpp)
EOF
  printf '%s\n' '// A function for the linters to read.' 'int Half(int value) { return value / 2; }' \
    >"$SCRATCH/fixture.cpp"
  printf '%s\n' '#!/usr/bin/env bash' 'echo "fixture"' >"$SCRATCH/fixture.sh"
  printf '%s\n' 'print("fixture")' >"$SCRATCH/fixture.py"
  printf '%s\n' 'Notes.' >"$SCRATCH/notes.txt"
  (cd "$SCRATCH" && git init -q && git add -A &&
    git -c user.name=lint -c user.email=lint@localhost commit -q -m fixture)
}

# plant STEP: puts a finding for STEP into a file and prints the file's name.
plant() {
  case $1 in
    format) echo 'int  Twice( int value ){return value*2;}' >>"$SCRATCH/fixture.cpp"; echo fixture.cpp ;;
    tidy) echo 'int Ratio(int value) { int zero = 0; return value / zero; }' >>"$SCRATCH/fixture.cpp"
      echo fixture.cpp ;;
    shellcheck) echo 'unused_variable=1' >>"$SCRATCH/fixture.sh"; echo fixture.sh ;;
    pyflakes) echo 'import os' >>"$SCRATCH/fixture.py"; echo fixture.py ;;
    whitespace) echo 'a trailing blank ' >>"$SCRATCH/notes.txt"; echo notes.txt ;;
  esac
}

make_scratch_project
quietly "$SCRATCH/clean.log" "$SCRATCH/tests/stages/lint.sh" ||
  { echo "lint self-test: the lint stage rejects the clean scratch project"; exit 1; }
failures=0
for name in format tidy shellcheck pyflakes whitespace; do
  file=$(plant "$name")
  status=0
  "$SCRATCH/tests/stages/lint.sh" "$name" >"$SCRATCH/$name.log" 2>&1 || status=$?
  if grep -q '^skipped: ' "$SCRATCH/$name.log"; then
    echo "$name: $(grep '^skipped: ' "$SCRATCH/$name.log")"
  elif [ "$status" -ne 0 ] && grep -q "$file" "$SCRATCH/$name.log"; then
    echo "$name: rejects a finding planted in $file"
  else
    cat "$SCRATCH/$name.log"
    echo "$name: passed a finding planted in $file (status $status)"
    failures=$((failures + 1))
  fi
  (cd "$SCRATCH" && git checkout -q -- .)
done
[ "$failures" -eq 0 ] || { echo "lint self-test: $failures steps let their finding through"; exit 1; }
