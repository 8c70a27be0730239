#!/usr/bin/env bash
# Remakes tests/golden/golden_results.txt from a native build with the
# project's own flags (in build-sh/golden).
#
# The file is what every build on every machine is compared with, so remake
# it only when a change to the library is meant to change its results, say so
# in the commit, and run tests/stages/cross.sh before committing it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=$ROOT/build-sh/golden
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DBSPLINE_EDITOR=OFF \
  -DBSPLINE_TESTS=OFF -DBSPLINE_BENCH=OFF -DBSPLINE_GOLDEN=ON >/dev/null
cmake --build "$BUILD" --target golden_dump -j 2
"$BUILD/tests/golden/golden_dump" >"$HERE/golden_results.txt"
echo "wrote $HERE/golden_results.txt: $(grep -vc '^#' "$HERE/golden_results.txt") results"
