#!/usr/bin/python3
"""Writes a screenshot of the editor's window as it opens, for the README.

usage: make_screenshot.py PATH_TO_EDITOR OUTPUT.png

    PYTHONPATH=tests tests/e2e/make_screenshot.py build-sh/plain/editor/bspline-editor docs/editor.png

A Windows build is started through wine with BSPLINE_LAUNCHER=wine.
"""

import os
import sys

from harness import launcher, save_png
from harness.editor import TITLE
from harness.x11 import App, XServer


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    editor, output = sys.argv[1:]
    with XServer() as server, App(server, launcher() + [os.path.abspath(editor)], TITLE) as app:
        save_png(app.wait_stable(), output)


if __name__ == "__main__":
    main()
