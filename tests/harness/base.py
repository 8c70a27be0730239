"""What every display server of the harness shares, whichever it is.

A backend module (x11, sway, mutter, kwin) gives a Server, a private display
server the test owns, and an App, a program running on it with its one
top-level window. This module holds the parts that know nothing of any
display server:

- starting and ending processes so that nothing outlives the test: every
  process runs in a session of its own and is killed with its whole process
  group when its context ends, also on an exception; the kernel kills it too
  if this Python process dies first (PR_SET_PDEATHSIG); SIGTERM to this
  process raises SystemExit, so that the context managers run;
- the pinned environment every client gets (one font through a private
  fontconfig file, one locale, a private HOME), so that the desktop around
  the tests changes nothing they see;
- waiting for pictures: every wait polls with a deadline, generous because
  the machine may be slow and shared, and a failure raises HarnessError with
  what was seen.

Coordinates passed to an App are client-area pixels of its window, (0, 0) at
its top-left corner, also when they lie outside the window. Pictures are numpy
uint8 arrays of shape (height, width, 3), RGB, of the window's client area.
"""

import ctypes
import os
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import numpy as np

from PIL import Image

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
# FLTK's scheme, the locale, fontconfig's and the XDG directories, and the
# session bus of the caller's desktop.
_DESKTOP_VARIABLES = ("XAUTHORITY", "WAYLAND_DISPLAY", "XMODIFIERS", "GTK_IM_MODULE",
                      "QT_IM_MODULE", "FLTK_SCHEME", "LANG", "LANGUAGE",
                      "DBUS_SESSION_BUS_ADDRESS")
_DESKTOP_PREFIXES = ("LC_", "FC_", "FONTCONFIG_", "XDG_", "XFT_")

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


class HarnessError(AssertionError):
    """A wait ran out or a helper program failed; the message says what was seen."""


def own_session_dying_with_parent():
    """Runs in the child between fork and exec."""
    os.setsid()
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _raise_system_exit(signum, _frame):
    raise SystemExit(128 + signum)


# A test runner that gives up on us sends SIGTERM: unwind so cleanup runs.
if signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
    signal.signal(signal.SIGTERM, _raise_system_exit)


def kill_group(proc, grace=2.0):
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


def require_programs(what, names, packages):
    """Raises unittest.SkipTest, naming the apt-get line, unless every program is on PATH."""
    missing = [name for name in names if shutil.which(name) is None]
    if missing:
        raise unittest.SkipTest("%s need %s; to run them: apt-get install %s"
                                % (what, ", ".join(missing), " ".join(packages)))


def launcher():
    """The command that starts a program built for another system here, as a
    list to put before the program's own command line: from the environment
    variable BSPLINE_LAUNCHER (say "wine", which CTest sets from the cross
    build's emulator), empty when that is unset."""
    return shlex.split(os.environ.get("BSPLINE_LAUNCHER", ""))


def save_png(picture, path):
    """Writes an RGB array as a PNG file."""
    Image.fromarray(picture).save(path)


class Server:
    """A private display server of width x height screen pixels at `scale`.

    A backend gives start(), env() and screenshot(box); this base holds the
    pinned home of its clients, the server's process and its log.
    """

    def __init__(self, width=1024, height=768, timeout=DEFAULT_TIMEOUT, scale=1):
        self.width = width
        self.height = height
        self.scale = scale
        self.timeout = timeout
        self.proc = None
        self._log = None
        self._home = None  # the private directory of pinned_env(), made by make_home()

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        raise NotImplementedError

    def env(self):
        """The environment for a client of this server, the same on any desktop."""
        raise NotImplementedError

    def screenshot(self, box=None):
        """The screen, or the box (left, top, right, bottom) of it, as an RGB array."""
        raise NotImplementedError

    def make_home(self):
        """The private HOME of pinned_env(): an empty X resources file and the fontconfig files."""
        if not os.path.isfile(PINNED_FONT):
            raise HarnessError("%s is missing (Debian package fonts-dejavu-core)" % PINNED_FONT)
        self._home = tempfile.mkdtemp(prefix="harness-")
        os.chmod(self._home, 0o755)  # a compositor running as another user reads the fonts too
        fonts_dir = os.path.join(self._home, "fonts")
        os.mkdir(fonts_dir)
        os.symlink(PINNED_FONT, os.path.join(fonts_dir, os.path.basename(PINNED_FONT)))
        with open(os.path.join(self._home, "fonts.conf"), "w") as conf:
            conf.write(FONTS_CONF.format(fonts_dir=fonts_dir,
                                         cache_dir=os.path.join(self._home, "fontcache")))
        open(os.path.join(self._home, "Xresources"), "w").close()

    def pinned_env(self):
        """The caller's environment without what a desktop sets for its own
        programs, plus:
        - the private fontconfig configuration (see FONTS_CONF), so the
          program and the test's own text rendering use one font file;
        - a private, empty HOME;
        - one locale.
        """
        env = {name: value for name, value in os.environ.items()
               if name not in _DESKTOP_VARIABLES and not name.startswith(_DESKTOP_PREFIXES)}
        env.update(HOME=self._home, FONTCONFIG_FILE=os.path.join(self._home, "fonts.conf"),
                   LC_ALL="C.UTF-8")
        return env

    def open_log(self):
        """A fresh file for the server's output, which log() reads."""
        self._log = tempfile.TemporaryFile()
        return self._log

    def log(self):
        if self._log is None:
            return ""
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def stop(self):
        kill_group(self.proc)
        self.proc = None
        if self._log is not None:
            self._log.close()
            self._log = None
        if self._home is not None:
            shutil.rmtree(self._home, ignore_errors=True)
            self._home = None


class App:
    """A program running on a Server, with its one top-level window.

    A backend gives _wait_for_window(), geometry(), window_title(), focus()
    and the input: move, press, release, key, key_down, key_up. The program's
    stdout and stderr go to files; output() reads them.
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
        """Starts the program and waits until its window is shown."""
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(
            self.argv, env=self.server.env(), cwd=self.cwd, stdin=subprocess.DEVNULL,
            stdout=self._out, stderr=self._err, preexec_fn=own_session_dying_with_parent)
        self.window = self._wait_for_window()
        self.left, self.top, self.width, self.height = self.geometry()

    def _wait_for_window(self):
        raise NotImplementedError

    def geometry(self):
        """(left, top, width, height) of the client area, in screen pixels."""
        raise NotImplementedError

    def ended_early(self):
        """HarnessError for a program that ended before it showed its window."""
        return HarnessError("%s ended with %d before showing its window; stderr: %r"
                            % (self.argv[0], self.proc.returncode, self.output()[1]))

    def wait_for_size(self, width, height):
        """Waits until the client area is width x height screen pixels (say,
        after the toolkit rescaled its window); updates the geometry."""
        deadline = time.monotonic() + self.timeout
        while self.geometry()[2:] != (width, height):
            if time.monotonic() > deadline:
                raise HarnessError("the window is %s, not %dx%d" % (self.geometry()[2:], width, height))
            time.sleep(POLL_INTERVAL)
        self.left, self.top, self.width, self.height = self.geometry()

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
        kill_group(self.proc)
        if self._out is not None and self._closed_output is None:
            self._closed_output = self.output()
            self._out.close()
            self._err.close()

    # ---- input ------------------------------------------------------------

    def click(self, x, y, button=1):
        self.move(x, y)
        self.press(button)
        self.release(button)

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


def run_program(server, argv):
    """Runs argv to its end as a client of a started server; returns its exit status
    as a shell gives it (128 + N for a signal)."""
    proc = subprocess.Popen(argv, env=server.env(), stdin=subprocess.DEVNULL,
                            preexec_fn=own_session_dying_with_parent)
    try:
        status = proc.wait()
    finally:
        kill_group(proc)
    return status if status >= 0 else 128 - status
