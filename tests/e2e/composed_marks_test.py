#!/usr/bin/python3
"""Composed circles and numbers look as those drawn one by one (Cairo builds).

usage: composed_marks_test.py PATH_TO_EDITOR PATH_TO_ONE_BY_ONE_EDITOR [unittest arguments]

Where FLTK draws through Cairo the editor composes its red circles and
numbers from one circle and ten digits drawn once (editor/cairo_marks.h).
The second program is the same editor built with BSPLINE_MARKS_ONE_BY_ONE,
which draws them as the Xlib builds do, one fl_arc and one fl_draw per point.
Both run in the same X server, one after the other, through the same states:
at start, after 6 and after 10 presses of 'r' (256 and 4096 points, where
circles and numbers pile on each other), and after 10 presses with the
numbers and the polygon hidden; and on screens scaled by 2 and by 1.5, at
start and after 6 presses. In each, every channel of every pixel must
match to within CHANNEL_TOLERANCE, and so must the share of each pixel that
red and black ink cover, and the ink of each colour over the whole picture
must match to within INK_TOLERANCE.

On Xlib drawing both programs draw one by one, and the exact pictures are
the other gui tests' business: the test is skipped there.
"""

import os
import sys
import unittest

import numpy as np

import editor_e2e_test as e2e
import editor_picture as ep

ONE_BY_ONE_EDITOR = None  # set from the command line

# The largest difference allowed in any channel of any pixel. Composing paints
# the same coverages in the same colour, each over the others as before, and
# only the 8-bit rounding of each paint can differ: measured with DejaVu Sans
# under Xvfb, 337 pixels differ by 1 after 6 presses, 2 after 10, none at
# start, 216 after 6 presses at scale 2 (none at 1.5, drawn one by one), and
# none by more than 1. A mark misplaced by one pixel, a digit of
# the wrong shape or a lost circle differs by tens to hundreds.
CHANNEL_TOLERANCE = 2
# The largest share by which the red or the black ink of a whole picture may
# differ. Measured: 1.3e-4 (black, after 6 presses), 1.4e-5 (red). One
# circle lost at start would take 25% of the red.
INK_TOLERANCE = 1e-3


def skip_unless_composed():
    if ep.DRAWING != "cairo":
        raise unittest.SkipTest("only Cairo builds compose their marks; this one draws through %s, "
                                "one mark at a time" % (ep.DRAWING or "an unnamed backend"))


class ComposedMarksTest(e2e.EditorTestCase):
    # (presses of 'r' before it, name) of each picture after the start one.
    STATES = ((6, "6 presses of 'r'"), (4, "10 presses of 'r'"))
    HIDE_POLYGON_AND_NUMBERS = True
    SCREEN = (1024, 768)

    @classmethod
    def setUpClass(cls):
        skip_unless_composed()
        cls.server = e2e.Server(*cls.SCREEN)
        cls.server.start()

    def pictures(self, argv):
        """{state: picture} of the editor started by `argv` in each state compared."""
        app = e2e.App(self.server, argv, e2e.TITLE)
        app.start()
        try:
            app.focus()
            pictures = {"start": app.wait_stable()}
            picture = pictures["start"]
            for presses, state in self.STATES:
                for _ in range(presses):
                    app.key("r")
                    picture = app.wait_change(picture)
                pictures[state] = picture
            if self.HIDE_POLYGON_AND_NUMBERS:
                app.key("p")
                picture = app.wait_change(picture)
                app.key("l")
                pictures["then numbers and polygon hidden"] = app.wait_change(picture)
        finally:
            # One editor at a time: windows are found by their title.
            e2e.quit_with_q(app)
            app.close()
        self.assertEqual(app.output(), ("", ""), "%s printed something" % argv)
        return pictures

    def assert_same_pictures(self):
        """The composing editor and the one-by-one one show the same pictures."""
        composed = self.pictures([e2e.EDITOR])
        one_by_one = self.pictures([ONE_BY_ONE_EDITOR])
        for state, expected in one_by_one.items():
            with self.subTest(state=state):
                found = composed[state]
                difference = np.abs(found.astype(int) - expected.astype(int)).max(axis=2)
                worst = np.argwhere(difference > CHANNEL_TOLERANCE)[:, ::-1]
                self.assertEqual(len(worst), 0, "%d pixels differ by up to %d (x, y): %s" % (
                    len(worst), difference.max(), worst[:10]))
                for colour, name in ((ep.RED, "red"), (ep.BLACK, "black")):
                    self.assert_same_ink(found, expected, colour, name)

    def test_composed_marks_match_those_drawn_one_by_one(self):
        self.assert_same_pictures()

    def assert_same_ink(self, found, expected, colour, name):
        """Each pixel, and the whole picture, hold as much ink of `colour`."""
        found_ink, expected_ink = ep.coverage(found, colour), ep.coverage(expected, colour)
        changed = np.argwhere(np.abs(found_ink - expected_ink) > CHANNEL_TOLERANCE / 255 + 1e-9)
        self.assertEqual(len(changed), 0, "%s ink changed at (x, y): %s" % (name, changed[:10, ::-1]))
        total, expected_total = found_ink.sum(), expected_ink.sum()
        self.assertLessEqual(abs(total - expected_total), INK_TOLERANCE * expected_total,
                             "%s ink in all: %.1f pixels, drawn one by one %.1f"
                             % (name, total, expected_total))


class ScaledComposedMarksTest(ComposedMarksTest):
    """The same on a screen scaled by 2, where each mark is composed from
    stamps of twice the size, and by 1.5, where a stamp would have to be
    moved by half device pixels: there the editor draws one by one."""

    STATES = ((6, "6 presses of 'r'"),)
    HIDE_POLYGON_AND_NUMBERS = False
    SCREEN = (2 * 800 + 200, 2 * 600 + 200)

    @classmethod
    def setUpClass(cls):
        skip_unless_composed()

    @classmethod
    def tearDownClass(cls):
        pass  # each scale had its own server

    def test_composed_marks_match_those_drawn_one_by_one(self):
        for scale in (2, 1.5):
            with self.subTest(scale=scale):
                self.server = e2e.Server(*self.SCREEN, scale=scale)
                self.server.start()
                try:
                    self.assert_same_pictures()
                finally:
                    self.server.stop()


def main():
    global ONE_BY_ONE_EDITOR
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    e2e.EDITOR = os.path.abspath(sys.argv[1])
    ONE_BY_ONE_EDITOR = os.path.abspath(sys.argv[2])
    e2e.run_test_cases([sys.argv[0]] + sys.argv[3:])


if __name__ == "__main__":
    main()
