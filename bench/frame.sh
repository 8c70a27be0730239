#!/usr/bin/env bash
# Measures the CPU time that one drag frame of the real editor costs the
# editor and the X server, under a private Xvfb; see frame_cost.py.
#   bench/frame.sh [--frames N] [--presses 0,10,12]
# Needs what `./build.sh bench` installs (Xvfb, xdotool, python3-numpy, -pil).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-sh/bench"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBSPLINE_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)" --target bspline-editor >/dev/null
echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
exec /usr/bin/python3 "$ROOT/bench/frame_cost.py" "$BUILD/editor/bspline-editor" "$@"
