#!/usr/bin/python3
"""Composed circles and numbers look as those drawn one by one, and are composed.

usage: composed_marks_test.py PATH_TO_EDITOR [unittest arguments]

Where its backend's renderer composes (editor/<backend>_renderer.cpp) the
editor paints its red circles and numbers from one circle and ten digits
drawn once (editor/composed_marks.h); through Xlib it sends its lines as
segment lists, and through GDI+ the polygon as one path. The reference is
the same editor told to draw through the reference renderer
(BSPLINE_DRAW_ONE_BY_ONE in its environment): one fl_arc, one fl_draw and
one fl_line per circle, number and line. Both run in the same
display server, one after the other, through the same states; in each, every
channel of every pixel must match to within CHANNEL_TOLERANCE, and so must
the share of each pixel that red and black ink cover, and the ink of each
colour over the whole picture must match to within INK_TOLERANCE.

The picture is the same either way, so each editor also says after each
draw whether it composed (into the file BSPLINE_REPORT_DRAWS names, a
channel for the tests alone): where the renderer composes, the editor must
have composed in every state at scale 1, and the reference never.

The states: at start; with points dragged onto the window's right and
bottom edges, where the marks are cut, and two onto the top row, where the
edge between them lies on row 0 of the window; then after 0, 6, 10 and 13 presses
of 'r' (up to 32768 points, where circles and numbers pile on each other),
each with the numbers shown and hidden; with the numbers and the polygon
hidden. The same on screens scaled by 2 and by 1.5
(where a circle lands in one of two ways on each axis, by the phase of its
centre on the device grid); after the scale changed while the editor ran (the toolkit's
zoom keys, and the screen's scale where the server can change it); and with
a font whose digit pairs kern.
"""

import os
import shutil
import sys
import tempfile
import time
import unittest

import numpy as np

import editor_e2e_test as e2e
import editor_picture as ep
from harness.base import FONTS_CONF, PINNED_FONT, HarnessError


# The largest difference allowed in any channel of any pixel. Composing paints
# the same coverages in the same colour, each over the others as before, and
# only the 8-bit rounding of each paint can differ where everything is
# antialiased: measured with DejaVu Sans under Xvfb through Cairo, 337 pixels
# differ by 1 after 6 presses, 2 after 10, none at start, 216 after 6 presses
# at scale 2 (none at 1.5, drawn one by one), and none by more than 1. Through
# Xlib, and through GDI+ under wine, the pictures are the same to the bit. A mark misplaced by one pixel, a
# digit of the wrong shape or a lost circle differs by tens to hundreds.
CHANNEL_TOLERANCE = 0 if ep.DRAWING == "xlib" else 2
# The largest share by which the red or the black ink of a whole picture may
# differ. Measured: 1.3e-4 (black, after 6 presses), 1.4e-5 (red). One
# circle lost at start would take 25% of the red.
INK_TOLERANCE = 1e-3
# And beside that share, this many pixels' rounding, for pictures with next
# to no ink of a colour: measured, after 10 presses with the numbers hidden
# 1.5 pixels of black are left, and 4 pixels' rounding apart on Wayland.
ROUNDED_PIXELS = 10

# A screen that holds the window at scale 2.
SCALE_2_SCREEN = (2 * 800 + 200, 2 * 600 + 200)

# What the editor writes after each draw with BSPLINE_REPORT_DRAWS set.
COMPOSED = "marks composed"
ONE_BY_ONE = "marks one by one"

# The digit pairs the kerning font draws closer together, in font units (of
# 2048 to the em): pairs of different digits only, which a check of equal
# pairs alone would miss.
KERNED_PAIRS = {("one", "seven"): -300, ("seven", "one"): -300, ("two", "three"): -300}


# The editor's sources: whether the build's renderer composes is read from
# its own file, not restated here.
EDITOR_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "editor")
# The backends whose scaled pictures the scaled tests compare (GDI+ under
# wine: some 30 s each).
COMPARED_SCALED = ("cairo", "xlib", "gdiplus")


def renderer_composes():
    """Whether the renderer of the build's backend composes its marks."""
    path = os.path.join(EDITOR_SOURCES, "%s_renderer.cpp" % ep.DRAWING)
    try:
        with open(path) as source:
            return "ComposedMarks" in source.read()
    except FileNotFoundError:
        return False


def skip_unless_composing(backends=None):
    if not renderer_composes():
        raise unittest.SkipTest("the renderer of %s draws one by one" % ep.DRAWING)
    if backends is not None and ep.DRAWING not in backends:
        raise unittest.SkipTest("compared on %s only" % ", ".join(backends))


def reported(argv, report, one_by_one=False):
    """The command line `argv` with the editor told to report its draws into
    the file `report`, and to draw one by one if `one_by_one`."""
    told = ["BSPLINE_DRAW_ONE_BY_ONE=1"] if one_by_one else []
    return ["/usr/bin/env", "BSPLINE_REPORT_DRAWS=" + report] + told + list(argv)


def reports(report):
    """What the editor said after each draw so far, from the file `report`."""
    try:
        with open(report) as lines:
            return lines.read().splitlines()
    except FileNotFoundError:
        return []


def last_report(report):
    """What the editor said after its last draw."""
    said = reports(report)
    return said[-1] if said else None


def wait_for_geometry_change(app, before, timeout=30.0):
    deadline = time.monotonic() + timeout
    while app.geometry()[2:] == before:
        if time.monotonic() > deadline:
            raise HarnessError("the window stayed %s after a zoom key" % (before,))
        time.sleep(0.03)


class ComposedMarksTest(e2e.EditorTestCase):
    # Presses of 'r' before each picture after the start one: 64, 256, 4096
    # and 32768 points.
    PRESSES = (0, 6, 4, 3)
    HIDE_NUMBERS = True  # each of those also with the numbers hidden
    HIDE_POLYGON_AND_NUMBERS = True
    DRAG_TO_EDGES = True
    SCREEN = (1024, 768)

    @classmethod
    def setUpClass(cls):
        skip_unless_composing()
        cls.server = cls.make_server(*cls.SCREEN)
        cls.server.start()

    @classmethod
    def make_server(cls, width, height, scale=1):
        return e2e.Server(width, height, scale=scale)

    def composes(self, scale):
        """Whether the editor must compose at `scale` screen pixels to one of
        its own: at scale 1 where its renderer composes. At other scales it
        may or may not; the pictures must be the same either way."""
        return renderer_composes() and scale == 1 or None

    def steps(self):
        """(state, action, scale) after the start picture: action(app, picture)
        gives the next one, at `scale` screen pixels to one of the editor's."""
        scale = self.server.scale
        steps = []
        if self.DRAG_TO_EDGES:
            # A circle and a number cut by the right edge, a circle by the bottom one.
            steps.append(("points dragged onto the right and bottom edges", self.drag_to_edges,
                          scale))
        total = 0
        for presses in self.PRESSES:
            total += presses
            steps.append(("%d presses of 'r'" % total, self.press_r(presses), scale))
            if self.HIDE_NUMBERS:
                steps.append(("%d presses of 'r', numbers hidden" % total, self.toggle_numbers,
                              scale))
                steps.append(("%d presses of 'r', numbers shown again" % total,
                              self.toggle_numbers, scale))
        if self.HIDE_POLYGON_AND_NUMBERS:
            steps.append(("then numbers and polygon hidden", self.hide_polygon_and_numbers, scale))
        return steps

    @staticmethod
    def press_r(presses):
        def action(app, picture):
            for _ in range(presses):
                app.key("r")
                picture = app.wait_change(picture, timeout=120)
            return picture
        return action

    @staticmethod
    def toggle_numbers(app, picture):
        app.key("l")
        return app.wait_change(picture, timeout=120)

    def screen(self, point):
        return tuple(int(self.server.scale * c) for c in point)

    def drag(self, app, picture, start, end):
        app.move(*self.screen(start))
        app.press()
        app.move(*self.screen(((start[0] + end[0]) / 2, (start[1] + end[1]) / 2)))
        picture = app.wait_change(picture)
        app.move(*self.screen(end))
        picture = app.wait_change(picture)
        app.release()
        return picture

    def drag_to_edges(self, app, picture):
        picture = self.drag(app, picture, ep.START_POINTS[1], (200, 599))
        picture = self.drag(app, picture, ep.START_POINTS[2], (799, 150))
        # Edge 2-3 along row 0: a line there is inside the window.
        picture = self.drag(app, picture, (799, 150), (650, 0))
        return self.drag(app, picture, ep.START_POINTS[3], (450, 0))

    @staticmethod
    def hide_polygon_and_numbers(app, picture):
        # Through Xlib the circles of thousands of points hide every edge:
        # only the numbers going changes the picture.
        app.key("p", "l")
        return app.wait_change(picture, timeout=120)

    def pictures(self, argv, one_by_one=False):
        """{state: (picture, what the editor said it did, scale)} of the editor
        started by `argv`, drawing one by one if `one_by_one`."""
        folder = tempfile.mkdtemp(prefix="draw-reports-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        report = os.path.join(folder, "reports")
        app = e2e.App(self.server, reported(argv, report, one_by_one), e2e.TITLE)
        app.start()
        try:
            app.focus()
            picture = app.wait_stable()
            pictures = {"start": (picture, last_report(report), self.server.scale)}
            for state, action, scale in self.steps():
                picture = action(app, picture)
                pictures[state] = (picture, last_report(report), scale)
        finally:
            # One editor at a time: windows are found by their title.
            e2e.quit_with_q(app)
            app.close()
        out, err = app.output()
        self.assertEqual(out, "", "%s printed something" % argv)
        self.assertEqual(err, "", "%s wrote on stderr" % argv)
        self.assertEqual(set(reports(report)) - {COMPOSED, ONE_BY_ONE}, set(),
                         "%s reported more than its draws" % argv)
        return pictures

    def assert_same_pictures(self):
        """The composing editor and the one-by-one one show the same pictures,
        and the first composed where it could."""
        composed = self.pictures(e2e.editor_command())
        one_by_one = self.pictures(e2e.editor_command(), one_by_one=True)
        for state, (expected, reference_report, scale) in one_by_one.items():
            with self.subTest(state=state):
                found, report, _ = composed[state]
                self.assertEqual(reference_report, ONE_BY_ONE, "the reference composed")
                must_compose = self.composes(scale)
                if must_compose is not None:
                    self.assertEqual(report, COMPOSED if must_compose else ONE_BY_ONE)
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
        # Beside the share, the rounding of a few pixels: where the circles
        # hide nearly all of the curve, a pixel or two is what black is left.
        allowed = INK_TOLERANCE * expected_total + ROUNDED_PIXELS * CHANNEL_TOLERANCE / 255
        self.assertLessEqual(abs(total - expected_total), allowed,
                             "%s ink in all: %.1f pixels, drawn one by one %.1f"
                             % (name, total, expected_total))


class ScaledComposedMarksTest(ComposedMarksTest):
    """The same on a screen scaled by 2, where each mark is composed from
    stamps of twice the size, and by 1.5, where the circles' stamps are
    four, one for each phase of the centre on the device grid (composed
    through Xlib and GDI+, drawn one by one through Cairo)."""

    PRESSES = (6,)
    HIDE_NUMBERS = HIDE_POLYGON_AND_NUMBERS = False
    SCREEN = SCALE_2_SCREEN

    @classmethod
    def setUpClass(cls):
        skip_unless_composing(COMPARED_SCALED)
        e2e.skip_unless_toolkit_scales()

    @classmethod
    def tearDownClass(cls):
        pass  # each scale had its own server

    def test_composed_marks_match_those_drawn_one_by_one(self):
        for scale in (2, 1.5):
            with self.subTest(scale=scale):
                self.server = self.make_server(*self.SCREEN, scale=scale)
                self.server.start()
                try:
                    self.assert_same_pictures()
                finally:
                    self.server.stop()


class RescaledComposedMarksTest(ComposedMarksTest):
    """The scale changed while the editor runs: Ctrl+minus and Ctrl+plus
    (FLTK 1.4's zoom keys, which also show the new scale in a font of their
    own) back to scale 1; six Ctrl+plus to scale 2, which needs stamps of
    twice the size; and where the server can change the screen's scale, from
    2 to 1 as a move to another monitor would."""

    SCREEN = SCALE_2_SCREEN
    PRESSES = (6,)
    DRAG_TO_EDGES = HIDE_NUMBERS = HIDE_POLYGON_AND_NUMBERS = False

    @classmethod
    def setUpClass(cls):
        skip_unless_composing(COMPARED_SCALED)
        e2e.skip_unless_toolkit_scales()
        super().setUpClass()

    @staticmethod
    def zoom(*keys_and_sizes):
        """The action of pressing each (key, times) in turn, and waiting for
        each window size (width, height) after it."""
        def action(app, picture):
            for key, times, width, height in keys_and_sizes:
                for _ in range(times):
                    before = app.geometry()[2:]
                    app.key(key)
                    wait_for_geometry_change(app, before)
                app.wait_for_size(width, height)
            return app.wait_stable(settle=e2e.ZOOM_DISPLAY_TIME)
        return action

    def steps(self):
        steps = [("zoomed out and back in",
                  self.zoom(("ctrl+minus", 1, 720, 540), ("ctrl+plus", 1, 800, 600)), 1)]
        steps += super().steps()
        steps.append(("zoomed in to scale 2", self.zoom(("ctrl+plus", 6, 1600, 1200)), 2))
        if hasattr(self.server, "set_scale"):
            steps.append(("zoomed out to scale 1", self.zoom(("ctrl+minus", 6, 800, 600)), 1))
            steps.append(("screen scale 2", self.screen_scale(2, 1600, 1200), 2))
            steps.append(("screen scale from 2 back to 1", self.screen_scale(1, 800, 600), 1))
        return steps

    def screen_scale(self, scale, width, height):
        def action(app, picture):
            self.server.set_scale(scale)
            app.wait_for_size(width, height)
            return app.wait_stable()
        return action


class KerningServerMixin:
    """A server whose clients get a font whose digit pairs in KERNED_PAIRS
    kern: the pinned font with a kerning table of those pairs alone."""

    def env(self):
        env = super().env()
        env["FONTCONFIG_FILE"] = self.kerning_fonts_conf
        return env

    def start(self):
        self.kerning_folder = tempfile.mkdtemp(prefix="kerning-font-")
        fonts = os.path.join(self.kerning_folder, "fonts")
        os.mkdir(fonts)
        write_kerning_font(os.path.join(fonts, os.path.basename(PINNED_FONT)))
        self.kerning_fonts_conf = os.path.join(self.kerning_folder, "fonts.conf")
        with open(self.kerning_fonts_conf, "w") as conf:
            conf.write(FONTS_CONF.format(fonts_dir=fonts,
                                         cache_dir=os.path.join(self.kerning_folder, "cache")))
        super().start()

    def stop(self):
        super().stop()
        shutil.rmtree(getattr(self, "kerning_folder", ""), ignore_errors=True)


def write_kerning_font(path):
    """PINNED_FONT with its own kerning replaced by KERNED_PAIRS (a 'kern'
    table, which text shaping applies where the font has no GPOS table)."""
    try:
        from fontTools.ttLib import TTFont, newTable
        from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0
    except ImportError:
        raise unittest.SkipTest("fontTools is missing (Debian package python3-fonttools)")
    font = TTFont(PINNED_FONT)
    for table in ("GPOS", "GSUB", "kern"):
        if table in font:
            del font[table]
    subtable = KernTable_format_0()
    subtable.version, subtable.coverage, subtable.format = 0, 1, 0
    subtable.kernTable = dict(KERNED_PAIRS)
    kern = newTable("kern")
    kern.version, kern.kernTables = 0, [subtable]
    font["kern"] = kern
    font.save(path)


class KerningComposedMarksTest(ComposedMarksTest):
    """With a font whose digit pairs kern (Pango kerns them, Xft does not):
    the composed picture must still be the one drawn one by one, which on
    Cairo means that the editor draws the numbers one by one after the
    composed circles."""

    PRESSES = (6, 4)
    HIDE_NUMBERS = HIDE_POLYGON_AND_NUMBERS = False
    DRAG_TO_EDGES = False

    @classmethod
    def setUpClass(cls):
        if ep.DRAWING not in ("xlib", "cairo"):
            raise unittest.SkipTest("the kerning font reaches the toolkit through fontconfig, "
                                    "which %s does not read" % ep.DRAWING)
        super().setUpClass()

    @classmethod
    def make_server(cls, width, height, scale=1):
        server_class = type("KerningServer", (KerningServerMixin, e2e.Server), {})
        return server_class(width, height, scale=scale)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    e2e.EDITOR = os.path.abspath(sys.argv[1])
    e2e.run_test_cases([sys.argv[0]] + sys.argv[2:])


if __name__ == "__main__":
    main()
