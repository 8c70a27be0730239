"""What the Wayland backends (sway, mutter, kwin) share.

Each compositor runs headless and private: its own runtime directory (where
its Wayland socket is), its own buses where it needs them, and no Xwayland.
Where the caller is root it runs as the unprivileged user `nobody` (setpriv)
unless it cannot; the runtime directory is made so that the programs under
test, started as the caller, reach it as well. `nobody` cannot be expected
to reach the caller's folders (a clone in root's home is mode 700, and so is
a folder made by mktemp -d): what runs as it, or what it reads, lives in the
compositor's own folder (see private_copy).

Pixels: the server's width and height, App's geometry, pointer positions and
pictures are screen pixels. With an output scale of 2 a window of 800 x 600
logical pixels covers 1600 x 1200 of them, as FLTK_SCALING_FACTOR=2 does on
X11.

The compositors draw the pointer into the picture they show; a cursor theme
of transparent cursors, made at start and given to the compositor and to
FLTK, keeps it out of the screenshots.

A backend's server offers, beside base.Server's operations, the input its App
uses: pointer_to(x, y) in screen pixels, button(number, pressed) and
key(name, pressed) with X keysym names ('r', 'shift+r', 'Escape').
"""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

import numpy as np

from harness import base
from harness.base import POLL_INTERVAL, HarnessError

# The unprivileged user and group that a compositor runs as when the caller is root.
NOBODY = 65534

# A window's layout unchanged this long counts as settled: a compositor may
# first show a new window for a moment at another place, or without its border.
LAYOUT_SETTLE_TIME = 0.4

# How far in from a title bar's ends its rounded corners reach.
CORNER = 4

CURSOR_THEME = "transparent"
CURSOR_SIZE = 24
# The cursor names that compositors and FLTK ask for (the X core cursor names and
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


class WaylandServer(base.Server):
    """A private headless compositor; a backend gives start(), screenshot() and the input."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._base = None  # the compositor's home, runtime directory and cursor theme
        self._input = None  # the input client, where the backend has one
        self.wayland_display = None

    # ---- the compositor's folders and process -------------------------------

    def make_base(self):
        """The pinned home of the clients, and the compositor's own folders:
        a home, a runtime directory (owned by `nobody` when the caller is root)
        and the transparent cursor theme."""
        self.make_home()
        self._base = tempfile.mkdtemp(prefix="harness-wayland-")
        os.chmod(self._base, 0o755)
        os.mkdir(self.runtime_dir(), 0o700)
        if os.geteuid() == 0:  # the compositor's home and runtime directory
            os.chown(self._base, NOBODY, NOBODY)
            os.chown(self.runtime_dir(), NOBODY, NOBODY)
        _write_cursor_theme(self.icons_dir())

    def base_path(self, *names):
        return os.path.join(self._base, *names)

    def runtime_dir(self):
        return self.base_path("runtime")

    def private_copy(self, program):
        """A copy of `program` in the compositor's folder, which `nobody` can
        run whatever the mode of the folder the program was built in."""
        copy = self.base_path(os.path.basename(program))
        shutil.copyfile(program, copy)
        os.chmod(copy, 0o755)
        return copy

    def icons_dir(self):
        return self.base_path("icons")

    def unprivileged(self, command):
        """command run as `nobody` when the caller is root. The parent-death
        signal does not survive the change of user, so setpriv sets it again."""
        if os.geteuid() != 0:
            return command
        return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                "--pdeathsig", "KILL"] + command

    def compositor_env(self, **extra):
        """The compositor's environment: nothing of the caller's desktop."""
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self._base,
               "XDG_RUNTIME_DIR": self.runtime_dir(), "LC_ALL": "C.UTF-8",
               "FONTCONFIG_FILE": os.path.join(self._home, "fonts.conf"),
               "XCURSOR_PATH": self.icons_dir(), "XCURSOR_THEME": CURSOR_THEME,
               "XCURSOR_SIZE": str(CURSOR_SIZE)}
        env.update(extra)
        return env

    def start_compositor(self, command, env):
        """Starts the compositor (as `nobody` when the caller is root); its output goes to log()."""
        log = self.open_log()
        self.proc = subprocess.Popen(self.unprivileged(command), env=env, cwd=self._base,
                                     stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                     preexec_fn=base.own_session_dying_with_parent)

    def wait_for(self, ready, what, proc=None):
        """Polls ready() until it is true, failing when `proc` (by default the
        compositor) ends or time runs out."""
        proc = proc or self.proc
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                raise HarnessError("%s ended with %d while %s was awaited: %s"
                                   % (proc.args[0], proc.returncode, what, self.log()))
            if ready():
                return
            time.sleep(POLL_INTERVAL)
        raise HarnessError("%s not there within %.0f s: %s" % (what, self.timeout, self.log()))

    def wait_for_socket(self, name):
        """Waits for the compositor's Wayland socket `name` in the runtime directory."""
        self.wait_for(lambda: os.path.exists(os.path.join(self.runtime_dir(), name)),
                      "the Wayland socket %s" % name)
        self.wayland_display = name

    def start_input_client(self, command):
        """Starts the project's input client (see InputClient) with `command`."""
        self._input = InputClient(command, self.env())

    def stop(self):
        """Ends the input client, then the compositor; programs on the server
        must have ended first."""
        if self._input is not None:
            self._input.stop()
            self._input = None
        super().stop()
        if self._base is not None:
            shutil.rmtree(self._base, ignore_errors=True)
            self._base = None

    # ---- what clients see -------------------------------------------------

    def env(self):
        """The pinned environment (base.Server.pinned_env) on this compositor.

        FLTK_BACKEND=wayland makes FLTK 1.4 fail rather than fall back to
        X11. The server's scale is the output's, which FLTK multiplies by its
        own FLTK_SCALING_FACTOR: that stays 1. The cursor theme needs
        XCURSOR_SIZE as well before FLTK takes it.
        """
        env = self.pinned_env()
        for name in ("DISPLAY", "XENVIRONMENT"):  # a client here sees no X server
            env.pop(name, None)
        env.update(WAYLAND_DISPLAY=self.wayland_display, XDG_RUNTIME_DIR=self.runtime_dir(),
                   FLTK_BACKEND="wayland", FLTK_SCALING_FACTOR="1",
                   XCURSOR_PATH=self.icons_dir(), XCURSOR_THEME=CURSOR_THEME,
                   XCURSOR_SIZE=str(CURSOR_SIZE))
        return env

    # ---- input, through the input client -------------------------------------

    def clamp(self, x, y):
        """A screen pixel moved onto the screen, as the pointer is on X11."""
        return min(max(int(x), 0), self.width - 1), min(max(int(y), 0), self.height - 1)

    def pointer_to(self, x, y):
        """Moves the pointer to screen pixel (x, y), clamped to the screen as on X11."""
        x, y = self.clamp(x, y)
        self._input.send("move %d %d %d %d" % (x, y, self.width, self.height))

    def button(self, number, pressed):
        self._input.send("%s %d" % ("press" if pressed else "release", number))

    def key(self, name, pressed):
        self._input.send("%s %s" % ("keydown" if pressed else "keyup", name))


# A session bus on which the caller (root) and a compositor (nobody) meet.
# It starts no services of its own.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def dbus_module(packages):
    """Python's dbus module; raises unittest.SkipTest, naming the apt-get line
    of `packages`, where python3-dbus is missing."""
    try:
        import dbus
    except ImportError:
        raise unittest.SkipTest("these tests need python3-dbus; to run them: apt-get install "
                                + " ".join(packages))
    return dbus


class SessionBus:
    """A private session bus daemon in the server's runtime directory (as
    `nobody` under root), and the caller's connection to it. `mainloop`, a
    dbus main loop, lets the connection receive signals."""

    def __init__(self, server, packages, mainloop=None):
        self.path = os.path.join(server.runtime_dir(), "bus")
        config = server.base_path("bus.conf")
        with open(config, "w") as out:
            out.write(BUS_CONFIG.format(socket=self.path))
        self.address = "unix:path=" + self.path
        self.proc = subprocess.Popen(
            server.unprivileged(["dbus-daemon", "--config-file=" + config, "--nofork"]),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=base.own_session_dying_with_parent)
        server.wait_for(lambda: os.path.exists(self.path), "the session bus", self.proc)
        self.connection = dbus_module(packages).bus.BusConnection(self.address, mainloop=mainloop)

    def interface(self, service, path, name):
        """A proxy of the interface `name` of the object `path` of `service`. No
        introspection: the object may not be there yet, and calls name their
        signatures where a service overloads a method."""
        obj = self.connection.get_object(service, path, introspect=False)
        return dbus_module(()).Interface(obj, name)

    def stop(self):
        self.connection.close()
        base.kill_group(self.proc)


class InputClient:
    """One of the project's Wayland input clients (tests/wayland/): it gives the
    compositor's seat a pointer and a keyboard, keeps them for its whole life,
    and answers each command line with "ok" once the compositor has it:
    move X Y WIDTH HEIGHT, press N, release N, key NAME, keydown NAME, keyup NAME.
    `command` starts it."""

    def __init__(self, command, env):
        program = command[-1]
        self._proc = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      preexec_fn=base.own_session_dying_with_parent,
                                      universal_newlines=True, bufsize=1)
        line = self._proc.stdout.readline().strip()
        if line != "ready":
            raise HarnessError("the input client %s did not start (%r): %s"
                               % (program, line, self._proc.stderr.read()))

    def send(self, command):
        """Sends one command and waits until the compositor has handled it."""
        self._proc.stdin.write(command + "\n")
        answer = self._proc.stdout.readline().strip()
        if answer != "ok":
            raise HarnessError("input %r: %s %s" % (command, answer or "no answer",
                                                  self._proc.stderr.read() if not answer else ""))

    def stop(self):
        self._proc.stdin.close()
        base.kill_group(self._proc)
        self._proc.stdout.close()
        self._proc.stderr.close()


def input_client_program(variable):
    """The input client named by the environment variable `variable` (CTest sets it
    where the client was built); raises unittest.SkipTest when it names none."""
    program = os.environ.get(variable, "")
    if not os.access(program, os.X_OK):
        raise unittest.SkipTest("%s names no input client (%r): CTest sets it where "
                                "wayland-client and xkbcommon were found" % (variable, program))
    return program


class App(base.App):
    """A program running on a Wayland compositor, with its one top-level window.

    Input goes through the server's pointer_to, button and key; a backend
    gives find_window(), the window's geometry, title and focus.
    """

    def _wait_for_window(self):
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise self.ended_early()
            self.window = self.find_window()
            if self.window is not None:
                self.wait_for_settled_layout(deadline)
                return self.window
            time.sleep(POLL_INTERVAL)
        raise HarnessError("no window titled %r was shown within %.0f s; windows: %r"
                           % (self.title, self.timeout, self.server.visible_windows()))

    def wait_for_settled_layout(self, deadline):
        """Waits until the window's geometry stays unchanged for LAYOUT_SETTLE_TIME."""
        layout, since = None, time.monotonic()
        while time.monotonic() < deadline:
            current = self.geometry()
            if current != layout:
                layout, since = current, time.monotonic()
            elif time.monotonic() - since >= LAYOUT_SETTLE_TIME:
                return layout
            time.sleep(POLL_INTERVAL)
        raise HarnessError("the window of %s kept moving for %.0f s" % (self.argv[0], self.timeout))

    def wait_for_size(self, width, height):
        """Waits until the client area is width x height screen pixels and
        stays put (say, after the output's scale changed); updates the geometry."""
        deadline = time.monotonic() + self.timeout
        while self.geometry()[2:] != (width, height):
            if time.monotonic() > deadline:
                raise HarnessError("the window is %s, not %dx%d" % (self.geometry()[2:], width, height))
            time.sleep(POLL_INTERVAL)
        self.left, self.top, self.width, self.height = self.wait_for_settled_layout(deadline)

    def xdotool(self, *commands):
        raise HarnessError("no xdotool on Wayland: use move, press, release, key")

    def close_from_title_bar(self):
        """Clicks the close button of the window's title bar (see title_bar): the
        rightmost of the marks on it, as desktops put it."""
        left, top, right, bottom = self.title_bar()
        # Not the rounded corners, whose outside shows the desktop's background.
        marks = [mark for mark in bar_marks(self.server.screenshot((left, top, right, bottom)))
                 if mark[0] > CORNER and mark[1] < right - left - 1 - CORNER]
        if not marks:
            raise HarnessError("no buttons in the title bar at %s" % ((left, top, right, bottom),))
        first, last, row = marks[-1]
        self.server.pointer_to(left + (first + last) // 2, top + row)
        self.server.button(1, True)
        self.server.button(1, False)

    def move(self, x, y):
        self.server.pointer_to(self.left + int(x), self.top + int(y))

    def press(self, button=1):
        self.server.button(button, True)

    def release(self, button=1):
        self.server.button(button, False)

    def key(self, *names, delay_ms=12):
        """Presses and releases each key in turn (names as on X11: 'r', 'shift+r', 'Escape')."""
        for name in names:
            self.server.key(name, True)
            self.server.key(name, False)
            time.sleep(delay_ms / 1000.0)

    def key_down(self, name):
        self.server.key(name, True)

    def key_up(self, name):
        self.server.key(name, False)


def bar_marks(picture, contrast=96, gap=6):
    """The marks on a bar (a title bar, say): runs of columns with pixels that
    stand out from the bar's own colour (its commonest) by more than
    `contrast` in a channel, apart by more than `gap` columns, from left to
    right, as (first column, last column, middle row of their pixels)."""
    ink = bar_ink(picture, contrast)
    columns = np.flatnonzero(ink.any(axis=0))
    marks = []
    for group in np.split(columns, np.flatnonzero(np.diff(columns) > gap) + 1):
        if len(group):
            rows = np.flatnonzero(ink[:, group[0]:group[-1] + 1].any(axis=1))
            marks.append((int(group[0]), int(group[-1]), int((rows[0] + rows[-1]) // 2)))
    return marks


def bar_ink(picture, contrast=96):
    """The pixels of a bar that stand out from its commonest colour (see bar_marks)."""
    background = np.median(picture.reshape(-1, 3), axis=0)
    return (np.abs(picture.astype(int) - background) > contrast).any(axis=2)


def ppm_to_array(ppm):
    """The pixels of a binary PPM (P6, maxval 255, no comments) as an RGB array."""
    fields, position = [], 0
    while len(fields) < 4:  # magic, width, height, maxval
        end = position
        while ppm[end:end + 1].isspace():
            end += 1
        start = end
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[start:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise HarnessError("no 8-bit PPM: %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(ppm, dtype=np.uint8, count=width * height * 3, offset=position + 1)
    return pixels.reshape(height, width, 3).copy()
