#!/usr/bin/python3
"""CPU time of one drag frame of the real editor, and of the X server drawing it.

usage: frame_cost.py [LABEL=]PATH_TO_EDITOR... [--frames N] [--presses 0,10,13]
                     [--numbers shown,hidden] [--scale 1,1.5,2/3,120dpi]
(with tests/ on PYTHONPATH for the harness; bench/frame.sh sets it)

For each number of presses of 'r' (by default every size the editor allows,
4 to 32768 points), with the control point numbers shown and
then hidden ('l'), the editor runs in a private Xvfb. A control point is
picked and dragged about 300 pixels away; then the pointer moves back and
forth between two positions near there, one position per frame. After each
move the script waits until the editor and the X server have next to stopped
using CPU, so every move is one complete frame: handled, refined, drawn and
rendered. The CPU time of both processes (/proc/PID/schedstat, nanoseconds)
is taken around each frame; the median over the frames is the cost of a
frame (the median of the editor's, of the X server's and of their sum, each
on its own).

--scale gives the screen's scales to measure at, each a number or a
fraction (FLTK_SCALING_FACTOR: FLTK 1.4's zoom steps 2/3 and 4/3 are
fractions) or a desktop's resolution such as 120dpi (the X resource Xft.dpi
on the server, from which FLTK 1.4 takes the desktop's scale, dpi / 96;
FLTK_SCALING_FACTOR is then 1). At scale S the editor's window covers 800 S
x 600 S screen pixels, so the virtual screen is sized from the scale; the
pointer is moved in screen pixels, to the positions of the same points of
the editor's own units as at scale 1, so that every scale shows the same
drag. FLTK 1.3 does not scale: an editor whose window keeps its 800 x 600
pixels at another scale is reported as skipped there.

Several editors (the same program built against different toolkits) are
measured side by side: each row of the table runs them one after the other,
so that they see the same state of the machine, and the last column compares
each editor's CPU time per frame with the first one's.

The same moves with no button held, which the editor receives but does not
redraw for, give the cost of the input alone (xdotool's events and their
delivery); it is shown for comparison and not subtracted.
"""

import argparse
import ctypes
import math
import statistics
import time

from fractions import Fraction

from harness.editor import HEIGHT, START_POINTS, TITLE, WIDTH, subdivided
from harness.x11 import App, XServer

DRAG_DISTANCE = 300  # pixels, as in the model benchmark's drag frame
MAX_PRESSES = 13  # 'r' stops at 4 * 2^13 = 32768 points
QUIET = 0.06  # seconds of (next to) no CPU use that count as idle
# The share of one CPU that the two may still use then: an idle X server can
# wake for a timer now and then.
IDLE_SHARE = 0.02
POLL = 0.004  # seconds between two looks at the CPU counters
# The virtual screen is this much larger than the editor's window at the
# scale measured, and no smaller than the harness's usual screen.
SCREEN_MARGIN = 1.2
MIN_SCREEN = (1024, 768)
DPI_PER_SCALE = 96.0  # Xft.dpi at FLTK's desktop scale 1


class Scale:
    """A screen scale to measure at: FLTK_SCALING_FACTOR, or a desktop's Xft.dpi.

    `factor` is the scale FLTK 1.4 draws at, screen pixels per unit of the
    editor's own; `name` is how the table shows it.
    """

    def __init__(self, text):
        self.name = text
        self.dpi = None
        if text.endswith("dpi"):
            self.dpi = float(text[:-3])
            self.factor = desktop_scale(self.dpi)
            self.environment_factor = 1.0
        else:
            self.factor = float(Fraction(text))
            self.environment_factor = self.factor
        if self.factor <= 0:
            raise ValueError("a scale must be positive: %s" % text)

    def screen_size(self):
        """(width, height) of a virtual screen that holds the window at this scale."""
        return tuple(max(least, math.ceil(SCREEN_MARGIN * extent * self.factor))
                     for least, extent in zip(MIN_SCREEN, (WIDTH, HEIGHT)))

    def to_screen(self, x, y):
        """The client-area screen pixel at which FLTK reports the point (x, y)
        of the editor's units, to within a unit (it divides and truncates)."""
        return int(round(x * self.factor)), int(round(y * self.factor))

    def apply(self, server):
        """Gives a started server the desktop's resolution, if this scale is one."""
        if self.dpi is not None:
            server.run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                       "RESOURCE_MANAGER", "Xft.dpi:\t%g\n" % self.dpi)


def desktop_scale(dpi):
    """The scale FLTK 1.4 takes from Xft.dpi on X11: dpi / 96, with values
    near 1 and 2 rounded to them (FLTK's Fl_X11_Screen_Driver)."""
    factor = dpi / DPI_PER_SCALE
    if factor < 1.1:
        return 1.0
    if 1.8 < factor < 2.2:
        return 2.0
    return min(factor, 10.0)


class NotScaled(Exception):
    """The editor's window did not take the scale: its toolkit does not scale."""


def cpu_ns(pid):
    """CPU time the process has used so far, in nanoseconds."""
    with open("/proc/%d/schedstat" % pid) as stat:
        return int(stat.read().split()[0])


def autorepeat_off(server):
    """Turns the X server's key repeat off: on a loaded machine xdotool's key
    release can come late enough for the server to repeat the key, and every
    repeated 'r' subdivides once more."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(server.display.encode())
    if not display:
        raise RuntimeError("cannot open the display %s" % server.display)
    xlib.XAutoRepeatOff(display)
    xlib.XCloseDisplay(display)  # flushes the request; the setting stays


def wait_idle(pids, timeout=300.0):
    """Waits until the processes together have used at most IDLE_SHARE of a CPU
    over QUIET seconds."""
    deadline = time.monotonic() + timeout
    since, used_then = time.monotonic(), sum(cpu_ns(pid) for pid in pids)
    while time.monotonic() < deadline:
        time.sleep(POLL)
        now, used_now = time.monotonic(), sum(cpu_ns(pid) for pid in pids)
        if used_now - used_then > IDLE_SHARE * max(now - since, QUIET) * 1e9:
            since, used_then = now, used_now
        elif now - since >= QUIET:
            return
    used = [cpu_ns(pid) for pid in pids]
    time.sleep(1.0)
    used = [(cpu_ns(pid) - before) / 1e6 for pid, before in zip(pids, used)]
    raise RuntimeError("the editor and the X server did not come to rest; in the last "
                       "second they used %.0f and %.0f ms of CPU" % tuple(used))


def cpu_of_moves(app, pids, positions, frames):
    """CPU time (ms) of each move, as a list per process, moving through
    positions in turn."""
    samples = [[] for _ in pids]
    for k in range(frames):
        before = [cpu_ns(pid) for pid in pids]
        app.move(*positions[k % len(positions)])
        wait_idle(pids)
        for sample, pid, then in zip(samples, pids, before):
            sample.append((cpu_ns(pid) - then) / 1e6)
    return samples


def cpu_per_move(app, pids, positions, frames):
    """Mean CPU time (ms) per move of each process, moving through positions in turn."""
    return [statistics.mean(sample) for sample in cpu_of_moves(app, pids, positions, frames)]


def medians(samples):
    """Medians of each process's CPU time per move and of their sum."""
    return [statistics.median(sample) for sample in samples] + [
        statistics.median(sum(frame) for frame in zip(*samples))]


def prepare(server, app, presses, numbers_shown, scale=None):
    """Brings the editor to `presses` subdivisions with its numbers shown or hidden.

    Returns the processes to watch, the control point to pick and the two
    positions about DRAG_DISTANCE units from it that a drag moves between, in
    the screen pixels of `scale` (a Scale; None for scale 1).
    """
    pids = [app.proc.pid, server.proc.pid]
    autorepeat_off(server)
    app.focus()
    wait_idle(pids)
    for _ in range(presses):
        app.key("r")
        wait_idle(pids)
    if not numbers_shown:
        app.key("l")
        wait_idle(pids)
    polygon = subdivided(START_POINTS, presses)
    x, y = (int(round(c)) for c in polygon[len(polygon) // 3])
    screen = scale.to_screen if scale else lambda u, v: (u, v)
    return pids, screen(x, y), [screen(x + DRAG_DISTANCE, y), screen(x + DRAG_DISTANCE, y + 10)]


def scaled_server(scale, **options):
    """An XServer (not started) whose screen holds the editor's window at `scale`."""
    width, height = scale.screen_size()
    return XServer(width=width, height=height, scale=scale.environment_factor, **options)


def check_scaled(app, scale):
    """Raises NotScaled unless the window covers 800 x 600 units at the scale,
    to within a pixel of rounding; RuntimeError if it does not fit on the
    screen."""
    wanted = (WIDTH * scale.factor, HEIGHT * scale.factor)
    if any(abs(got - want) > 1.0 for got, want in zip((app.width, app.height), wanted)):
        raise NotScaled("the window is %d x %d screen pixels at scale %s, not %.0f x %.0f"
                        % (app.width, app.height, scale.name, wanted[0], wanted[1]))
    if app.left + app.width > app.server.width or app.top + app.height > app.server.height:
        raise RuntimeError("the window (%d, %d, %d x %d) does not fit on the %d x %d screen"
                           % (app.left, app.top, app.width, app.height, app.server.width,
                              app.server.height))


def pick_and_drag(app, pids, point, away):
    """Picks the control point and drags it to the second position, untimed."""
    app.move(*point)
    app.press(1)
    wait_idle(pids)
    app.move(*away[1])
    wait_idle(pids)


def measure(editor, presses, numbers_shown, frames, scale):
    """Medians of (editor ms, X server ms, their sum) per drag frame, and the
    same per input-only move, at `scale`; raises NotScaled where the editor
    does not scale."""
    with scaled_server(scale) as server:
        scale.apply(server)
        with App(server, [editor], title=TITLE) as app:
            check_scaled(app, scale)
            return measure_started(app, server, presses, numbers_shown, frames, scale)


def measure_started(app, server, presses, numbers_shown, frames, scale):
    """measure() once the editor shows its window."""
    pids, point, away = prepare(server, app, presses, numbers_shown, scale)
    # Input alone: the same moves with no button held redraw nothing.
    app.move(*point)
    wait_idle(pids)
    input_only = medians(cpu_of_moves(app, pids, away, frames))

    pick_and_drag(app, pids, point, away)
    frame = medians(cpu_of_moves(app, pids, away, frames))
    app.release(1)
    app.key("q")
    app.wait_exit()
    return frame, input_only


def labelled(argument):
    """(label, path) of an argument LABEL=PATH or PATH."""
    label, equals, path = argument.partition("=")
    return (label, path) if equals else (argument, argument)


def listed(convert):
    """An argparse type: a comma-separated list of values, each converted."""
    return lambda text: [convert(item) for item in text.split(",")]


def numbers_shown(text):
    if text not in ("shown", "hidden"):
        raise ValueError("numbers are shown or hidden, not %r" % text)
    return text == "shown"


def print_by_scale(scales, sums):
    """The sums per frame again, a row per build and size, a column per scale."""
    print()
    print("Editor + X server CPU ms per drag frame (medians), by scale:")
    print()
    print("| build | points | numbers | %s |" % " | ".join(scale.name for scale in scales))
    print("|---|---|---|%s" % ("---|" * len(scales)))
    for (presses, shown, label), by_scale in sums.items():
        print("| %s | %d | %s | %s |" % (
            label, 4 << presses, "shown" if shown else "hidden",
            " | ".join(by_scale.get(scale.name, "-") for scale in scales)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("editors", nargs="+", type=labelled, metavar="[LABEL=]EDITOR")
    parser.add_argument("--frames", type=int, default=20)
    parser.add_argument("--presses", type=listed(int), default=list(range(MAX_PRESSES + 1)))
    parser.add_argument("--numbers", type=listed(numbers_shown), default=[True, False])
    parser.add_argument("--scale", type=listed(Scale), default=[Scale("1")],
                        help="screen scales: numbers, fractions such as 2/3, or NNNdpi")
    args = parser.parse_args()

    first, reference = args.editors[0][0], args.scale[0].name
    print("| presses of 'r' | points | numbers | scale | build | editor ms/frame "
          "| X server ms/frame | sum | editor / %s editor | sum / sum at scale %s "
          "| input alone: editor, X server ms |" % (first, reference))
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    sums = {}  # (presses, shown, label): {scale name: sum}
    for presses in args.presses:
        for shown in args.numbers:
            at_reference = {}
            for scale in args.scale:
                first_editor_ms = None
                for label, editor in args.editors:
                    row = "| %d | %d | %s | %s | %s |" % (
                        presses, 4 << presses, "shown" if shown else "hidden", scale.name, label)
                    by_scale = sums.setdefault((presses, shown, label), {})
                    try:
                        frame, input_only = measure(editor, presses, shown, args.frames, scale)
                    except NotScaled as why:
                        print(row + " skipped: %s (its toolkit does not scale; FLTK 1.3 has "
                              "no screen scale) | | | | | |" % why, flush=True)
                        continue
                    by_scale[scale.name] = "%.1f" % frame[2]
                    if label == first:
                        first_editor_ms = frame[0]
                    if scale is args.scale[0]:
                        at_reference[label] = frame[2]
                    to_reference = ("%.2f" % (frame[2] / at_reference[label])
                                    if label in at_reference else "-")
                    to_first = "%.2f" % (frame[0] / first_editor_ms) if first_editor_ms else "-"
                    print(row + " %.2f | %.2f | %.2f | %s | %s | %.2f, %.2f |" % (
                        frame[0], frame[1], frame[2], to_first, to_reference,
                        input_only[0], input_only[1]), flush=True)
    if len(args.scale) > 1:
        print_by_scale(args.scale, sums)


if __name__ == "__main__":
    main()
