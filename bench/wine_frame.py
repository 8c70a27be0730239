#!/usr/bin/python3
"""CPU time of a drag frame and of a redraw of the Windows editor under wine, at screen scales.

usage: wine_frame.py PATH_TO_EDITOR.exe [--presses 13] [--frames 7] [--rounds 3]
                     [--scale 1,1.5] [--numbers shown|hidden] [--wineprefix DIR]
(with tests/ on PYTHONPATH for the harness, as for frame_cost.py)

The editor runs under wine in one private Xvfb, large enough for the
largest scale asked for, with a wineserver of its own in a private wine
prefix: a fresh one made for the run and removed after it, or --wineprefix
DIR, which is made there if it does not exist yet and kept. (Wine's desktop
process stays on the display where the prefix's first program started, and
keeps windows within that screen, so every editor of the run shares the one
Xvfb.) Each round measures each scale in turn (FLTK_SCALING_FACTOR, as
frame_cost.py's --scale), so that the scales see the same machine:

- a drag frame, as frame_cost.py measures it: a control point picked and
  moved back and forth, each move awaited until the processes are idle;
- a redraw with nothing refined: the key 'p' hides the polygon and shows it
  again; the redraw after the key that shows it is the one counted.

The CPU time is that of the editor's process (GDI+ runs in it), the X server
and the wineserver together, the median over the frames. The last columns
compare each scale with the first one listed, in the same round.
"""

import argparse
import os
import shutil
import subprocess
import tempfile

from frame_cost import (Scale, check_scaled, cpu_of_moves, cpu_ns, listed, medians,
                        pick_and_drag, prepare, wait_idle)
from harness import base
from harness.editor import TITLE
from harness.x11 import App, XServer

def wine_environment(prefix):
    """Sets the environment every wine program of this run gets: the prefix,
    no debug output, no offer to install Mono or Gecko, no WINEPATH."""
    os.environ.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                      WINEARCH="win64")
    os.environ.pop("WINEPATH", None)


def cpu_of_redraws(app, pids, frames):
    """CPU time (ms) per process of each redraw after 'p' shows the polygon again."""
    samples = [[] for _ in pids]
    for _ in range(frames):
        app.key("p")  # hides the polygon; not counted
        wait_idle(pids)
        before = [cpu_ns(pid) for pid in pids]
        app.key("p")
        wait_idle(pids)
        for sample, pid, then in zip(samples, pids, before):
            sample.append((cpu_ns(pid) - then) / 1e6)
    return samples


def measure(server, wineserver, editor, presses, numbers_shown, frames, scale):
    """Medians (editor, X server, wineserver, sum) of a drag frame and of a redraw."""
    server.scale = scale.environment_factor  # read by the next client's environment
    with App(server, ["wine", editor], title=TITLE, timeout=120) as app:
        check_scaled(app, scale)
        pids, point, away = prepare(server, app, presses, numbers_shown, scale)
        pids.append(wineserver.pid)
        wait_idle(pids)
        redraw = medians(cpu_of_redraws(app, pids, frames))
        pick_and_drag(app, pids, point, away)
        drag = medians(cpu_of_moves(app, pids, away, frames))
        app.release(1)
        app.key("q")
        app.wait_exit(timeout=120)
    return drag, redraw


def run(args):
    largest = max(args.scale, key=lambda scale: scale.factor)
    width, height = largest.screen_size()
    with XServer(width=width, height=height, timeout=120) as server:
        if not os.path.isdir(os.path.join(os.environ["WINEPREFIX"], "drive_c")):
            subprocess.run(["wineboot", "--init"], env=server.env(), check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
            subprocess.run(["wineserver", "--wait"], env=server.env(), check=True, timeout=600)
        wineserver = subprocess.Popen(["wineserver", "--foreground", "--persistent"],
                                      env=server.env(), preexec_fn=base.own_session_dying_with_parent)
        try:
            # wine's own services start with the first program: not during a measurement.
            subprocess.run(["wineboot"], env=server.env(), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=600)
            print("| round | scale | what | editor ms | X server ms | wineserver ms | sum "
                  "| sum / sum at scale %s |" % args.scale[0].name)
            print("|---|---|---|---|---|---|---|---|")
            for round_number in range(1, args.rounds + 1):
                first = None
                for scale in args.scale:
                    drag, redraw = measure(server, wineserver, args.editor, args.presses,
                                           args.numbers == "shown", args.frames, scale)
                    first = first or (drag[3], redraw[3])
                    for what, cost, reference in (("drag frame", drag, first[0]),
                                                  ("redraw", redraw, first[1])):
                        print("| %d | %s | %s | %.1f | %.1f | %.1f | %.1f | %.2f |" % (
                            round_number, scale.name, what, cost[0], cost[1], cost[2], cost[3],
                            cost[3] / reference), flush=True)
        finally:
            # Ends the prefix's programs too (wine's services outlive a killed wineserver).
            subprocess.run(["wineserver", "--kill"], env=server.env(), timeout=60)
            base.kill_group(wineserver)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("editor", type=os.path.abspath)
    parser.add_argument("--presses", type=int, default=13)
    parser.add_argument("--frames", type=int, default=7)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--numbers", choices=("shown", "hidden"), default="shown")
    parser.add_argument("--scale", type=listed(Scale), default=[Scale("1"), Scale("1.5")])
    parser.add_argument("--wineprefix", help="a wine prefix to use (and make) instead of a fresh one")
    args = parser.parse_args()
    if any(scale.dpi is not None for scale in args.scale):
        parser.error("a desktop's dpi is not a setting wine takes from the X server here")
    scratch = None if args.wineprefix else tempfile.mkdtemp(prefix="wine-frame-")
    wine_environment(os.path.abspath(args.wineprefix) if args.wineprefix
                     else os.path.join(scratch, "prefix"))
    try:
        run(args)
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
