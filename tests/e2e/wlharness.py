#!/usr/bin/python3
"""Drive a real Wayland client under a private headless sway and look at what it shows.

The same interface as xharness.py, whose XServer and App these classes
extend, so that a test runs unchanged on either (gui_harness.py chooses):

    with WaylandServer() as server, App(server, ["./bspline-editor"], title="B-spline") as app:
        app.focus()
        before = app.wait_stable()
        app.key("r")
        ...

The compositor is sway (1.7), headless: no GPU, no input devices, software
rendering, no Xwayland. sway refuses to run as root, so under root it runs
as the unprivileged user `nobody` (setpriv), with a runtime directory of its
own that the programs under test, started as the caller, reach as well.

Input goes through the project's own client tests/wayland/virtual_input.cpp
(its path in BSPLINE_WAYLAND_INPUT), which adds one virtual pointer and one
virtual keyboard with a us keymap to sway's seat and keeps them for the
whole life of the server: a keyboard leaving the seat while another stays
crashes FLTK 1.4.5's Wayland client. Each input command returns once sway
has handled it. Screenshots come from grim.

Pixels: the server's width and height, App's geometry, pointer positions and
pictures are screen pixels. With an output scale of 2 a window of 800 x 600
logical pixels covers 1600 x 1200 of them, as FLTK_SCALING_FACTOR=2 does on
X11.

The pointer is drawn by sway into the picture it shows; a cursor theme of
transparent cursors, made at start, keeps it out of the screenshots.

Missing programs (sway, grim, swaymsg, setpriv, the input client) raise
unittest.SkipTest with the reason.
"""

import glob
import json
import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

import numpy as np

from xharness import (DEFAULT_TIMEOUT, POLL_INTERVAL, App as XApp, HarnessError, XServer,
                      _kill_group, _own_session_dying_with_parent, save_png)

__all__ = ["WaylandServer", "App", "HarnessError", "save_png"]

# The unprivileged user and group that sway runs as when the caller is root.
NOBODY = 65534
# The one output of the headless backend.
OUTPUT = "HEADLESS-1"
# A window's layout unchanged this long counts as settled: sway first shows
# a new floating window for about 0.2 s at another place, without its border.
LAYOUT_SETTLE_TIME = 0.4

SWAY_CONFIG = """\
xwayland disable
output {output} resolution {width}x{height} position 0 0 scale {scale}
seat seat0 xcursor_theme {cursor_theme} {cursor_size}
focus_follows_mouse no
"""

CURSOR_THEME = "transparent"
CURSOR_SIZE = 24
# The cursor names that sway and FLTK ask for (the X core cursor names and
# their CSS equivalents); each gets the same transparent image.
CURSOR_NAMES = (
    "left_ptr default arrow top_left_arrow text xterm ibeam pointer hand1 hand2 grab grabbing "
    "crosshair cross tcross wait watch progress left_ptr_watch move fleur all-scroll "
    "not-allowed help question_arrow context-menu cell copy alias no-drop "
    "n-resize s-resize e-resize w-resize ne-resize nw-resize se-resize sw-resize "
    "ns-resize ew-resize nesw-resize nwse-resize col-resize row-resize "
    "top_side bottom_side left_side right_side top_left_corner top_right_corner "
    "bottom_left_corner bottom_right_corner sb_h_double_arrow sb_v_double_arrow "
    "size_hor size_ver size_bdiag size_fdiag").split()


def _transparent_xcursor(size):
    """An Xcursor file of one fully transparent image of size x size."""
    image_type, toc_position = 0xFFFD0002, 16 + 12
    header = struct.pack("<4sIII", b"Xcur", 16, 0x10000, 1)
    toc = struct.pack("<III", image_type, size, toc_position)
    image = struct.pack("<IIIIIIIII", 36, image_type, size, 1, size, size, 0, 0, 0)
    return header + toc + image + bytes(4 * size * size)


def _write_cursor_theme(icons_dir):
    """Writes the transparent theme into icons_dir/CURSOR_THEME/cursors/."""
    cursors = os.path.join(icons_dir, CURSOR_THEME, "cursors")
    os.makedirs(cursors)
    with open(os.path.join(cursors, CURSOR_NAMES[0]), "wb") as cursor:
        cursor.write(_transparent_xcursor(CURSOR_SIZE))
    for name in CURSOR_NAMES[1:]:
        os.symlink(CURSOR_NAMES[0], os.path.join(cursors, name))
    with open(os.path.join(icons_dir, CURSOR_THEME, "index.theme"), "w") as index:
        index.write("[Icon Theme]\nName=%s\n" % CURSOR_THEME)


def _require_programs(*names):
    missing = [name for name in names if shutil.which(name) is None]
    if missing:
        raise unittest.SkipTest("the Wayland tests need %s (Debian packages sway, grim, util-linux)"
                                % ", ".join(missing))


def _windows(node):
    """Every application window (a node with a pid) in a sway tree, depth first."""
    if node.get("pid") is not None and node.get("type") in ("con", "floating_con"):
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from _windows(child)


class WaylandServer(XServer):
    """A private headless sway with one output of width x height screen pixels at `scale`.

    Its clients get the pinned environment of XServer.env(), on Wayland.
    """

    def __init__(self, width=1024, height=768, timeout=DEFAULT_TIMEOUT, scale=1):
        super().__init__(width, height, timeout, scale)
        self._base = None  # sway's config, runtime directory and cursor theme
        self._input = None  # the input client
        self.wayland_display = None
        self.ipc_socket = None

    # ---- life cycle -------------------------------------------------------

    def start(self):
        """Starts sway and the input client; returns once both answer."""
        _require_programs("sway", "swaymsg", "grim", "setpriv")
        input_client = os.environ.get("BSPLINE_WAYLAND_INPUT", "")
        if not os.access(input_client, os.X_OK):
            raise unittest.SkipTest("BSPLINE_WAYLAND_INPUT names no input client (%r): CTest sets "
                                    "it where wayland-client and xkbcommon were found"
                                    % input_client)
        self._make_home()
        try:
            self._start_sway()
            self._wait_for_sockets()
            self._start_input(input_client)
        except BaseException:
            self.stop()
            raise

    def _runtime_dir(self):
        return os.path.join(self._base, "runtime")

    def _start_sway(self):
        """sway, as `nobody` when the caller is root, in a directory that both can reach."""
        self._base = tempfile.mkdtemp(prefix="wlharness-")
        os.chmod(self._base, 0o755)
        os.mkdir(self._runtime_dir(), 0o700)
        icons = os.path.join(self._base, "icons")
        _write_cursor_theme(icons)
        config = os.path.join(self._base, "sway.conf")
        with open(config, "w") as out:
            out.write(SWAY_CONFIG.format(output=OUTPUT, width=self.width, height=self.height,
                                         scale=self.scale, cursor_theme=CURSOR_THEME,
                                         cursor_size=CURSOR_SIZE))
        command = ["sway", "--config", config]
        if os.geteuid() == 0:
            os.chown(self._runtime_dir(), NOBODY, NOBODY)
            # The parent-death signal does not survive the change of user,
            # so setpriv sets it again for sway.
            command = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                       "--pdeathsig", "KILL"] + command
        environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self._base,
            "XDG_RUNTIME_DIR": self._runtime_dir(), "LC_ALL": "C.UTF-8",
            "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
            "XCURSOR_PATH": icons, "XCURSOR_THEME": CURSOR_THEME, "XCURSOR_SIZE": str(CURSOR_SIZE)}
        self._log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(command, env=environment, cwd=self._base,
                                     stdin=subprocess.DEVNULL, stdout=self._log, stderr=self._log,
                                     preexec_fn=_own_session_dying_with_parent)

    def _wait_for_sockets(self):
        """Waits for sway's Wayland socket and its IPC socket, and for an answer on the latter."""
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise HarnessError("sway ended with %d at start: %s" % (self.proc.returncode, self.log()))
            displays = glob.glob(os.path.join(self._runtime_dir(), "wayland-[0-9]"))
            sockets = glob.glob(os.path.join(self._runtime_dir(), "sway-ipc.*.sock"))
            if displays and sockets:
                self.wayland_display = os.path.basename(displays[0])
                self.ipc_socket = sockets[0]
                if self.swaymsg("get_outputs", check=False) is not None:
                    return
            time.sleep(POLL_INTERVAL)
        raise HarnessError("sway did not open its sockets within %.0f s: %s" % (self.timeout, self.log()))

    def _start_input(self, input_client):
        self._input = subprocess.Popen([input_client], env=self.env(), stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       preexec_fn=_own_session_dying_with_parent,
                                       universal_newlines=True, bufsize=1)
        line = self._input.stdout.readline().strip()
        if line != "ready":
            raise HarnessError("the input client did not start (%r): %s"
                               % (line, self._input.stderr.read()))

    def stop(self):
        """Ends the input client, then sway; programs on the server must have ended first."""
        if self._input is not None:
            self._input.stdin.close()
            _kill_group(self._input)
            self._input.stdout.close()
            self._input.stderr.close()
            self._input = None
        super().stop()
        if self._base is not None:
            shutil.rmtree(self._base, ignore_errors=True)
            self._base = None

    # ---- what clients see -------------------------------------------------

    def env(self):
        """XServer.env() with the Wayland display in place of the X one.

        FLTK_BACKEND=wayland makes FLTK 1.4 fail rather than fall back to
        X11. The server's scale is the output's, which FLTK multiplies by its
        own FLTK_SCALING_FACTOR: that stays 1. The cursor theme needs
        XCURSOR_SIZE as well before FLTK takes it.
        """
        env = super().env()
        for name in ("DISPLAY", "XENVIRONMENT"):
            env.pop(name, None)
        env.update(WAYLAND_DISPLAY=self.wayland_display, XDG_RUNTIME_DIR=self._runtime_dir(),
                   SWAYSOCK=self.ipc_socket or "", FLTK_BACKEND="wayland", FLTK_SCALING_FACTOR="1",
                   XCURSOR_PATH=os.path.join(self._base, "icons"), XCURSOR_THEME=CURSOR_THEME,
                   XCURSOR_SIZE=str(CURSOR_SIZE))
        return env

    def swaymsg(self, message_type, *command, check=True):
        """Sends one IPC message to sway; returns its answer decoded from JSON (None on failure
        when not `check`)."""
        result = subprocess.run(["swaymsg", "--raw", "--type", message_type, *command],
                                env=self.env(), stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=self.timeout)
        if result.returncode != 0:
            if check:
                raise HarnessError("swaymsg -t %s %s failed (%d): %s" % (
                    message_type, " ".join(command), result.returncode,
                    (result.stdout + result.stderr).decode(errors="replace")))
            return None
        return json.loads(result.stdout)

    def windows(self):
        """The application windows sway shows, as nodes of its tree."""
        return list(_windows(self.swaymsg("get_tree")))

    def visible_windows(self):
        """{window id: title} of every window sway shows."""
        return {node["id"]: node.get("name") for node in self.windows() if node.get("visible")}

    def screenshot(self, box=None):
        """The screen, or the box (left, top, right, bottom) of it in screen pixels, as an RGB array."""
        command = ["grim", "-t", "ppm", "-s", str(self.scale)]
        if box is not None:
            left, top, right, bottom = (coordinate / self.scale for coordinate in box)
            command += ["-g", "%g,%g %gx%g" % (left, top, right - left, bottom - top)]
        ppm = subprocess.run(command + ["-"], env=self.env(), capture_output=True, check=True,
                             timeout=self.timeout).stdout
        return _ppm_to_array(ppm)

    def set_scale(self, scale):
        """Changes the output's scale while clients run; the screen keeps its size in screen pixels."""
        self.swaymsg("command", "output %s scale %s" % (OUTPUT, scale))
        self.scale = scale

    # ---- input ------------------------------------------------------------

    def input(self, command):
        """Sends one command to the input client (see virtual_input.cpp) and waits until sway has it."""
        self._input.stdin.write(command + "\n")
        answer = self._input.stdout.readline().strip()
        if answer != "ok":
            raise HarnessError("input %r: %s %s" % (command, answer or "no answer",
                                                  self._input.stderr.read() if not answer else ""))

    def pointer_to(self, x, y):
        """Moves the pointer to screen pixel (x, y), clamped to the screen as on X11."""
        x = min(max(int(x), 0), self.width - 1)
        y = min(max(int(y), 0), self.height - 1)
        self.input("move %d %d %d %d" % (x, y, self.width, self.height))


def _ppm_to_array(ppm):
    """The pixels of a binary PPM (P6, maxval 255) as an RGB array."""
    fields, position = [], 0
    while len(fields) < 4:  # magic, width, height, maxval; no comments in grim's output
        end = position
        while ppm[end:end + 1].isspace():
            end += 1
        start = end
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[start:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise HarnessError("grim wrote no 8-bit PPM: %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(ppm, dtype=np.uint8, count=width * height * 3, offset=position + 1)
    return pixels.reshape(height, width, 3).copy()


class App(XApp):
    """A program running on a WaylandServer, with its one top-level window.

    The window is found by the program's process id and its title, and is
    awaited until its place on the screen stays still.
    """

    def _wait_for_window(self):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise HarnessError("%s ended with %d before showing its window; stderr: %r"
                                   % (self.argv[0], self.proc.returncode, self.output()[1]))
            node = self._own_window()
            if node is not None:
                self.window = node["id"]
                return self._wait_for_settled_layout(deadline)
            time.sleep(POLL_INTERVAL)
        raise HarnessError("no window titled %r was shown within %.0f s; windows: %r"
                           % (self.title, self.timeout, self.server.visible_windows()))

    def _own_window(self):
        for node in self.server.windows():
            if node["pid"] == self.proc.pid and node.get("name") == self.title and node.get("visible"):
                return node
        return None

    def _wait_for_settled_layout(self, deadline):
        layout, since = None, time.monotonic()
        while time.monotonic() < deadline:
            current = self.geometry()
            if current != layout:
                layout, since = current, time.monotonic()
            elif time.monotonic() - since >= LAYOUT_SETTLE_TIME:
                return self.window
            time.sleep(POLL_INTERVAL)
        raise HarnessError("the window of %s kept moving for %.0f s" % (self.argv[0], self.timeout))

    def node(self):
        """The window's node in sway's tree."""
        for node in self.server.windows():
            if node["id"] == self.window:
                return node
        raise HarnessError("sway shows no window %s any more" % self.window)

    def geometry(self):
        """(left, top, width, height) of the client area, in screen pixels."""
        node = self.node()
        rect, inner, scale = node["rect"], node["window_rect"], self.server.scale
        return (int((rect["x"] + inner["x"]) * scale), int((rect["y"] + inner["y"]) * scale),
                int(inner["width"] * scale), int(inner["height"] * scale))

    def wait_for_size(self, width, height):
        """Waits until the client area is width x height screen pixels and
        stays put (say, after the output's scale changed); updates the geometry."""
        deadline = time.monotonic() + self.timeout
        while self.geometry()[2:] != (width, height):
            if time.monotonic() > deadline:
                raise HarnessError("the window is %s, not %dx%d" % (self.geometry()[2:], width, height))
            time.sleep(POLL_INTERVAL)
        self._wait_for_settled_layout(deadline)
        self.left, self.top, self.width, self.height = self.geometry()

    def window_title(self):
        return self.node().get("name")

    def shell_and_app_id(self):
        """(shell, app_id) that sway reports for the window: ('xdg_shell', ...) for a
        native Wayland client."""
        node = self.node()
        return node.get("shell"), node.get("app_id")

    def close_window(self):
        """Asks the program to close its window, as the compositor's close does."""
        self.server.swaymsg("command", "[con_id=%d] kill" % self.window)

    # ---- input ------------------------------------------------------------

    def focus(self):
        """Gives the window the keyboard focus and waits until sway reports it."""
        self.server.swaymsg("command", "[con_id=%d] focus" % self.window)
        deadline = time.monotonic() + self.timeout
        while not self.node().get("focused"):
            if time.monotonic() > deadline:
                raise HarnessError("sway did not focus the window of %s" % self.argv[0])
            time.sleep(POLL_INTERVAL)

    def xdotool(self, *commands):
        raise HarnessError("no xdotool on Wayland: use move, press, release, key")

    def move(self, x, y):
        self.server.pointer_to(self.left + int(x), self.top + int(y))

    def press(self, button=1):
        self.server.input("press %d" % button)

    def release(self, button=1):
        self.server.input("release %d" % button)

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)

    def key(self, *names, delay_ms=12):
        """Presses and releases each key in turn (names as on X11: 'r', 'shift+r', 'Escape')."""
        for name in names:
            self.server.input("key %s" % name)
            time.sleep(delay_ms / 1000.0)

    def key_down(self, name):
        self.server.input("keydown %s" % name)

    def key_up(self, name):
        self.server.input("keyup %s" % name)
