#!/usr/bin/env bash
# Measures the CPU time that one drag frame of the real editor costs the
# editor and the X server, under a private Xvfb; see frame_cost.py.
#   bench/frame.sh [--editor [LABEL=]PATH]... [--fltk-archive ARCHIVE]
#                  [--frames N] [--presses 0,10,12]
# Without --editor it builds the editor against the FLTK that CMake finds by
# default and measures that. --editor measures an editor binary as it is
# (repeat it to compare several). --fltk-archive (or FLTK_ARCHIVE in the
# environment) also builds FLTK 1.4 from that source archive in its X11-only
# and its default (Cairo) configuration (tests/stages/build_fltk.sh, cached)
# and the editor against each; all are then measured side by side.
# Needs what `./build.sh bench` installs (Xvfb, xdotool, python3-numpy, -pil).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
EDITORS=()
ARCHIVE=${FLTK_ARCHIVE:-}
PASS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --editor) EDITORS+=("${2:?--editor needs a path}"); shift 2 ;;
    --fltk-archive) ARCHIVE=${2:?--fltk-archive needs a path}; shift 2 ;;
    *) PASS+=("$1"); shift ;;
  esac
done

# build_editor DIR [cmake options...]: a Release build of the editor alone.
build_editor() {
  local dir=$1
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target bspline-editor >/dev/null
}

if [ ${#EDITORS[@]} -eq 0 ] || [ -n "$ARCHIVE" ]; then
  build_editor "$ROOT/build-sh/bench"
  version=$(fltk-config --version 2>/dev/null || echo "(default)")
  EDITORS=("FLTK $version=$ROOT/build-sh/bench/editor/bspline-editor" ${EDITORS[@]+"${EDITORS[@]}"})
fi
if [ -n "$ARCHIVE" ]; then
  for config in x11 default; do
    prefix=$("$ROOT/tests/stages/build_fltk.sh" "$ARCHIVE" "$config")
    build_editor "$ROOT/build-sh/bench-fltk-$config" -DCMAKE_PREFIX_PATH="$prefix"
    label="FLTK 1.4 X11"
    grep -q '^#define FLTK_USE_CAIRO' "$prefix/include/FL/fl_config.h" && label="FLTK 1.4 Cairo"
    EDITORS+=("$label=$ROOT/build-sh/bench-fltk-$config/editor/bspline-editor")
  done
fi
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
export PYTHONPATH="$ROOT/tests${PYTHONPATH:+:$PYTHONPATH}"
exec /usr/bin/python3 "$ROOT/bench/frame_cost.py" "${EDITORS[@]}" ${PASS[@]+"${PASS[@]}"}
