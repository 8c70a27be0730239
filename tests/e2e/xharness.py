#!/usr/bin/python3
"""Drive a real X11 program under a private Xvfb server and look at what it shows.

    from xharness import XServer, App

    with XServer() as server, App(server, ["./bspline-editor"], title="B-spline") as app:
        app.focus()
        before = app.wait_stable()
        app.key("r")
        after = app.wait_change(before)
        app.drag([(603, 454), (650, 500)])   # paced: see drag()
        app.key("q")
        assert app.wait_exit() == 0

Coordinates passed to an App are client-area pixels of its window, (0, 0) at
its top-left corner, also when they lie outside the window. Pictures are numpy
uint8 arrays of shape (height, width, 3), RGB, of the window's client area.

Input goes through xdotool as real XTEST events, never as events sent to a
window (toolkits tend to ignore those): keys go to the window that has the
keyboard focus, so call focus() first. With no window manager the window
keeps the focus until another one takes it.

Cleanup: every process is started in a session of its own and killed with its
whole process group when its context ends, also on an exception. The kernel
also kills it if this Python process dies first (PR_SET_PDEATHSIG), so a test
killed by a timeout leaves nothing behind. SIGTERM to this process raises
SystemExit, so that the context managers run.

Every wait polls with a deadline; the machine may be slow and shared, so the
deadlines are generous and a failure raises HarnessError with what was seen.

Every client of the server, the test's own fc-match included, gets one pinned
environment, so that the desktop around the tests changes nothing they see:
see XServer.env().

Run as a program, it runs a command under a private server and exits with
its status:

    tests/e2e/xharness.py build-sh/plain/tests/editor/spline_widget_test
"""

import ctypes
import io
import os
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np

from PIL import Image, ImageGrab

DEFAULT_TIMEOUT = 30.0  # seconds for any single wait
POLL_INTERVAL = 0.03  # seconds between two screenshots while waiting
SETTLE_TIME = 0.25  # a picture unchanged this long counts as stable

# The one font every client gets, whatever family it asks for (Debian
# package fonts-dejavu-core).
PINNED_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# A private fontconfig configuration: its one font directory holds only a
# link to PINNED_FONT, every family asked for becomes DejaVu Sans, and the
# rendering settings are Debian's defaults, assigned rather than left to the
# desktop's configuration (which this file does not include).
FONTS_CONF = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>{fonts_dir}</dir>
  <cachedir>{cache_dir}</cachedir>
  <match target="pattern">
    <edit name="family" mode="assign_replace"><string>DejaVu Sans</string></edit>
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
  </match>
</fontconfig>
"""

# Variables of the caller's environment that a desktop sets and that would
# reach the programs under test: the X authority of another display, a
# Wayland display (FLTK 1.4 would open its window there), an input method,
# FLTK's scheme, the locale, fontconfig's and the XDG directories.
_DESKTOP_VARIABLES = ("XAUTHORITY", "WAYLAND_DISPLAY", "XMODIFIERS", "GTK_IM_MODULE",
                      "QT_IM_MODULE", "FLTK_SCHEME", "LANG", "LANGUAGE")
_DESKTOP_PREFIXES = ("LC_", "FC_", "FONTCONFIG_", "XDG_", "XFT_")

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


class HarnessError(AssertionError):
    """A wait ran out or a helper program failed; the message says what was seen."""


def _own_session_dying_with_parent():
    """Runs in the child between fork and exec."""
    os.setsid()
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _raise_system_exit(signum, _frame):
    raise SystemExit(128 + signum)


# A test runner that gives up on us sends SIGTERM: unwind so cleanup runs.
if signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
    signal.signal(signal.SIGTERM, _raise_system_exit)


def _kill_group(proc, grace=2.0):
    """Ends proc and everything in its process group; waits for proc."""
    if proc is None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5.0)):
        if proc.poll() is not None:
            break
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            break
        try:
            proc.wait(timeout=wait)
        except subprocess.TimeoutExpired:
            pass
    # The leader may be gone while others of its group are not.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


class XServer:
    """A private Xvfb on a free display number, with a 24-bit true-colour screen.

    Its clients draw at `scale` screen pixels to one of their own (X11 has no
    screen scale: FLTK_SCALING_FACTOR gives it to FLTK 1.4).
    """

    def __init__(self, width=1024, height=768, timeout=DEFAULT_TIMEOUT, scale=1):
        self.width = width
        self.height = height
        self.scale = scale
        self.timeout = timeout
        self.display = None
        self.proc = None
        self._log = None
        self._pil_grabs = True
        self._home = None  # the private directory of env(), made by start()

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        """Starts the server and waits until a client can connect to it."""
        self._make_home()
        try:
            self._start_once()
            if not self._accepts_clients():
                raise HarnessError("Xvfb on %s takes no connections: %s"
                                   % (self.display, self.log()))
            self._pin_server_settings()
        except BaseException:
            self.stop()
            raise

    def _make_home(self):
        """The private HOME of env(): an empty XENVIRONMENT file and the fontconfig files."""
        if not os.path.isfile(PINNED_FONT):
            raise HarnessError("%s is missing (Debian package fonts-dejavu-core)" % PINNED_FONT)
        self._home = tempfile.mkdtemp(prefix="xharness-")
        fonts_dir = os.path.join(self._home, "fonts")
        os.mkdir(fonts_dir)
        os.symlink(PINNED_FONT, os.path.join(fonts_dir, os.path.basename(PINNED_FONT)))
        with open(os.path.join(self._home, "fonts.conf"), "w") as conf:
            conf.write(FONTS_CONF.format(fonts_dir=fonts_dir,
                                         cache_dir=os.path.join(self._home, "fontcache")))
        open(os.path.join(self._home, "Xresources"), "w").close()

    def _pin_server_settings(self):
        """The us keyboard layout without options, which xdotool's key names
        assume, and no X resources on the server (no Xft.dpi, no Xft.*)."""
        self.run("setxkbmap", "-layout", "us", "-variant", "", "-model", "pc105", "-option", "")
        self.run("xprop", "-root", "-remove", "RESOURCE_MANAGER")
        self.run("xprop", "-root", "-remove", "SCREEN_RESOURCES")

    def _start_once(self):
        read_end, write_end = os.pipe()
        self._log = tempfile.TemporaryFile()
        try:
            # -displayfd: the server picks a free display and writes its number.
            # -noreset: by default the server resets when its last client
            # leaves and refuses connections meanwhile, so a program started
            # right after another one ended would fail to open the display.
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                 "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=self._log, stderr=self._log,
                preexec_fn=_own_session_dying_with_parent)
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

    def log(self):
        if self._log is None:
            return ""
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def env(self):
        """The environment for a client of this server, the same on any desktop.

        The caller's environment without what a desktop sets for its own
        programs, plus:
        - the private fontconfig configuration (see FONTS_CONF), so the
          program and the test's own text rendering use one font file;
        - a private, empty HOME and XENVIRONMENT: with no RESOURCE_MANAGER on
          the server Xlib would read X resources from ~/.Xdefaults, so none
          of the user's Xft.dpi or Xft.* settings can apply;
        - FLTK at the server's scale on X11 (FLTK 1.4 scales by FLTK_SCALING_FACTOR
          or Xft.dpi, and prefers Wayland where it finds one);
        - one locale.
        """
        env = {name: value for name, value in os.environ.items()
               if name not in _DESKTOP_VARIABLES and not name.startswith(_DESKTOP_PREFIXES)}
        env.update(DISPLAY=self.display, HOME=self._home,
                   XENVIRONMENT=os.path.join(self._home, "Xresources"),
                   FONTCONFIG_FILE=os.path.join(self._home, "fonts.conf"),
                   FLTK_SCALING_FACTOR=str(self.scale), FLTK_BACKEND="x11", LC_ALL="C.UTF-8")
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

    def stop(self):
        _kill_group(self.proc)
        if self._log is not None:
            self._log.close()
            self._log = None
        if self._home is not None:
            shutil.rmtree(self._home, ignore_errors=True)
            self._home = None


class App:
    """A program running on an XServer, with its one top-level window.

    The program's stdout and stderr go to files; output() reads them.
    """

    def __init__(self, server, argv, title, timeout=DEFAULT_TIMEOUT, cwd=None):
        self.server = server
        self.argv = list(argv)
        self.title = title
        self.timeout = timeout
        self.cwd = cwd
        self.proc = None
        self.window = None
        self.left = self.top = self.width = self.height = None
        self._out = self._err = None
        self._closed_output = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # ---- life cycle -------------------------------------------------------

    def start(self):
        """Starts the program and waits until its window is mapped."""
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(
            self.argv, env=self.server.env(), cwd=self.cwd, stdin=subprocess.DEVNULL,
            stdout=self._out, stderr=self._err, preexec_fn=_own_session_dying_with_parent)
        self.window = self._wait_for_window()
        self.left, self.top, self.width, self.height = self.geometry()

    def _wait_for_window(self):
        pattern = "^%s$" % "".join("\\" + ch if not ch.isalnum() else ch for ch in self.title)
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise HarnessError("%s ended with %d before showing its window; stderr: %r"
                                   % (self.argv[0], self.proc.returncode, self.output()[1]))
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

    def wait_for_size(self, width, height):
        """Waits until the client area is width x height screen pixels (say,
        after the toolkit rescaled its window); updates the geometry."""
        deadline = time.monotonic() + self.timeout
        while self.geometry()[2:] != (width, height):
            if time.monotonic() > deadline:
                raise HarnessError("the window is %s, not %dx%d" % (self.geometry()[2:], width, height))
            time.sleep(POLL_INTERVAL)
        self.left, self.top, self.width, self.height = self.geometry()

    def window_title(self):
        return self.server.run("xdotool", "getwindowname", str(self.window)).rstrip("\n")

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=None):
        """Waits for the program to end and returns its exit status (-N: killed by signal N)."""
        try:
            return self.proc.wait(timeout=timeout or self.timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("%s still running after %.0f s" % (self.argv[0], timeout or self.timeout))

    def output(self):
        """(stdout, stderr) of the program so far, as text; still there after close()."""
        if self._closed_output is not None:
            return self._closed_output
        texts = []
        for stream in (self._out, self._err):
            stream.seek(0)
            texts.append(stream.read().decode(errors="replace"))
        return tuple(texts)

    def close(self):
        """Ends the program (if it still runs) with its process group."""
        _kill_group(self.proc)
        if self._out is not None and self._closed_output is None:
            self._closed_output = self.output()
            self._out.close()
            self._err.close()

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

    def drag(self, points, button=1, settle=None):
        """Presses at the first point, moves through the others, releases at the last.

        After the press and after each move settle() runs before the next
        event is sent; by default it waits for a stable picture. Pass a
        sharper wait where the picture's change is known (say, a wait for the
        change). The pacing matters: FLTK merges the motion events it reads in
        one go and delivers them after the other events of that batch, so a
        release sent straight after a move would arrive first and the move
        would not drag.
        """
        settle = settle or self.wait_stable
        self.move(*points[0])
        self.press(button)
        settle()
        for x, y in points[1:]:
            self.move(x, y)
            settle()
        self.release(button)

    def key(self, *names, delay_ms=12):
        """Presses and releases each key in turn (X keysym names: 'r', 'shift+r', 'Escape')."""
        self.xdotool("key", "--delay", delay_ms, *names)

    def key_down(self, name):
        self.xdotool("keydown", name)

    def key_up(self, name):
        self.xdotool("keyup", name)

    # ---- pictures ---------------------------------------------------------

    def screenshot(self):
        """The client area as it is on the screen now."""
        return self.server.screenshot(
            (self.left, self.top, self.left + self.width, self.top + self.height))

    def wait_stable(self, timeout=None, settle=SETTLE_TIME):
        """The picture once it has not changed for `settle` seconds."""
        deadline = time.monotonic() + (timeout or self.timeout)
        picture = self.screenshot()
        since = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(POLL_INTERVAL)
            current = self.screenshot()
            if not np.array_equal(current, picture):
                picture, since = current, time.monotonic()
            elif time.monotonic() - since >= settle:
                return picture
        raise HarnessError("the picture kept changing for %.0f s" % (timeout or self.timeout))

    def wait_change(self, before, timeout=None):
        """The stable picture after it first differs from `before`."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while time.monotonic() < deadline:
            if not np.array_equal(self.screenshot(), before):
                return self.wait_stable(timeout=max(1.0, deadline - time.monotonic()))
            if not self.alive():
                raise HarnessError("%s ended (%s) while a change of the picture was awaited"
                                   % (self.argv[0], self.proc.returncode))
            time.sleep(POLL_INTERVAL)
        raise HarnessError("the picture did not change within %.0f s" % (timeout or self.timeout))

    def wait_until(self, predicate, timeout=None, what="the awaited picture"):
        """The first stable picture for which predicate(picture) is true."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            picture = self.wait_stable(timeout=max(1.0, deadline - time.monotonic()))
            if predicate(picture):
                return picture
            if not self.alive():
                raise HarnessError("%s ended (%s) while %s was awaited"
                                   % (self.argv[0], self.proc.returncode, what))
            if time.monotonic() >= deadline:
                raise HarnessError("%s did not appear within %.0f s" % (what, timeout or self.timeout))
            time.sleep(POLL_INTERVAL)

    def barrier(self, toggle_key, toggled, timeout=None):
        """Proves that every input sent so far has been handled, and returns the picture.

        Presses a key that toggles something visible, waits for a picture in
        which toggled(picture) holds, presses the key again and waits for one
        in which it does not. The program handles its events in order, so all
        input sent before the first press has been handled and drawn by then,
        also input that was meant to change nothing.
        """
        self.key(toggle_key)
        self.wait_until(toggled, timeout, "the picture toggled by %r" % toggle_key)
        self.key(toggle_key)
        return self.wait_until(lambda picture: not toggled(picture), timeout,
                               "the picture toggled back by %r" % toggle_key)


def launcher():
    """The command that starts a program built for another system here, as a
    list to put before the program's own command line: from the environment
    variable BSPLINE_LAUNCHER (say "wine", which CTest sets from the cross
    build's emulator), empty when that is unset."""
    return shlex.split(os.environ.get("BSPLINE_LAUNCHER", ""))


def save_png(picture, path):
    """Writes an RGB array as a PNG file."""
    Image.fromarray(picture).save(path)


def main(argv):
    """Runs argv to its end as a client of a private server; returns its exit status."""
    if not argv:
        sys.exit("usage: xharness.py PROGRAM [ARGUMENTS...]")
    with XServer() as server:
        proc = subprocess.Popen(argv, env=server.env(), stdin=subprocess.DEVNULL,
                                preexec_fn=_own_session_dying_with_parent)
        try:
            status = proc.wait()
        finally:
            _kill_group(proc)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
