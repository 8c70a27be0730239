#!/usr/bin/python3
"""Checks that the editor's window shows the program's own icon, under wine.

usage: check_window_icon.py PROGRAM.exe ICON.ico

Starts the program (through BSPLINE_LAUNCHER, say "wine") in a private Xvfb
and reads the icons that wine gives its window's X window (_NET_WM_ICON): one
for each icon the window has, the large one of the taskbar and the small
one of the title bar. Each must be, pixel for pixel, the image of its size
in ICON.ico, the icon embedded in the program: Windows' generic icon, or an
image scaled from another size, fails. Both sizes must be there within a
few seconds of the window's showing.
"""

import sys
import time

import numpy as np
from PIL import Image

from harness import launcher
from harness.x11 import App, XServer

TITLE = "B-spline"
SIZES = (32, 16)  # Windows' large and small icon at 100 % scale
SETTLE_SECONDS = 10


def window_icons(server, window):
    """{(width, height): RGBA array} of the window's _NET_WM_ICON images."""
    text = server.run("xprop", "-id", str(window), "-f", "_NET_WM_ICON", "32c", " = $0+\n",
                      "_NET_WM_ICON")
    if " = " not in text:
        return {}
    values = [int(value) for value in text.split(" = ", 1)[1].split(",")]
    icons = {}
    while values:
        width, height = values[0], values[1]
        argb = np.array(values[2:2 + width * height], dtype=np.uint32).reshape(height, width)
        values = values[2 + width * height:]
        icons[(width, height)] = np.stack(
            [(argb >> 16) & 255, (argb >> 8) & 255, argb & 255, argb >> 24], axis=-1)
    return icons


def icon_file_image(path, size):
    """The RGBA image of that size in the .ico file, or None."""
    icon = Image.open(path)
    if (size, size) not in icon.info["sizes"]:
        return None
    icon.size = (size, size)
    return np.array(icon.convert("RGBA")).astype(np.uint32)


def differences(shown, icon_path):
    """What differs between the window's icons and the icon file's images."""
    found = []
    for size in SIZES:
        expected = icon_file_image(icon_path, size)
        if expected is None:
            found.append("%s has no %d x %d image" % (icon_path, size, size))
        elif (size, size) not in shown:
            found.append("the window has no %d x %d icon (it has %s)" % (size, size, sorted(shown)))
        else:
            differing = int(np.count_nonzero(np.any(shown[(size, size)] != expected, axis=-1)))
            if differing:
                found.append("the window's %d x %d icon differs from the program's in %d pixels"
                             % (size, size, differing))
    return found


def problems(program, icon_path):
    """The differences left once the window has had SETTLE_SECONDS to get
    its icons: the program sets them once its window is shown, and wine
    passes them on to the X window a moment later."""
    with XServer() as server:
        app = App(server, launcher() + [program], TITLE, timeout=60)
        try:
            app.start()
            deadline = time.monotonic() + SETTLE_SECONDS
            found = differences(window_icons(server, app.window), icon_path)
            while found and time.monotonic() < deadline:
                time.sleep(0.1)
                found = differences(window_icons(server, app.window), icon_path)
        finally:
            app.close()
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    found = problems(*sys.argv[1:])
    for problem in found:
        print("%s: %s" % (sys.argv[1], problem))
    if not found:
        print("%s: the window shows the program's own icon (%s)"
              % (sys.argv[1], ", ".join("%d x %d" % (size, size) for size in SIZES)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
