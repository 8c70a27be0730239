"""KWin (KDE Plasma's compositor, 5.27): headless, input through KWin's
fake-input protocol, screenshots and window facts through its D-Bus
interfaces, on a private session bus.

/usr/bin/kwin_wayland carries a file capability (cap_sys_resource) that
containers refuse to exec; a copy of the binary has none and runs. KWin
runs with its virtual backend (one output of the asked size and scale), no
lock screen, no global shortcuts and no activities, and with
KWIN_WAYLAND_NO_PERMISSION_CHECKS and KWIN_SCREENSHOT_NO_PERMISSION_CHECKS,
which open its fake-input protocol and its ScreenShot2 interface to the
tests. Its windows get server-side decorations from the Breeze theme
(kwin-style-breeze): without it they have no title bar at all.

Under root KWin, its session bus and the input client run as `nobody`: KWin
judges a client's right to the fake-input protocol by the program behind
its process, which it cannot read for a client of another user. The input
client runs from a copy in KWin's own folder, as `nobody` may not reach the
build folder it was built in.

- Input: tests/wayland/fake_input.cpp (its path in BSPLINE_KWIN_INPUT).
- Screenshots: org.kde.KWin.ScreenShot2.CaptureArea into a pipe.
- Windows: KWin scripts, loaded through org.kde.kwin.Scripting; what they
  print goes to KWin's log, where the harness reads it.

Missing programs raise unittest.SkipTest with the reason and the apt-get line.
"""

import glob
import itertools
import json
import os
import shutil
import time
import unittest

import numpy as np

from harness import base, wayland
from harness.base import POLL_INTERVAL, HarnessError

PACKAGES = ("kwin-wayland", "kwin-style-breeze", "plasma-wayland-protocols", "dbus", "python3-dbus")
BREEZE = "/usr/lib/*/qt5/plugins/org.kde.kdecoration2/breezedecoration.so"
SOCKET = "wayland-harness"

# Prints one JSON line per application window, each after the mark MARK,
# and the mark with "end" last.
WINDOWS_SCRIPT = """
var windows = workspace.clientList();
for (var i = 0; i < windows.length; i++) {
  var w = windows[i];
  if (w.pid <= 0 || !w.normalWindow) continue;
  print("MARK " + JSON.stringify({
    id: w.internalId.toString(), pid: w.pid, caption: w.caption,
    appId: w.resourceClass.toString(), active: w.active,
    frame: w.frameGeometry, buffer: w.bufferGeometry}));
}
print("MARK end");
"""

# Runs ACTION with `w` the window whose internal id is ID, and prints the
# mark with "end".
WINDOW_ACTION_SCRIPT = """
var windows = workspace.clientList();
for (var i = 0; i < windows.length; i++) {
  var w = windows[i];
  if (w.internalId.toString() == "ID") { ACTION }
}
print("MARK end");
"""


class KWinServer(wayland.WaylandServer):
    """A private headless KWin with one output of width x height screen pixels at `scale`."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.bus = None
        self._marks = itertools.count()

    def start(self):
        """Starts the bus, KWin and the input client; returns once KWin takes screenshots."""
        base.require_programs("the KWin tests", ("kwin_wayland", "dbus-daemon", "setpriv"), PACKAGES)
        if not glob.glob(BREEZE):
            raise unittest.SkipTest("the KWin tests need the Breeze decoration; to run them: "
                                    "apt-get install " + " ".join(PACKAGES))
        wayland.dbus_module(PACKAGES)
        input_client = wayland.input_client_program("BSPLINE_KWIN_INPUT")
        self.make_base()
        try:
            self.bus = wayland.SessionBus(self, PACKAGES)
            # The copy has no file capability, which would keep it from running here.
            kwin = self.private_copy(shutil.which("kwin_wayland"))
            command = [kwin, "--virtual", "--width", str(self.width // self.scale),
                       "--height", str(self.height // self.scale), "--scale", str(self.scale),
                       "--socket", SOCKET, "--no-lockscreen", "--no-global-shortcuts",
                       "--no-kactivities"]
            self.start_compositor(command, self.compositor_env(
                DBUS_SESSION_BUS_ADDRESS=self.bus.address, KWIN_WAYLAND_NO_PERMISSION_CHECKS="1",
                KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1", QT_QPA_PLATFORM="offscreen"))
            self.wait_for_socket(SOCKET)
            self.wait_for(self._takes_screenshots, "KWin's screenshot interface")
            self.start_input_client(self.unprivileged([self.private_copy(input_client)]))
        except BaseException:
            self.stop()
            raise

    def stop(self):
        """Ends the input client, KWin and its bus; programs on the server must have ended first."""
        super().stop()
        if self.bus is not None:
            self.bus.stop()
            self.bus = None

    # ---- D-Bus ----------------------------------------------------------------

    def _interface(self, path, name):
        return self.bus.interface("org.kde.KWin", path, name)

    def _takes_screenshots(self):
        try:
            self.screenshot((0, 0, 1, 1))
            return True
        except wayland.dbus_module(PACKAGES).exceptions.DBusException:
            return False

    def screenshot(self, box=None):
        """The screen, or the box (left, top, right, bottom) of it in screen pixels, as an RGB array."""
        dbus = wayland.dbus_module(PACKAGES)
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        read_end, write_end = os.pipe()
        try:
            screenshots = self._interface("/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2")
            # Logical coordinates in, screen pixels out.
            meta = screenshots.CaptureArea(
                left // self.scale, top // self.scale, -(-(right - left) // self.scale),
                -(-(bottom - top) // self.scale), {"native-resolution": True},
                dbus.types.UnixFd(write_end), signature="iiuua{sv}h", timeout=self.timeout)
        finally:
            os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            data = pipe.read()
        width, height, stride = int(meta["width"]), int(meta["height"]), int(meta["stride"])
        # QImage's 32-bit formats hold B, G, R, A in memory on a little-endian machine.
        pixels = np.frombuffer(data, np.uint8, count=stride * height).reshape(height, stride)
        return pixels[:, :4 * width].reshape(height, width, 4)[..., 2::-1].copy()

    def run_script(self, source):
        """Loads and runs a KWin script whose last line prints "MARK end"; returns
        the other lines it printed after MARK. (What a script prints goes to KWin's log.)"""
        mark = "harness-script-%d" % next(self._marks)
        path = self.base_path(mark + ".js")
        with open(path, "w") as script:
            script.write(source.replace("MARK", mark))
        scripting = self._interface("/Scripting", "org.kde.kwin.Scripting")
        if int(scripting.loadScript(path, mark, signature="ss")) < 0:
            raise HarnessError("KWin did not load the script %s" % path)
        try:
            scripting.start()  # runs the scripts loaded and not yet running: this one
            self.wait_for(lambda: mark + " end" in self.log(), "the output of a KWin script")
        finally:
            scripting.unloadScript(mark)
            os.remove(path)
        printed = [line.split(mark + " ", 1)[1] for line in self.log().splitlines()
                   if mark + " " in line]
        return printed[:-1]

    def windows(self):
        """The application windows KWin shows, as dicts (see WINDOWS_SCRIPT); geometry in
        logical pixels."""
        for _ in range(3):
            try:
                return [json.loads(line) for line in self.run_script(WINDOWS_SCRIPT)]
            except ValueError:
                pass  # a line of KWin's own log got into the script's: ask again
        raise HarnessError("KWin's window list could not be read: %s" % self.log()[-2000:])

    def visible_windows(self):
        return {window["id"]: window["caption"] for window in self.windows()}

    def act_on(self, window_id, action):
        """Runs a line of KWin script with `w` the window of that internal id."""
        self.run_script(WINDOW_ACTION_SCRIPT.replace("ID", window_id).replace("ACTION", action))


def _screen_box(rect, scale):
    """(left, top, width, height) in screen pixels of a logical rectangle of KWin's."""
    return (int(rect["x"] * scale), int(rect["y"] * scale),
            int(rect["width"] * scale), int(rect["height"] * scale))


class App(wayland.App):
    """A program running on a KWinServer, with its one top-level window,
    found by the program's process id and its title."""

    def find_window(self):
        """KWin's internal id of the program's window: the one of its process and title."""
        for window in self.server.windows():
            if window["pid"] == self.proc.pid and window["caption"] == self.title:
                return window["id"]
        return None

    def info(self):
        """The window as KWin's script sees it (see WINDOWS_SCRIPT)."""
        for window in self.server.windows():
            if window["id"] == self.window:
                return window
        raise HarnessError("KWin shows no window %s any more" % self.window)

    def geometry(self):
        """(left, top, width, height) of the client area, in screen pixels."""
        return _screen_box(self.info()["buffer"], self.server.scale)

    def frame(self):
        """(left, top, width, height) of the window with its decoration, in screen pixels."""
        return _screen_box(self.info()["frame"], self.server.scale)

    def title_bar(self):
        """(left, top, right, bottom) in screen pixels of the title bar that
        KWin's decoration draws above the client area."""
        frame_left, frame_top, frame_width, _ = self.frame()
        return frame_left, frame_top, frame_left + frame_width, self.geometry()[1]

    def window_title(self):
        return self.info()["caption"]

    def shell_and_app_id(self):
        """('xdg_shell', app_id) of the window. KWin runs without Xwayland here,
        so a window with a process is an xdg_shell toplevel; KWin keeps its
        app_id as the window's resource class."""
        return "xdg_shell", self.info()["appId"]

    def close_window(self):
        """Asks the program to close its window, as the compositor's close does."""
        self.server.act_on(self.window, "w.closeWindow();")

    def focus(self):
        """Activates the window and waits until KWin reports it active."""
        self.server.act_on(self.window, "workspace.activeClient = w;")
        deadline = time.monotonic() + self.timeout
        while not self.info()["active"]:
            if time.monotonic() > deadline:
                raise HarnessError("KWin did not activate the window of %s" % self.argv[0])
            time.sleep(POLL_INTERVAL)


Server = KWinServer
