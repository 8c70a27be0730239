#!/usr/bin/python3
"""A hostile user session for the editor: thousands of random real X events.

usage: hostile_session.py PATH_TO_EDITOR [--seed N] [--events N] [--valgrind]
(with tests/ on PYTHONPATH, as CTest sets it)

The editor runs in a private Xvfb. A seeded random sequence of mouse and key
events goes to it through xdotool (real XTEST events): presses of every
mouse button (1 to 9, the wheel included) on control points, near them, on
empty canvas and outside the window; drags that wander off the window and
back; two buttons held at once; 'r' (also with Shift, Ctrl or Alt, up to and
past the count at which the editor refuses to subdivide), 'p', 'l', Shift,
and keys the editor ignores. Afterwards the editor must still run, must have
printed nothing, must still answer (a key toggles the picture and toggling
it back restores it exactly) and must end with status 0 on 'q'.

Two keys are never sent at random: 'q', which ends the program, and Escape,
with which FLTK closes the window (ending the program with status 0 too).

With --valgrind the editor runs under valgrind memcheck, and any invalid
access or definite leak makes its exit status non-zero (suppressions for the
toolkit's libraries in tests/sanitizer/valgrind.supp); a short session (a
few hundred events) is enough to go through every kind of event.

The seed (default 1, or HOSTILE_SEED from the environment) is printed at the
start and again on failure; the same seed replays the same session. On
failure the last picture is saved as hostile_failure.png in the working
directory.
"""

import argparse
import os
import random
import sys

import numpy as np

from harness import HarnessError, launcher, save_png
from harness.editor import HEIGHT, PICK_RADIUS, START_POINTS, TITLE, WIDTH, subdivided
from harness.x11 import App, XServer

PICKING_BUTTONS = (1, 2, 3, 8, 9)  # FLTK turns 4 to 7 into wheel events
ALL_BUTTONS = tuple(range(1, 10))
REFINE_KEYS = ("r", "shift+r", "ctrl+r", "alt+r")
TOGGLE_KEYS = ("p", "l", "shift+p", "shift+l")
IGNORED_KEYS = ("a", "x", "z", "1", "0", "space", "Return", "Tab", "BackSpace", "Delete",
                "Insert", "Left", "Right", "Up", "Down", "Home", "End", "Page_Up", "F1",
                "F12", "minus", "plus", "comma", "KP_Enter", "Shift_L", "Control_L",
                "Alt_L", "ctrl+a", "alt+x", "shift+Tab", "ctrl+shift+z")
MAX_REFINES = 16  # 4 points reach 32768 after 13; the rest are refused
EVENTS_PER_BATCH = 60  # events sent by one xdotool invocation
VALGRIND = ["valgrind", "-q", "--error-exitcode=99", "--leak-check=full",
            "--show-leak-kinds=definite", "--errors-for-leak-kinds=definite",
            "--suppressions=" + os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                             "..", "sanitizer", "valgrind.supp")]


def key_events(name):
    """X events of one xdotool key: a press and a release for each keysym of the combination."""
    return 2 * len(name.split("+"))


class SessionModel:
    """Where the control points should be, so that presses can aim at them.

    Follows the editor's rules (pick within 10 pixels, drag to the pointer,
    subdivision on 'r'); it may drift from the truth, as the toolkit merges
    motion events, which only makes some presses miss.
    """

    def __init__(self):
        self.points = list(START_POINTS)
        self.selected = -1
        self.refines = 0

    def nearest(self, x, y):
        best, found = PICK_RADIUS * PICK_RADIUS, -1
        for i, (px, py) in enumerate(self.points):
            d2 = (px - x) ** 2 + (py - y) ** 2
            if d2 < best:
                best, found = d2, i
        return found

    def press(self, button, x, y):
        if button in PICKING_BUTTONS:
            self.selected = self.nearest(x, y)

    def motion(self, x, y, held):
        if held and self.selected >= 0:
            self.points[self.selected] = (float(x), float(y))

    def release(self, button):
        if button in PICKING_BUTTONS:
            self.selected = -1

    def refine(self):
        self.refines += 1
        self.points = subdivided(self.points, 1)


class SessionGenerator:
    """Turns a seed into xdotool commands, one action (a click, a drag, a key...) at a time."""

    def __init__(self, seed, app):
        self.rng = random.Random(seed)
        self.model = SessionModel()
        self.app = app
        self.held = []  # mouse buttons down
        # Client coordinates of the whole screen: the pointer cannot leave it.
        self.min_x, self.min_y = -app.left, -app.top
        self.max_x = app.server.width - app.left - 1
        self.max_y = app.server.height - app.top - 1

    # ---- positions -------------------------------------------------------

    def clamp(self, x, y):
        return (min(max(int(x), self.min_x), self.max_x), min(max(int(y), self.min_y), self.max_y))

    def target(self):
        """A pointer position, in client coordinates."""
        rng = self.rng
        kind = rng.random()
        if kind < 0.45:  # on or near a control point, sometimes just out of reach
            px, py = rng.choice(self.model.points)
            reach = rng.choice((0, 3, 9, 10, 11, 14))
            return self.clamp(px + rng.uniform(-reach, reach), py + rng.uniform(-reach, reach))
        if kind < 0.70:
            return (rng.randrange(WIDTH), rng.randrange(HEIGHT))
        if kind < 0.90:  # anywhere on the screen, mostly outside the window
            return (rng.randint(self.min_x, self.max_x), rng.randint(self.min_y, self.max_y))
        return self.clamp(*rng.choice(((0, 0), (WIDTH - 1, HEIGHT - 1), (-1, -1), (WIDTH, HEIGHT),
                                       (WIDTH, 0), (0, HEIGHT), (-self.app.left, -self.app.top))))

    def screen(self, x, y):
        return (self.app.left + x, self.app.top + y)

    # ---- primitive events: (xdotool words, X events) ----------------------

    def move(self, x, y):
        self.model.motion(x, y, bool(self.held))
        return ["mousemove", *self.screen(x, y)], 1

    def down(self, button):
        self.held.append(button)
        return ["mousedown", button], 1

    def up(self, button):
        self.held.remove(button)
        self.model.release(button)
        return ["mouseup", button], 1

    def key(self, name):
        if name in REFINE_KEYS:
            self.model.refine()
        return ["key", "--delay", "1", name], key_events(name)

    def press_at(self, button, x, y):
        moved = self.move(x, y)
        self.model.press(button, x, y)
        pressed = self.down(button)
        return [moved, pressed]

    def some_key(self):
        rng = self.rng
        kind = rng.random()
        if kind < 0.15 and self.model.refines < MAX_REFINES:
            return self.key(rng.choice(REFINE_KEYS))
        if kind < 0.55:
            return self.key(rng.choice(TOGGLE_KEYS))
        return self.key(rng.choice(IGNORED_KEYS))

    # ---- actions -----------------------------------------------------------

    def click(self):
        button = self.rng.choice(ALL_BUTTONS)
        return self.press_at(button, *self.target()) + [self.up(button)]

    def drag(self):
        rng = self.rng
        button = rng.choice(PICKING_BUTTONS + (1, 1, 1, 4, 5))
        steps = self.press_at(button, *self.target())
        for _ in range(rng.randint(1, 8)):
            steps.append(self.move(*self.target()))
            if rng.random() < 0.1:  # a key while the button is held
                steps.append(self.some_key())
        steps.append(self.up(button))
        return steps

    def chord(self):
        """Two buttons held at once, released in either order."""
        rng = self.rng
        first, second = rng.sample(ALL_BUTTONS, 2)
        steps = self.press_at(first, *self.target())
        steps.append(self.move(*self.target()))
        steps += self.press_at(second, *self.target())
        steps.append(self.move(*self.target()))
        order = [first, second] if rng.random() < 0.5 else [second, first]
        steps.append(self.up(order[0]))
        steps.append(self.move(*self.target()))
        steps.append(self.up(order[1]))
        return steps

    def with_shift(self):
        inner = self.drag() if self.rng.random() < 0.5 else self.click()
        return [(["keydown", "Shift_L"], 1)] + inner + [(["keyup", "Shift_L"], 1)]

    def wander(self):
        return [self.move(*self.target()) for _ in range(self.rng.randint(1, 4))]

    def keys(self):
        return [self.some_key() for _ in range(self.rng.randint(1, 3))]

    def action(self):
        kinds = ((self.click, 3), (self.drag, 4), (self.chord, 1), (self.with_shift, 1),
                 (self.wander, 2), (self.keys, 3))
        functions, weights = zip(*kinds)
        return self.rng.choices(functions, weights)[0]()


class SessionFailure(AssertionError):
    pass


def run_session(argv, seed, events_wanted):
    # The first window of a program under valgrind may take a while.
    with XServer() as server, App(server, argv, TITLE, timeout=120) as app:
        app.focus()
        app.wait_stable()
        generator = SessionGenerator(seed, app)
        sent = 0
        batch, batch_events = [], 0
        while sent < events_wanted:
            for words, count in generator.action():
                batch += words
                batch_events += count
            if batch_events >= EVENTS_PER_BATCH:
                send(app, batch, sent, batch_events)
                sent += batch_events
                batch, batch_events = [], 0
        if batch:
            send(app, batch, sent, batch_events)
            sent += batch_events
        print("sent %d X events; the editor's polygon should hold %d points"
              % (sent, len(generator.model.points)))
        check_still_answers(app)
        if app.output() != ("", ""):
            raise SessionFailure("the editor printed %r" % (app.output(),))
        app.key("q")
        status = app.wait_exit(timeout=60)
        if status != 0:
            raise SessionFailure("'q' ended the editor with status %d; stderr %r"
                                 % (status, app.output()[1][-4000:]))
        if app.output() != ("", ""):
            raise SessionFailure("the editor printed %r" % (app.output(),))
    return sent


def send(app, words, sent, count):
    """Sends one batch of `count` events and lets the editor catch up before the next."""
    try:
        app.xdotool(*words)
        app.wait_stable(timeout=120, settle=0.1)
    except HarnessError as error:
        raise SessionFailure("within events %d to %d: %s" % (sent, sent + count, error))
    if not app.alive():
        raise SessionFailure("the editor ended (status %s, stderr %r) within events %d to %d"
                             % (app.proc.returncode, app.output()[1], sent, sent + count))


def check_still_answers(app):
    """A toggle key must change the picture, and pressing it again must restore it.

    'l' shows or hides the numbers; should no number be on screen (every
    point dragged away), 'p' and its polygon edges are tried as well.
    """
    before = app.wait_stable(timeout=120)
    for key in ("l", "p"):
        app.key(key)
        try:
            toggled = app.wait_change(before, timeout=15)
        except HarnessError:
            app.key(key)  # no visible effect: put the setting back
            app.wait_stable(timeout=120)
            continue
        app.key(key)
        restored = app.wait_change(toggled, timeout=120)
        if not np.array_equal(restored, before):
            save_png(restored, "hostile_failure.png")
            raise SessionFailure("pressing %r twice did not restore the picture" % key)
        return
    save_png(before, "hostile_failure.png")
    raise SessionFailure("neither 'l' nor 'p' changed the picture")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("editor")
    parser.add_argument("--seed", type=int, default=int(os.environ.get("HOSTILE_SEED", "1")))
    parser.add_argument("--events", type=int, default=2400)
    parser.add_argument("--valgrind", action="store_true",
                        help="run the editor under valgrind memcheck")
    args = parser.parse_args()
    argv = (VALGRIND if args.valgrind else []) + launcher() + [os.path.abspath(args.editor)]
    print("hostile session: seed %d (repeat with --seed %d)" % (args.seed, args.seed))
    sys.stdout.flush()
    try:
        run_session(argv, args.seed, args.events)
    except (SessionFailure, HarnessError) as failure:
        print("FAILED with seed %d: %s" % (args.seed, failure))
        return 1
    print("passed: the editor survived, stayed silent, still answered and quit with 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
