#!/usr/bin/python3
"""The display server the gui tests run on, and its harness.

BSPLINE_DISPLAY_SERVER chooses it (CTest sets it per test):
- x11 (the default): a private Xvfb, input through xdotool (xharness.py);
- wayland: a private headless sway, input through the project's own virtual
  pointer and keyboard (wlharness.py).

Both offer the same classes: Server (with width, height, timeout and scale)
and App, so a test written against these names runs on either.
"""

import os

__all__ = ["App", "HarnessError", "Server", "launcher", "save_png"]

# How a cross build's programs are started (its emulator), on either server.
from xharness import launcher  # noqa: E402

_CHOICE = os.environ.get("BSPLINE_DISPLAY_SERVER", "x11")
if _CHOICE == "wayland":
    from wlharness import App, HarnessError, WaylandServer as Server, save_png
elif _CHOICE == "x11":
    from xharness import App, HarnessError, XServer as Server, save_png
else:
    raise ImportError("BSPLINE_DISPLAY_SERVER is %r: x11 or wayland" % _CHOICE)
