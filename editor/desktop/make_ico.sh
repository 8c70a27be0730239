#!/usr/bin/env bash
# Remakes bspline-editor.ico, the icon embedded in the Windows program
# (bspline-editor.rc), from bspline-editor.svg: the sizes Windows shows in
# Explorer, the taskbar and the title bar, 16 to 256 pixels, each drawn from
# the SVG at its own size rather than scaled from another.
#
# The .ico is committed, so that building on Windows needs neither tool;
# remake it with this script whenever the SVG changes. Needs rsvg-convert
# (Debian package librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pngs=()
for size in 16 20 24 32 40 48 64 256; do
  rsvg-convert --width "$size" --height "$size" "$HERE/bspline-editor.svg" -o "$work/$size.png"
  pngs+=("$work/$size.png")
done
convert "${pngs[@]}" "$HERE/bspline-editor.ico"
echo "wrote $HERE/bspline-editor.ico"
