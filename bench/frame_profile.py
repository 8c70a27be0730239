#!/usr/bin/python3
"""Where one drag frame of the real editor spends its instructions, by what it draws.

usage: frame_profile.py PATH_TO_EDITOR [--frames N] [--presses P] [--numbers shown|hidden]
                        [--scale S] [--server]
(with tests/ on PYTHONPATH for the harness, as for frame_cost.py)

The editor runs under valgrind's callgrind in a private Xvfb and is driven as
frame_cost.py drives it: P presses of 'r', a control point picked and dragged
about 300 pixels, then N moves, each awaited until the editor is idle.
--scale S runs it at a screen scale as frame_cost.py's --scale does (a number,
a fraction or NNNdpi). Instructions are counted only during those N moves; callgrind counts
instructions, so the split is the same from run to run, unlike timings.

The counts are split by what the widget's draw and its renderer call: the
refinement, the scene, the lines, the circles and the numbers (drawn one by
one, or composed: editor/composed_marks.h) and the composed marks' paint,
the rest of draw, and everything outside draw (the event, the toolkit's
loop, sending the requests to the X server). Costs are inclusive: a
primitive's share holds everything the toolkit and its libraries do for it.

With --server the X server (Xvfb) runs under callgrind instead, and its
instructions are split by the requests it carries out (each request's
handler, Proc..., with everything below it), per move.
"""

import argparse
import os
import shutil
import subprocess
import tempfile

from frame_cost import Scale, check_scaled, cpu_per_move, pick_and_drag, prepare, scaled_server
from harness.editor import TITLE
from harness.x11 import App


def parse_callgrind(path):
    """(calls, inclusive, self_cost, total) of a callgrind output file.

    calls[(caller, callee)] is the number of calls, inclusive[(caller,
    callee)] the instructions they cost including everything below them,
    self_cost[function] the instructions of the function's own code.
    """
    names = {}
    calls, inclusive, self_cost = {}, {}, {}
    total = 0
    caller = callee = None
    pending_calls = None

    def name_of(field):
        # Callgrind compresses names: "(7) name" defines id 7, a later "(7)" reuses it.
        field = field.strip()
        if field.startswith("("):
            key, _, rest = field.partition(")")
            if rest.strip():
                names[key] = rest.strip()
            return names[key]
        return field

    with open(path) as lines:
        for line in lines:
            if line.startswith("fn="):
                caller = name_of(line[3:])
            elif line.startswith("cfn="):
                callee = name_of(line[4:])
            elif line.startswith("calls="):
                pending_calls = int(line.split("=")[1].split()[0])
            elif line.startswith("summary:") or line.startswith("totals:"):
                total = max(total, int(line.split()[1]))
            elif line[:1].isdigit() or line[:1] in "+-*":
                fields = line.split()
                cost = int(fields[1]) if len(fields) > 1 else 0
                if pending_calls is not None:
                    key = (caller, callee)
                    calls[key] = calls.get(key, 0) + pending_calls
                    inclusive[key] = inclusive.get(key, 0) + cost
                    pending_calls = None
                else:
                    self_cost[caller] = self_cost.get(caller, 0) + cost
    return calls, inclusive, self_cost, total


def split_costs(calls, inclusive, self_cost, total):
    """[(label, instructions)] of the whole collection, and the number of draws."""

    def paths(caller):
        return {callee: cost for (c, callee), cost in inclusive.items() if c.startswith(caller)}

    draws = sum(n for (caller, callee), n in calls.items()
                if callee.startswith("SplineWidget::draw"))
    draw_total = sum(cost for (caller, callee), cost in inclusive.items()
                     if callee.startswith("SplineWidget::draw"))
    draw, renderer, composed = (paths("SplineWidget::draw"), paths("Renderer::Draw("),
                                paths("ComposedMarks::Compose"))

    def take(table, *starts):
        found = [callee for callee in table if callee.startswith(starts)]
        return sum(table.pop(callee) for callee in found)

    rows = [
        ("refinement (RefineTolerance)", take(draw, "CubicBspline::RefineTolerance")),
        ("the scene (Build_Scene: the curve's points, the marks)", take(draw, "Build_Scene")),
        ("lines (Send_Polyline, Draw_Curve, Draw_Edges)",
         take(renderer, "(anonymous namespace)::Send_Polyline", "Draw_Curve", "Draw_Edges")),
        ("circles, one by one (Draw_Circles)", take(renderer, "Draw_Circles")),
        ("numbers, one by one (Draw_Numbers)", take(renderer, "Draw_Numbers")),
        ("circles, composed (MarkMask::Add_Circle)", take(composed, "MarkMask::Add_Circle")),
        ("numbers, composed (ComposedMarks::Add_Numbers)", take(composed, "ComposedMarks::Add_Numbers")),
        ("composed marks painted (ComposedMarks::Paint)", take(composed, "ComposedMarks::Paint")),
    ]
    rows.append(("the rest of draw (the white fill, clip, stamps)",
                 draw_total - sum(cost for _, cost in rows)))
    rows.append(("outside draw (events, toolkit, X requests)", total - draw_total))
    return rows, draws


def instrument(pid, state):
    """Turns callgrind's counting in process `pid` on or off."""
    subprocess.run(["callgrind_control", "-i", state, str(pid)], check=True, capture_output=True,
                   timeout=60)


CALLGRIND = ["valgrind", "--tool=callgrind", "--instr-atstart=no"]


def profile(editor, presses, numbers_shown, frames, output, server_profiled=False, scale=None):
    """Runs the editor, or with `server_profiled` the X server, under callgrind
    and drives the drag at `scale` (a Scale, by default 1); the counts go to
    `output`."""
    scale = scale or Scale("1")
    argv = CALLGRIND + ["--callgrind-out-file=" + output, editor]
    if server_profiled:
        argv = [editor]
        server_under_callgrind(output)
    with scaled_server(scale, timeout=120) as server:
        scale.apply(server)
        with App(server, argv, title=TITLE, timeout=120) as app:
            check_scaled(app, scale)
            profiled = server.proc.pid if server_profiled else app.proc.pid
            pids, point, away = prepare(server, app, presses, numbers_shown, scale)
            pick_and_drag(app, pids, point, away)
            instrument(profiled, "on")
            cpu_per_move(app, pids, away, frames)
            instrument(profiled, "off")
            app.release(1)
            app.key("q")
            app.wait_exit(timeout=120)
        if server_profiled:
            # Callgrind writes its counts as the server ends: give it the time
            # (the harness would kill the server two seconds after asking).
            server.proc.terminate()
            server.proc.wait(timeout=300)


def server_under_callgrind(output):
    """Makes the next Xvfb started from this process run under callgrind: a
    program of that name, first on PATH, that starts the real one so."""
    folder = tempfile.mkdtemp(prefix="frame-profile-")
    wrapper = os.path.join(folder, "Xvfb")
    with open(wrapper, "w") as script:
        script.write("#!/bin/sh\nexec %s --callgrind-out-file=%s %s \"$@\"\n"
                     % (" ".join(CALLGRIND), output, shutil.which("Xvfb")))
    os.chmod(wrapper, 0o755)
    os.environ["PATH"] = folder + os.pathsep + os.environ["PATH"]


# What the X server does for the editor's requests, by the drawing functions
# that Debian's Xvfb keeps the names of (its request handlers are static, and
# callgrind shows them as addresses); each with everything below it.
SERVER_PARTS = [
    # Xlib also merges successive XDrawLine calls into one PolySegment.
    ("lines: segment lists (PolySegment)", ("fbPolySegment", "miPolySegment")),
    ("lines: one request each (PolyLine)", ("fbPolyLine",)),
    ("circles (PolyArc)", ("fbPolyArc", "miPolyArc", "miZeroPolyArc")),
    ("text (CompositeGlyphs)", ("CompositeGlyphs", "miGlyphs")),
    # Cairo sends its antialiased strokes (curve, lines, circles) as trapezoids.
    ("Cairo's strokes (RenderTrapezoids)", ("CompositeTrapezoids",)),
    ("composed marks (RenderComposite)", ("CompositePicture",)),
    ("mask upload (PutImage)", ("fbPutImage",)),
    ("rectangles filled (fbPolyFillRect: the white fill)", ("fbPolyFillRect",)),
]


def split_server_costs(calls, inclusive, self_cost, total):
    """[(part, instructions)] of the X server's work, by SERVER_PARTS, and
    the rest (request dispatch, input, scheduling, replies)."""
    names = {name for _, entries in SERVER_PARTS for name in entries}
    inside = below({caller for caller, _ in inclusive if caller.split("(")[0] in names}, inclusive)

    def cost_of(entries):
        # Calls from outside every part, so that nothing counts twice: a
        # wide line, say, is filled as rectangles (miWideLine, a wrapper,
        # fbPolyFillRect), which belong to the line.
        return sum(cost for (caller, callee), cost in inclusive.items()
                   if callee.split("(")[0] in entries and caller.split("(")[0] not in names
                   and caller not in inside)

    rows = [(label, cost_of(entries)) for label, entries in SERVER_PARTS]
    rows.append(("the rest (request dispatch, input, scheduling, replies)",
                 total - sum(cost for _, cost in rows)))
    return rows


def below(functions, inclusive):
    """Every function that the given ones call, directly or not."""
    callees = {}
    for caller, callee in inclusive:
        callees.setdefault(caller, set()).add(callee)
    found, todo = set(), list(functions)
    while todo:
        for callee in callees.get(todo.pop(), ()):
            if callee not in found:
                found.add(callee)
                todo.append(callee)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("editor")
    parser.add_argument("--frames", type=int, default=4)
    parser.add_argument("--presses", type=int, default=10)
    parser.add_argument("--numbers", choices=("shown", "hidden"), default="shown")
    parser.add_argument("--scale", type=Scale, default=Scale("1"))
    parser.add_argument("--server", action="store_true",
                        help="profile the X server instead, split by request")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        output = os.path.join(scratch, "callgrind.out")
        profile(os.path.abspath(args.editor), args.presses, args.numbers == "shown", args.frames,
                output, args.server, args.scale)
        if args.server:
            rows, draws = split_server_costs(*parse_callgrind(output)), args.frames
        else:
            rows, draws = split_costs(*parse_callgrind(output))
    total = sum(cost for _, cost in rows)
    if args.server:
        print("X server of %s: %d points, numbers %s, scale %s, %d moves; instructions per move:"
              % (args.editor, 4 << args.presses, args.numbers, args.scale.name, args.frames))
    else:
        print("%s: %d points, numbers %s, scale %s, %d moves, %d draws; instructions per draw:"
              % (args.editor, 4 << args.presses, args.numbers, args.scale.name, args.frames, draws))
    print("| part of the frame | million instructions | share |")
    print("|---|---|---|")
    for label, cost in rows:
        print("| %s | %.2f | %.1f%% |" % (label, cost / max(draws, 1) / 1e6, 100.0 * cost / total))
    print("| whole frame | %.2f | 100%% |" % (total / max(draws, 1) / 1e6))


if __name__ == "__main__":
    main()
