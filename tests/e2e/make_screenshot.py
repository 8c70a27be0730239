#!/usr/bin/python3
"""Writes a screenshot of the editor's window as it opens, for the README.

usage: make_screenshot.py PATH_TO_EDITOR OUTPUT.png

    tests/e2e/make_screenshot.py build-sh/plain/editor/bspline-editor docs/editor.png

A Windows build is started through wine with BSPLINE_LAUNCHER=wine.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import App, XServer, launcher, save_png  # noqa: E402


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    editor, output = sys.argv[1:]
    with XServer() as server, App(server, launcher() + [os.path.abspath(editor)], "B-spline") as app:
        save_png(app.wait_stable(), output)


if __name__ == "__main__":
    main()
