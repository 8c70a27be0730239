"""mutter (GNOME's compositor, 43): headless, input through its RemoteDesktop
D-Bus interface, pictures through its ScreenCast interface and PipeWire, on
a private session bus.

mutter runs headless with one virtual monitor of the asked size and scale
(set through its DisplayConfig interface), no Xwayland and no GNOME Shell
(gnome-shell would start in the Overview, needs a system bus and refuses
screenshots to callers without a well-known name). Under root it runs as
`nobody`, with its bus, PipeWire and WirePlumber.

mutter draws no decorations for Wayland clients: FLTK's bundled libdecor
draws the title bar "B-spline" and its buttons itself, above the canvas.
mutter offers no way to list windows without GNOME Shell, so the window is
found on the screen: the canvas of 800 x 600 of the editor's pixels, white
all round at start, below libdecor's title bar.

- Input: one RemoteDesktop session, whose virtual pointer and keyboard live
  as long as it does. Absolute pointer motion is given in the coordinates of
  a ScreenCast stream of the monitor, made for the session.
- Pictures: that stream, read by GStreamer (gst-launch-1.0 pipewiresrc) as
  raw frames; a screenshot is the latest frame. mutter sends a frame when
  the screen changes, with the pointer left out (cursor-mode hidden).

Missing programs or packages raise unittest.SkipTest with the reason and the
apt-get line.
"""

import ctypes
import os
import subprocess
import threading
import time
import unittest

import numpy as np

from harness import base, wayland
from harness.base import POLL_INTERVAL, HarnessError

PACKAGES = ("mutter", "pipewire", "wireplumber", "gstreamer1.0-pipewire", "gstreamer1.0-tools",
            "gstreamer1.0-plugins-base", "dbus", "python3-dbus", "python3-gi")
SOCKET = "wayland-harness"
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"

# Evdev codes of the mouse buttons (linux/input-event-codes.h).
BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}
# xdotool's short names of the modifiers, as X keysym names.
MODIFIERS = {"shift": "Shift_L", "ctrl": "Control_L", "control": "Control_L", "alt": "Alt_L",
             "super": "Super_L"}
SETTINGS = """[org/gnome/desktop/interface]
cursor-theme='{theme}'
cursor-size={size}
"""
# The height of libdecor's title bar may be anything up to this.
MAX_TITLE_BAR = 64

_xkbcommon = None


def keysym(name):
    """The X keysym of a key name ('r', 'Escape', 'shift'), by xkbcommon."""
    global _xkbcommon
    if _xkbcommon is None:
        _xkbcommon = ctypes.CDLL("libxkbcommon.so.0")
        _xkbcommon.xkb_keysym_from_name.restype = ctypes.c_uint32
        _xkbcommon.xkb_keysym_from_name.argtypes = [ctypes.c_char_p, ctypes.c_int]
    symbol = _xkbcommon.xkb_keysym_from_name(MODIFIERS.get(name, name).encode(), 0)
    if symbol == 0:
        raise HarnessError("no key named %r" % name)
    return symbol


class FrameReader:
    """The frames of a PipeWire stream, read by gst-launch-1.0 as raw RGBx
    images of width x height; latest() is the newest."""

    def __init__(self, node, width, height, env):
        self._size = (height, width)
        self._frame = None
        self._proc = subprocess.Popen(
            ["gst-launch-1.0", "-q", "pipewiresrc", "path=%d" % node, "always-copy=true", "!",
             "videoconvert", "!", "video/x-raw,format=RGBx,width=%d,height=%d" % (width, height),
             "!", "fdsink", "fd=1"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            preexec_fn=base.own_session_dying_with_parent)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        height, width = self._size
        size = 4 * width * height
        while True:
            data = self._proc.stdout.read(size)
            if len(data) < size:
                return
            self._frame = np.frombuffer(data, np.uint8).reshape(height, width, 4)[..., :3]

    def latest(self, timeout):
        """The newest frame; waits up to `timeout` seconds for the first."""
        deadline = time.monotonic() + timeout
        while self._frame is None:
            if self._proc.poll() is not None or time.monotonic() > deadline:
                raise HarnessError("no picture came from the screen cast (gst-launch-1.0 %s)"
                                   % ("ended" if self._proc.poll() is not None else "is silent"))
            time.sleep(POLL_INTERVAL)
        return self._frame

    def stop(self):
        base.kill_group(self._proc)
        self._proc.stdout.close()
        self._thread.join(timeout=5)


class MutterServer(wayland.WaylandServer):
    """A private headless mutter with one virtual monitor of width x height pixels at `scale`."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.bus = None
        self._helpers = []  # PipeWire and WirePlumber
        self._session = self._stream = self._frames = None

    def start(self):
        """Starts the bus, PipeWire, WirePlumber and mutter, then the remote
        desktop session and its screen cast; returns once a picture came."""
        base.require_programs("the mutter tests", ("mutter", "pipewire", "wireplumber",
                                                   "gst-launch-1.0", "gst-inspect-1.0",
                                                   "dbus-daemon", "setpriv"), PACKAGES)
        if subprocess.run(["gst-inspect-1.0", "pipewiresrc"], capture_output=True).returncode:
            raise unittest.SkipTest("the mutter tests need GStreamer's pipewiresrc; to run them: "
                                    "apt-get install " + " ".join(PACKAGES))
        dbus = wayland.dbus_module(PACKAGES)
        try:
            from dbus.mainloop.glib import DBusGMainLoop
            from gi.repository import GLib
        except ImportError:
            raise unittest.SkipTest("the mutter tests need python3-gi; to run them: apt-get install "
                                    + " ".join(PACKAGES))
        self._glib = GLib
        self.make_base()
        try:
            self.bus = wayland.SessionBus(self, PACKAGES, mainloop=DBusGMainLoop())
            env = self.compositor_env(DBUS_SESSION_BUS_ADDRESS=self.bus.address,
                                      GSETTINGS_BACKEND="keyfile",
                                      XDG_CONFIG_HOME=self._write_settings())
            self._start_pipewire(env)
            self.start_compositor(["mutter", "--headless", "--wayland", "--no-x11",
                                   "--virtual-monitor", "%dx%d" % (self.width, self.height),
                                   "--wayland-display=" + SOCKET], env)
            self.wait_for_socket(SOCKET)
            self.wait_for(lambda: self.bus.connection.name_has_owner(REMOTE_DESKTOP),
                          "mutter's remote desktop interface")
            if self.scale != 1:
                self.set_scale(self.scale)
            self._start_remote_desktop(dbus)
        except BaseException:
            self.stop()
            raise

    def _write_settings(self):
        """mutter's settings, in a key file of GSettings' own; returns its
        configuration folder. The cursor theme is the transparent one, which
        mutter takes from these settings rather than from XCURSOR_THEME."""
        folder = self.base_path("config")
        os.makedirs(os.path.join(folder, "glib-2.0", "settings"))
        with open(os.path.join(folder, "glib-2.0", "settings", "keyfile"), "w") as keyfile:
            keyfile.write(SETTINGS.format(theme=wayland.CURSOR_THEME, size=wayland.CURSOR_SIZE))
        if os.geteuid() == 0:
            for path in (folder, os.path.join(folder, "glib-2.0"),
                         os.path.join(folder, "glib-2.0", "settings")):
                os.chown(path, wayland.NOBODY, wayland.NOBODY)
        return folder

    def _start_pipewire(self, env):
        """PipeWire, which carries the screen cast, and WirePlumber, its session manager."""
        for program in ("pipewire", "wireplumber"):
            self._helpers.append(subprocess.Popen(
                self.unprivileged([program]), env=env, cwd=self._base, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=base.own_session_dying_with_parent))
            if program == "pipewire":
                self.wait_for(lambda: os.path.exists(os.path.join(self.runtime_dir(), "pipewire-0")),
                              "PipeWire's socket", self._helpers[0])

    def _start_remote_desktop(self, dbus):
        """A remote desktop session with a screen cast of the monitor, started;
        then the first picture, and a first key (see below)."""
        desktop = self.bus.interface(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                                     REMOTE_DESKTOP)
        session_path = desktop.CreateSession()
        self._session = self.bus.interface(REMOTE_DESKTOP, session_path, REMOTE_DESKTOP + ".Session")
        session_id = self.bus.interface(REMOTE_DESKTOP, session_path, "org.freedesktop.DBus.Properties") \
            .Get(REMOTE_DESKTOP + ".Session", "SessionId")
        cast = self.bus.interface(SCREEN_CAST, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST)
        cast_path = cast.CreateSession({"remote-desktop-session-id": session_id}, signature="a{sv}")
        cast_session = self.bus.interface(SCREEN_CAST, cast_path, SCREEN_CAST + ".Session")
        # The monitor, without the pointer (cursor-mode 0: hidden).
        self._stream = cast_session.RecordMonitor("", {"cursor-mode": dbus.UInt32(0)},
                                                  signature="sa{sv}")
        nodes = []
        self.bus.connection.add_signal_receiver(
            lambda node: nodes.append(int(node)), "PipeWireStreamAdded",
            SCREEN_CAST + ".Stream", None, self._stream)
        self._session.Start()
        context = self._glib.MainContext.default()

        def stream_added():
            while context.iteration(False):  # hands the signals that came to the receiver
                pass
            return bool(nodes)
        self.wait_for(stream_added, "the screen cast's PipeWire stream")
        self._frames = FrameReader(nodes[0], self.width, self.height, self.env())
        self._frames.latest(self.timeout)
        # mutter makes its virtual keyboard when it is first used, and the
        # first key press is lost on the way: only its release arrives. A Shift
        # pressed and released first, while no program runs, takes that loss.
        self.key("shift", True)
        self.key("shift", False)

    def stop(self):
        """Ends the screen cast, mutter, PipeWire and the bus; programs on the
        server must have ended first."""
        if self._frames is not None:
            self._frames.stop()
            self._frames = None
        super().stop()
        for helper in self._helpers:
            base.kill_group(helper)
        self._helpers = []
        if self.bus is not None:
            self.bus.stop()
            self.bus = None

    def set_scale(self, scale):
        """Changes the monitor's scale (1 or 2), as GNOME's display settings do,
        also while clients run; the screen keeps its size in screen pixels.
        mutter lays out its headless monitor in physical pixels, so windows
        and the pointer stay in screen pixels."""
        config = self.bus.interface(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig",
                                    DISPLAY_CONFIG)
        serial, monitors, _, _ = config.GetCurrentState()
        (connector, _, _, _), modes, _ = monitors[0]
        mode = next(mode[0] for mode in modes if mode[6].get("is-current"))
        # Method 1: a temporary configuration, not written to monitors.xml.
        config.ApplyMonitorsConfig(serial, 1, [(0, 0, float(scale), 0, True, [(connector, mode, {})])],
                                   {}, signature="uua(iiduba(ssa{sv}))a{sv}")
        self.scale = scale

    def visible_windows(self):
        """Nothing: mutter lists no windows without GNOME Shell."""
        return {}

    def screenshot(self, box=None):
        """The screen, or the box (left, top, right, bottom) of it, as an RGB array."""
        picture = self._frames.latest(self.timeout)
        if box is not None:
            left, top, right, bottom = box
            picture = picture[max(top, 0):bottom, max(left, 0):right]
        return picture.copy()

    # ---- input ------------------------------------------------------------

    def pointer_to(self, x, y):
        """Moves the pointer to screen pixel (x, y), clamped to the screen as on X11."""
        x, y = self.clamp(x, y)
        self._session.NotifyPointerMotionAbsolute(self._stream, float(x), float(y), signature="sdd")

    def button(self, number, pressed):
        self._session.NotifyPointerButton(BUTTONS[number], pressed, signature="ib")

    def key(self, name, pressed):
        """Presses or releases the keys of "mod+...+key": modifiers first on the
        way down, last on the way up."""
        symbols = [keysym(part) for part in name.split("+")]
        for symbol in (symbols if pressed else reversed(symbols)):
            self._session.NotifyKeyboardKeysym(symbol, pressed, signature="ub")


def find_canvas(picture, width, height):
    """(left, top) of a width x height box whose four edges are white in the
    picture, the topmost and then leftmost of them; None when there is none."""
    white = np.all(picture == 255, axis=2)
    rows, columns = white.shape
    # Runs of `width` white pixels in a row, by their first column.
    run = np.zeros_like(white, dtype=np.int32)
    run[:, -1] = white[:, -1]
    for column in range(columns - 2, -1, -1):
        run[:, column] = np.where(white[:, column], run[:, column + 1] + 1, 0)
    for top, left in np.argwhere(run[:rows - height + 1] >= width):
        bottom, right = top + height - 1, left + width - 1
        if (run[bottom, left] >= width and white[top:bottom + 1, left].all()
                and white[top:bottom + 1, right].all()):
            return int(left), int(top)
    return None


class App(wayland.App):
    """A program running on a MutterServer, with its one top-level window:
    the one canvas of 800 x 600 of its pixels on the screen, found while it
    is white all round, as at start."""

    SIZE = (800, 600)
    # The size that wait_for_size was last asked for: the canvas is found on
    # the screen by its size, so after the toolkit rescaled its window (the
    # zoom keys) it is looked for at the size the caller waits for.
    _awaited_size = None

    def _size(self):
        """The canvas's size in screen pixels: 800 x 600 at the server's scale,
        or the size last waited for."""
        if self._awaited_size is not None:
            return self._awaited_size
        return tuple(int(self.server.scale * extent) for extent in self.SIZE)

    def wait_for_size(self, width, height):
        self._awaited_size = (width, height)
        super().wait_for_size(width, height)

    def find_window(self):
        """(left, top) of the canvas on the screen, or None while there is none."""
        self._canvas = None
        return self._find_canvas()

    def _find_canvas(self):
        size = self._size()
        found = find_canvas(self.server.screenshot(), *size)
        if found is not None:
            self._canvas = found + size
        return found

    def geometry(self):
        """(left, top, width, height) of the client area, in screen pixels, as
        found on the screen last time it was white all round."""
        self._find_canvas()
        return self._canvas

    def title_bar(self):
        """(left, top, right, bottom) in screen pixels of the title bar that
        libdecor draws above the canvas: the rows above it of the colour of the
        row just above it."""
        left, top, width, _ = self.geometry()
        above = self.server.screenshot((left, max(top - MAX_TITLE_BAR, 0), left + width, top))
        colour = np.median(above[-1], axis=0)
        height = 0
        for row in above[::-1]:
            if np.abs(np.median(row, axis=0) - colour).max() > 8:
                break
            height += 1
        return left, top - height, left + width, top

    def close_window(self):
        """Closes the window as GNOME's users do: with the title bar's close button."""
        self.close_from_title_bar()

    def focus(self):
        """Gives the window the keyboard focus: a click on the canvas's
        bottom-right corner, away from the control points (mutter has no other
        way without GNOME Shell).

        Then the pointer leaves the window and comes back: libdecor puts a
        shadow surface around the window, and until that surface's input
        region is committed (libdecor draws its frame again once the window is
        active) the surface holds the pointer, so that the first drag on a
        new window went to it and was lost. Entering the window again
        afterwards ends that."""
        corner = (self.width - 2, self.height - 2)
        self.click(*corner)
        self.wait_stable()
        self.server.pointer_to(0, 0)
        self.move(*corner)

Server = MutterServer
