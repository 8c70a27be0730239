"""X11: a private Xvfb, input through xdotool, screenshots straight from the server.

    from harness.x11 import XServer, App

    with XServer() as server, App(server, ["./bspline-editor"], title="B-spline") as app:
        app.focus()
        before = app.wait_stable()
        app.key("r")
        after = app.wait_change(before)
        app.drag([(603, 454), (650, 500)])   # paced: see App.drag()
        app.key("q")
        assert app.wait_exit() == 0

Input goes through xdotool as real XTEST events, never as events sent to a
window (toolkits tend to ignore those): keys go to the window that has the
keyboard focus, so call focus() first. With no window manager the window
keeps the focus until another one takes it.
"""

import io
import os
import select
import subprocess
import time

import numpy as np

from PIL import Image, ImageGrab

from harness import base
from harness.base import POLL_INTERVAL, HarnessError


class XServer(base.Server):
    """A private Xvfb on a free display number, with a 24-bit true-colour screen.

    Its clients draw at `scale` screen pixels to one of their own (X11 has no
    screen scale: FLTK_SCALING_FACTOR gives it to FLTK 1.4).
    """

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.display = None
        self._pil_grabs = True

    def start(self):
        """Starts the server and waits until a client can connect to it."""
        self.make_home()
        try:
            self._start_once()
            if not self._accepts_clients():
                raise HarnessError("Xvfb on %s takes no connections: %s"
                                   % (self.display, self.log()))
            self._pin_server_settings()
        except BaseException:
            self.stop()
            raise

    def _pin_server_settings(self):
        """The us keyboard layout without options, which xdotool's key names
        assume, and no X resources on the server (no Xft.dpi, no Xft.*)."""
        self.run("setxkbmap", "-layout", "us", "-variant", "", "-model", "pc105", "-option", "")
        self.run("xprop", "-root", "-remove", "RESOURCE_MANAGER")
        self.run("xprop", "-root", "-remove", "SCREEN_RESOURCES")

    def _start_once(self):
        read_end, write_end = os.pipe()
        log = self.open_log()
        try:
            # -displayfd: the server picks a free display and writes its number.
            # -noreset: by default the server resets when its last client
            # leaves and refuses connections meanwhile, so a program started
            # right after another one ended would fail to open the display.
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                preexec_fn=base.own_session_dying_with_parent)
        finally:
            os.close(write_end)
        try:
            number = self._read_display_number(read_end)
        finally:
            os.close(read_end)
        self.display = ":" + number

    def _accepts_clients(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.proc.poll() is None:
            probe = subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env(),
                                   capture_output=True, timeout=self.timeout)
            if probe.returncode == 0:
                return True
            time.sleep(0.1)
        return False

    def _read_display_number(self, fd):
        deadline = time.monotonic() + self.timeout
        text = b""
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.proc.poll() is not None:
                message = "Xvfb did not start: " + self.log()
                self.stop()
                raise HarnessError(message)
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    message = "Xvfb closed -displayfd: " + self.log()
                    self.stop()
                    raise HarnessError(message)
                text += chunk
        return text.decode().strip()

    def env(self):
        """The pinned environment (base.Server.pinned_env) on this display, plus:
        - an empty XENVIRONMENT: with no RESOURCE_MANAGER on the server Xlib
          would read X resources from ~/.Xdefaults, so none of the user's
          Xft.dpi or Xft.* settings can apply;
        - FLTK at the server's scale on X11 (FLTK 1.4 scales by FLTK_SCALING_FACTOR
          or Xft.dpi, and prefers Wayland where it finds one).
        """
        env = self.pinned_env()
        env.update(DISPLAY=self.display, XENVIRONMENT=os.path.join(self._home, "Xresources"),
                   FLTK_SCALING_FACTOR=str(self.scale), FLTK_BACKEND="x11")
        return env

    def run(self, *args, timeout=None, check=True):
        """Runs an X client (xdotool, xwininfo, ...) to completion; returns its stdout."""
        result = subprocess.run(list(args), env=self.env(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=timeout or self.timeout)
        if check and result.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (
                " ".join(args), result.returncode, result.stderr.decode(errors="replace")))
        return result.stdout.decode(errors="replace")

    def visible_windows(self):
        """{window id: title} of every mapped window that has a title."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                               env=self.env(), capture_output=True, timeout=self.timeout)
        windows = {}
        for line in found.stdout.decode().split():
            name = subprocess.run(["xdotool", "getwindowname", line], env=self.env(),
                                  capture_output=True, timeout=self.timeout)
            windows[int(line)] = name.stdout.decode(errors="replace").rstrip("\n")
        return windows

    def screenshot(self, box=None):
        """The screen, or the box (left, top, right, bottom) of it, as an RGB array.

        PIL grabs it straight from the server where PIL was built with XCB;
        otherwise ImageMagick's `import` does.
        """
        image = None
        if self._pil_grabs:
            try:
                image = ImageGrab.grab(bbox=box, xdisplay=self.display)
            except OSError:
                self._pil_grabs = False
        if image is None:
            png = subprocess.run(["import", "-window", "root", "png:-"], env=self.env(),
                                 capture_output=True, check=True, timeout=self.timeout).stdout
            image = Image.open(io.BytesIO(png))
            if box is not None:
                image = image.crop(box)
        return np.asarray(image.convert("RGB")).copy()


class App(base.App):
    """A program running on an XServer, with its one top-level window."""

    def _wait_for_window(self):
        pattern = "^%s$" % "".join("\\" + ch if not ch.isalnum() else ch for ch in self.title)
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise self.ended_early()
            found = subprocess.run(
                ["xdotool", "search", "--onlyvisible", "--name", pattern],
                env=self.server.env(), capture_output=True, timeout=self.timeout)
            ids = found.stdout.decode().split()
            if ids and self._viewable(ids[0]):
                return int(ids[0])
            time.sleep(POLL_INTERVAL)
        raise HarnessError("no window titled %r was mapped within %.0f s; visible windows: %r"
                           % (self.title, self.timeout, self.server.visible_windows()))

    def _viewable(self, window):
        info = self.server.run("xwininfo", "-id", str(window), check=False)
        return "IsViewable" in info

    def geometry(self):
        """(left, top, width, height) of the client area, in screen pixels."""
        info = self.server.run("xwininfo", "-id", str(self.window))
        fields = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def window_title(self):
        return self.server.run("xdotool", "getwindowname", str(self.window)).rstrip("\n")

    # ---- input ------------------------------------------------------------

    def focus(self):
        """Gives the window the keyboard focus and waits until the server reports it."""
        self.server.run("xdotool", "windowfocus", "--sync", str(self.window))

    def _screen(self, x, y):
        return str(self.left + int(x)), str(self.top + int(y))

    def xdotool(self, *commands):
        """Runs one xdotool command chain; its events reach the server in order."""
        self.server.run("xdotool", *[str(c) for c in commands])

    def move(self, x, y):
        self.xdotool("mousemove", *self._screen(x, y))

    def press(self, button=1):
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", *self._screen(x, y), "click", button)

    def key(self, *names, delay_ms=12):
        """Presses and releases each key in turn (X keysym names: 'r', 'shift+r', 'Escape')."""
        self.xdotool("key", "--delay", delay_ms, *names)

    def key_down(self, name):
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.xdotool("keyup", name)


# The name every backend gives its server class.
Server = XServer
