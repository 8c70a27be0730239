#!/usr/bin/env bash
# Measures the CPU time that one drag frame of the real editor costs the
# editor and the X server, under a private Xvfb; see frame_cost.py.
#   bench/frame.sh [--editor [LABEL=]PATH]... [--fltk-archive ARCHIVE] [--before REV]
#                  [--frames N] [--presses 0,10,13] [--numbers shown,hidden]
#                  [--scale 1,1.1,2/3,3,120dpi]
# By default every size the editor allows: 0 to 13 presses of 'r' (4 to
# 32768 points), each with the numbers shown and hidden, at scale 1.
# --scale measures at each of the screen scales given (FLTK_SCALING_FACTOR,
# or NNNdpi for a desktop's Xft.dpi), on a virtual screen sized from the
# scale, the drag moving in screen pixels; FLTK 1.3 does not scale, and its
# rows say they were skipped at any scale but 1.
# Without --editor it builds the editor against the FLTK that CMake finds by
# default and measures that. --editor measures an editor binary as it is
# (repeat it to compare several). --fltk-archive (or FLTK_ARCHIVE in the
# environment) also builds FLTK 1.4 from that source archive in its X11-only
# and its default (Cairo) configuration (tests/stages/build_fltk.sh, cached)
# and the editor against each; all are then measured side by side. --before
# REV also builds the editor of git revision REV against each toolkit and
# measures it right after this tree's: the same rows, the same machine.
# Needs what `./build.sh bench` installs (Xvfb, xdotool, python3-numpy, -pil).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
EDITORS=()
ARCHIVE=${FLTK_ARCHIVE:-}
BEFORE=""
PASS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --editor) EDITORS+=("${2:?--editor needs a path}"); shift 2 ;;
    --fltk-archive) ARCHIVE=${2:?--fltk-archive needs a path}; shift 2 ;;
    --before) BEFORE=${2:?--before needs a git revision}; shift 2 ;;
    *) PASS+=("$1"); shift ;;
  esac
done

# build_editor SOURCE DIR [cmake options...]: a Release build of the editor alone.
build_editor() {
  local source=$1 dir=$2
  shift 2
  cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target bspline-editor >/dev/null
}

# The sources of revision --before, to build its editor beside this one.
if [ -n "$BEFORE" ]; then
  before_source="$ROOT/build-sh/bench-before/source"
  rm -rf "$before_source"
  mkdir -p "$before_source"
  git -C "$ROOT" archive "$BEFORE" | tar -x -C "$before_source"
fi

# add_build LABEL NAME [cmake options...]: builds this tree's editor, and with
# --before that revision's, and measures them side by side.
add_build() {
  local label=$1 name=$2
  shift 2
  build_editor "$ROOT" "$ROOT/build-sh/$name" "$@"
  EDITORS+=("$label=$ROOT/build-sh/$name/editor/bspline-editor")
  if [ -n "$BEFORE" ]; then
    build_editor "$before_source" "$ROOT/build-sh/bench-before/$name" "$@"
    EDITORS+=("$label, $BEFORE=$ROOT/build-sh/bench-before/$name/editor/bspline-editor")
  fi
}

if [ ${#EDITORS[@]} -eq 0 ] || [ -n "$ARCHIVE" ]; then
  version=$(fltk-config --version 2>/dev/null || echo "(default)")
  given=(${EDITORS[@]+"${EDITORS[@]}"})
  EDITORS=()
  add_build "FLTK $version" bench
  EDITORS+=(${given[@]+"${given[@]}"})
fi
if [ -n "$ARCHIVE" ]; then
  for config in x11 default; do
    prefix=$("$ROOT/tests/stages/build_fltk.sh" "$ARCHIVE" "$config")
    label="FLTK 1.4 X11"
    grep -q '^#define FLTK_USE_CAIRO' "$prefix/include/FL/fl_config.h" && label="FLTK 1.4 Cairo"
    add_build "$label" "bench-fltk-$config" -DCMAKE_PREFIX_PATH="$prefix"
  done
fi
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
export PYTHONPATH="$ROOT/tests${PYTHONPATH:+:$PYTHONPATH}"
exec /usr/bin/python3 "$ROOT/bench/frame_cost.py" "${EDITORS[@]}" ${PASS[@]+"${PASS[@]}"}
