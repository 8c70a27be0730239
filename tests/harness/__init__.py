"""The display servers the gui tests, the hostile session and the frame
benchmark run the editor on, behind one interface.

Modules:
- base: what every backend shares (processes, the pinned environment,
  waiting for pictures);
- x11: a private Xvfb, input through xdotool;
- wayland: what the Wayland backends share;
- sway, mutter, kwin: one headless Wayland compositor each;
- editor: the editor's title, start points and subdivision, as the tests
  know them from outside;
- spline: the closed uniform cubic B-spline in double precision, from the
  mathematics (needs no numpy, nor does importing the package).

Each backend module has the classes Server and App with the same operations.
The package itself gives those of the backend that BSPLINE_DISPLAY_SERVER
names (CTest sets it per test): x11 (the default), sway (also `wayland`),
mutter or kwin:

    from harness import App, Server, launcher

    with Server() as server, App(server, launcher() + [editor], "B-spline") as app:
        ...

Make the folder above this one importable (PYTHONPATH=tests), as CTest and
the scripts do. `python3 -m harness PROGRAM [ARGUMENTS...]` runs a program to
its end on a private server of the chosen backend and exits with its status.
"""

import importlib
import os

# What every backend shares, from harness.base, under the names the tests use.
_SHARED = ("HarnessError", "launcher", "save_png")

BACKENDS = ("x11", "sway", "mutter", "kwin")
# The name the Wayland tests had when sway was the only compositor.
_ALIASES = {"wayland": "sway"}


def backend_name():
    """The backend BSPLINE_DISPLAY_SERVER names (x11 when it is unset)."""
    name = os.environ.get("BSPLINE_DISPLAY_SERVER", "x11")
    name = _ALIASES.get(name, name)
    if name not in BACKENDS:
        raise ImportError("BSPLINE_DISPLAY_SERVER is %r: one of %s" % (name, ", ".join(BACKENDS)))
    return name


def backend():
    """The module of the chosen backend."""
    return importlib.import_module("harness." + backend_name())


def __getattr__(name):
    """Server and App of the chosen backend, and what every backend shares,
    loaded when first asked for."""
    if name in ("Server", "App"):
        return getattr(backend(), name)
    if name in _SHARED:
        return getattr(importlib.import_module("harness.base"), name)
    raise AttributeError("module 'harness' has no attribute %r" % name)
