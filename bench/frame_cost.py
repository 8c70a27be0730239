#!/usr/bin/python3
"""CPU time of one drag frame of the real editor, and of the X server drawing it.

usage: frame_cost.py [LABEL=]PATH_TO_EDITOR... [--frames N] [--presses 0,10,13]
(with tests/ on PYTHONPATH for the harness; bench/frame.sh sets it)

For each number of presses of 'r' (by default every size the editor allows,
4 to 32768 points), with the control point numbers shown and
then hidden ('l'), the editor runs in a private Xvfb. A control point is
picked and dragged about 300 pixels away; then the pointer moves back and
forth between two positions near there, one position per frame. After each
move the script waits until the editor and the X server have next to stopped
using CPU, so every move is one complete frame: handled, refined, drawn and
rendered. The CPU time of both processes (/proc/PID/schedstat, nanoseconds)
over all frames, divided by their number, is the cost of a frame.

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
import time

from harness.editor import START_POINTS, TITLE, subdivided
from harness.x11 import App, XServer

DRAG_DISTANCE = 300  # pixels, as in the model benchmark's drag frame
MAX_PRESSES = 13  # 'r' stops at 4 * 2^13 = 32768 points
QUIET = 0.06  # seconds of (next to) no CPU use that count as idle
# The share of one CPU that the two may still use then: an idle X server can
# wake for a timer now and then.
IDLE_SHARE = 0.02
POLL = 0.004  # seconds between two looks at the CPU counters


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


def cpu_per_move(app, pids, positions, frames):
    """Mean CPU time (ms) per move of each process, moving through positions in turn."""
    before = [cpu_ns(pid) for pid in pids]
    for k in range(frames):
        app.move(*positions[k % len(positions)])
        wait_idle(pids)
    after = [cpu_ns(pid) for pid in pids]
    return [(b - a) / frames / 1e6 for a, b in zip(before, after)]


def prepare(server, app, presses, numbers_shown):
    """Brings the editor to `presses` subdivisions with its numbers shown or hidden.

    Returns the processes to watch, the control point to pick and the two
    positions about DRAG_DISTANCE pixels from it that a drag moves between.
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
    return pids, (x, y), [(x + DRAG_DISTANCE, y), (x + DRAG_DISTANCE, y + 10)]


def pick_and_drag(app, pids, point, away):
    """Picks the control point and drags it to the second position, untimed."""
    app.move(*point)
    app.press(1)
    wait_idle(pids)
    app.move(*away[1])
    wait_idle(pids)


def measure(editor, presses, numbers_shown, frames):
    """(editor ms, X server ms) per drag frame, and the same per input-only move."""
    with XServer() as server, App(server, [editor], title=TITLE) as app:
        pids, point, away = prepare(server, app, presses, numbers_shown)
        # Input alone: the same moves with no button held redraw nothing.
        app.move(*point)
        wait_idle(pids)
        input_only = cpu_per_move(app, pids, away, frames)

        pick_and_drag(app, pids, point, away)
        frame = cpu_per_move(app, pids, away, frames)
        app.release(1)
        app.key("q")
        app.wait_exit()
        return frame, input_only


def labelled(argument):
    """(label, path) of an argument LABEL=PATH or PATH."""
    label, equals, path = argument.partition("=")
    return (label, path) if equals else (argument, argument)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("editors", nargs="+", type=labelled, metavar="[LABEL=]EDITOR")
    parser.add_argument("--frames", type=int, default=20)
    parser.add_argument("--presses", default=",".join(str(p) for p in range(MAX_PRESSES + 1)))
    args = parser.parse_args()

    first = args.editors[0][0]
    print("| presses of 'r' | points | numbers | build | editor ms/frame | X server ms/frame "
          "| sum | editor / %s editor | input alone: editor, X server ms |" % first)
    print("|---|---|---|---|---|---|---|---|---|")
    for presses in (int(p) for p in args.presses.split(",")):
        for shown in (True, False):
            first_editor_ms = None
            for label, editor in args.editors:
                frame, input_only = measure(editor, presses, shown, args.frames)
                first_editor_ms = first_editor_ms or frame[0]
                print("| %d | %d | %s | %s | %.2f | %.2f | %.2f | %.1f | %.2f, %.2f |" % (
                    presses, 4 << presses, "shown" if shown else "hidden", label, frame[0],
                    frame[1], frame[0] + frame[1], frame[0] / first_editor_ms, input_only[0],
                    input_only[1]), flush=True)


if __name__ == "__main__":
    main()
