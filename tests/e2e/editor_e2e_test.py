#!/usr/bin/python3
"""End-to-end tests of the editor: the real program in a private Xvfb, driven
by real XTEST mouse and key events, judged from screenshots of its window.

usage: editor_e2e_test.py PATH_TO_EDITOR [unittest arguments, e.g. a TestCase name]

BSPLINE_DISPLAY_SERVER chooses the display server (the harness package,
tests/harness/): x11 by default; sway, mutter or kwin run the same tests with
the editor as a native Wayland client under that compositor, headless.
Run with tests/ on PYTHONPATH (CTest sets it).

Each TestCase class has its own X server; each test starts the editor anew
unless the class only looks at the start picture. Every session ends as a
user ends it, with 'q' (or Escape), must end with status 0 and must leave
stdout and stderr empty.
"""

import os
import sys
import unittest

import numpy as np

import editor_picture as ep
from harness import App, Server, launcher, spline
from harness.editor import TITLE

EDITOR = None  # set from the command line


def editor_command():
    """The command line that starts the editor, through the launcher of a
    cross build (see harness.base.launcher)."""
    return launcher() + [EDITOR]


def quit_with_q(app):
    """Ends the editor with 'q' unless it has ended already; raises
    AssertionError unless its exit status is 0.

    Ending it as a user does runs its exit path, and in a sanitizer build
    the leak check at exit, whose report would go to stderr.
    """
    if app.alive():
        app.focus()
        app.key("q")
    status = app.wait_exit()
    if status != 0:
        raise AssertionError("the editor ended with status %d; stderr: %s"
                             % (status, app.output()[1][-4000:]))


class EditorTestCase(unittest.TestCase):
    """One X server per class; start_editor() gives a fresh program at its start picture."""

    server = None

    @classmethod
    def setUpClass(cls):
        cls.server = Server()
        cls.server.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def command(self):
        """The command line that starts the editor."""
        return editor_command()

    def start_editor(self):
        app = App(self.server, self.command(), TITLE)
        app.start()
        # Run in reverse order: 'q', then the silence check, which then
        # covers the exit too; close() only matters if the editor still runs.
        self.addCleanup(app.close)
        self.addCleanup(self.assert_silent, app)
        self.addCleanup(quit_with_q, app)
        app.focus()
        self.start_picture = app.wait_stable()
        return app

    def assert_silent(self, app):
        self.assertEqual(app.output(), ("", ""), "the editor printed something")

    # ---- helpers shared by the tests ----

    def drag_point(self, app, points):
        """Drags a control point from points[0] through the others; returns the last picture.

        Each move must redraw the picture: it is awaited before the next
        event goes out, so that every move is handled as a drag.
        """
        picture = app.wait_stable()
        app.move(*points[0])
        app.press()
        for point in points[1:]:
            app.move(*point)
            picture = app.wait_change(picture)
        app.release()
        return picture

    def hide_polygon_and_numbers(self, app, points):
        """Presses 'p' and 'l' and returns the picture of circles and curve alone.

        `points` are the control points the picture shows.
        """
        app.key("p", "l")
        return app.wait_until(ep.numbers_hidden_at(points), what="the picture without numbers")

    def assert_markers_at(self, picture, points, template_point):
        """The red pixels are exactly circle outlines around `points`.

        Call it with polygon and numbers hidden. The circle around
        template_point, which must stand clear of the others, is checked to be
        an 8-pixel outline with a white centre; all markers must look like it.
        """
        ep.ring_template(picture, template_point)
        expected, not_expected = ep.rings_at(picture, template_point, points)
        red = ep.colour_mask(picture, ep.RED)
        extra = np.argwhere(red & not_expected)[:, ::-1]
        missing = np.argwhere(expected & ~red)[:, ::-1]
        self.assertEqual(len(extra), 0, "red pixels where no marker belongs (x, y): %s" % extra[:10])
        self.assertEqual(len(missing), 0, "marker pixels not drawn (x, y): %s" % missing[:10])

    def assert_curve_of(self, picture, points):
        """The black pixels are the 4-pixel stroke of the closed curve of `points`."""
        strays, farthest = ep.stray_curve_pixels(picture, points)
        self.assertGreater(ep.colour_mask(picture, ep.BLACK).sum(), 0, "no curve drawn")
        self.assertEqual(len(strays), 0, "black pixels up to %.2f px off the curve, at %s"
                         % (farthest, strays[:10]))
        missing = ep.uncovered_curve_samples(picture, points)
        self.assertEqual(missing, [], "curve points with no stroke near them")

    def assert_same_curve(self, before, after):
        """Both pictures show the same curve, to within one pixel.

        Where red or text is drawn in either picture the black under it is not
        known, so those pixels are left out.
        """
        red = ep.tinted_red(before) | ep.tinted_red(after)
        red = _dilate(red, 1)
        for a, b, name in ((before, after, "lost"), (after, before, "new")):
            black_a = ep.colour_mask(a, ep.BLACK) & ~red
            near_b = _dilate(ep.colour_mask(b, ep.BLACK), 1)
            moved = np.argwhere(black_a & ~near_b)[:, ::-1]
            self.assertEqual(len(moved), 0, "%s curve pixels (x, y): %s" % (name, moved[:10]))


def _dilate(mask, radius):
    grown = mask.copy()
    for dy in range(-radius, radius + 1):
        for dx in range(-radius, radius + 1):
            grown |= np.roll(np.roll(mask, dy, axis=0), dx, axis=1)
    return grown


class WindowTest(EditorTestCase):
    def test_title_and_client_size(self):
        app = self.start_editor()  # finds the window by its exact title where the server tells it
        if hasattr(app, "window_title"):  # mutter does not: DecorationTest reads its title bar
            self.assertEqual(app.window_title(), TITLE)
        self.assertEqual((app.width, app.height), (800, 600))
        # The widget covers the whole client area: the border pixels are canvas.
        picture = self.start_picture
        for edge in (picture[0], picture[-1], picture[:, 0], picture[:, -1]):
            self.assertTrue(np.all(edge == 255), "a border pixel of the window is not white")


class StartPictureTest(EditorTestCase):
    """The picture the editor shows at start, looked at in several ways."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.app = App(cls.server, editor_command(), TITLE)
        try:
            cls.app.start()
            cls.app.focus()
            cls.picture = cls.app.wait_stable()
        except BaseException:
            cls.app.close()
            super().tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            quit_with_q(cls.app)
            if cls.app.output() != ("", ""):
                raise AssertionError("the editor printed %r" % (cls.app.output(),))
        finally:
            cls.app.close()
            super().tearDownClass()

    def test_prints_nothing(self):
        self.assertTrue(self.app.alive())
        self.assert_silent(self.app)

    def test_white_canvas_and_exact_colours(self):
        strays = ep.foreign_colours(self.picture)
        self.assertEqual(len(strays), 0, "pixels of unexpected colours at (y, x) %s" % strays[:10])
        self.assertGreater(ep.colour_mask(self.picture, ep.WHITE).mean(), 0.9)

    def test_curve_lies_where_the_spline_puts_it(self):
        self.assert_curve_of(self.picture, ep.START_POINTS)

    def test_curve_is_four_pixels_wide(self):
        runs = ep.stroke_runs(self.picture, ep.START_POINTS)
        self.assertGreater(len(runs), 20, "too few straight stretches found to measure")
        # Where two segments meet at a slight angle a run may be a pixel short or long.
        self.assertEqual(np.median(runs), ep.CURVE_WIDTH, "stroke widths: %s" % runs)
        self.assertTrue(set(runs) <= {ep.CURVE_WIDTH - 1, ep.CURVE_WIDTH, ep.CURVE_WIDTH + 1},
                        "stroke widths: %s" % runs)

    def test_circle_outline_around_each_point(self):
        red = ep.colour_mask(self.picture, ep.RED)
        edges = list(zip(ep.START_POINTS, ep.START_POINTS[1:]))
        for index, point in enumerate(ep.START_POINTS):
            with self.subTest(point=index):
                left, top, right, bottom = ep.marker_box(point)
                box = red[top:bottom + 1, left:right + 1]
                self.assertEqual(ep.ink_box(box), (0, 0, 7, 7),
                                 "the circle does not span columns %d..%d and rows %d..%d"
                                 % (left, right, top, bottom))
                # Inside the ring (the edges from the centre may split it) all is white.
                inside = ep.interior(box)
                self.assertGreater(inside.sum(), 8, "no hollow centre")
                centre = self.picture[top:bottom + 1, left:right + 1][ep.white_cells(inside)]
                self.assertTrue(np.all(centre == 255), "the circle is filled")
                # Next to the box only the edges and the number above are red.
                frame = np.zeros_like(red)
                frame[top - 1:bottom + 2, left - 1:right + 2] = True
                frame[top:bottom + 1, left:right + 1] = False
                text_left, text_top, text_right, text_bottom = ep.number_box(point, index)
                frame[text_top:text_bottom + 1, text_left:text_right + 1] = False
                ys, xs = np.nonzero(frame & red)
                xy = np.stack([xs, ys], axis=1).astype(float)
                on_edge = np.zeros(len(xy), dtype=bool)
                for a, b in edges:
                    on_edge |= ep.distance_to_segment(xy, ep.pixel(a), ep.pixel(b)) <= 1.0
                self.assertEqual(len(xy[~on_edge]), 0, "red next to the circle: %s" % xy[~on_edge])

    def test_numbers_above_left_of_points(self):
        text = ep.text_mask(self.picture, ep.START_POINTS)
        expected = np.zeros_like(text)
        for index, point in enumerate(ep.START_POINTS):
            left, top, right, bottom = ep.number_box(point, index)
            with self.subTest(number=index):
                self.assertGreater(text[top:bottom + 1, left:right + 1].sum(), 5,
                                   "no anti-aliased red text above-left of the point")
            expected[top:bottom + 1, left:right + 1] = True
        self.assertFalse((text & ~expected).any(), "text drawn away from the points")

    def test_three_edges_and_no_closing_edge(self):
        points = ep.START_POINTS
        for a, b in zip(points, points[1:]):
            with self.subTest(edge=(a, b)):
                self.assertEqual(ep.gaps_along(self.picture, a, b), [], "the edge has gaps")
        # From point 3 back to point 0 nothing red, except where the edge 1-2 crosses.
        crossing = (400.0, 300.0)
        drawn = [s for s in ep.red_along(self.picture, points[-1], points[0], margin=6)
                 if np.hypot(s[0] - crossing[0], s[1] - crossing[1]) > 4]
        self.assertEqual(drawn, [], "a closing edge 3-0 is drawn")

    def test_red_only_on_circles_edges_and_numbers(self):
        red = ep.colour_mask(self.picture, ep.RED)
        allowed = np.zeros_like(red)
        for index, point in enumerate(ep.START_POINTS):
            left, top, right, bottom = ep.marker_box(point)
            allowed[top:bottom + 1, left:right + 1] = True
            left, top, right, bottom = ep.number_box(point, index)
            allowed[top:bottom + 1, left:right + 1] = True
        ys, xs = np.nonzero(red & ~allowed)
        xy = np.stack([xs, ys], axis=1).astype(float)
        near_edge = np.zeros(len(xy), dtype=bool)
        for a, b in zip(ep.START_POINTS, ep.START_POINTS[1:]):
            near_edge |= ep.distance_to_segment(xy, ep.pixel(a), ep.pixel(b)) <= 1.0
        self.assertEqual(len(xy[~near_edge]), 0, "stray red pixels (x, y): %s" % xy[~near_edge][:10])


class ToggleKeyTest(EditorTestCase):
    def test_p_hides_the_polygon_and_p_again_restores_it(self):
        app = self.start_editor()
        app.key("p")
        hidden = app.wait_change(self.start_picture)
        # Only circles and numbers are red now, and the circles have white centres.
        red = ep.colour_mask(hidden, ep.RED)
        for index, point in enumerate(ep.START_POINTS):
            ep.ring_template(hidden, point, isolated=False)
            left, top, right, bottom = ep.marker_box(point)
            red[top:bottom + 1, left:right + 1] = False
            left, top, right, bottom = ep.number_box(point, index)
            red[top:bottom + 1, left:right + 1] = False
        self.assertFalse(red.any(), "polygon edges still drawn")
        self.assertFalse(ep.numbers_hidden(hidden, ep.START_POINTS))
        self.assert_same_curve(self.start_picture, hidden)
        app.key("p")
        shown = app.wait_change(hidden)
        self.assertTrue(np.array_equal(shown, self.start_picture), "'p' twice changed the picture")

    def test_numbers_are_helvetica_12_above_left_of_points(self):
        app = self.start_editor()
        app.key("p")  # the edges run through some of the numbers
        picture = app.wait_change(self.start_picture)
        font = ep.helvetica_file(self.server.env())
        not_white = ~ep.colour_mask(picture, ep.WHITE)
        for index, point in enumerate(ep.START_POINTS):
            with self.subTest(number=index):
                left, top, right, bottom = ep.number_box(point, index)
                ink = np.zeros_like(not_white)
                ink[top:bottom + 1, left:right + 1] = not_white[top:bottom + 1, left:right + 1]
                found, expected = ep.ink_box(ink), ep.expected_number_ink(point, index, font)
                self.assertLessEqual(ep.box_offset(found, expected), ep.TEXT_SLACK,
                                     "ink %s, expected %s" % (found, expected))

    def test_l_hides_the_numbers_and_l_again_restores_them(self):
        app = self.start_editor()
        app.key("l")
        hidden = app.wait_change(self.start_picture)
        self.assertTrue(ep.numbers_hidden(hidden, ep.START_POINTS), "numbers still drawn")
        # Circles and edges are unchanged: the only red that went is the text's.
        red_before = ep.colour_mask(self.start_picture, ep.RED)
        red_after = ep.colour_mask(hidden, ep.RED)
        self.assertFalse((red_after & ~red_before).any())
        text_area = np.zeros_like(red_before)
        for index, point in enumerate(ep.START_POINTS):
            left, top, right, bottom = ep.number_box(point, index)
            text_area[top:bottom + 1, left:right + 1] = True
        self.assertFalse((red_before & ~red_after & ~text_area).any(), "more than the numbers went")
        app.key("l")
        shown = app.wait_change(hidden)
        self.assertTrue(np.array_equal(shown, self.start_picture), "'l' twice changed the picture")

    def test_other_keys_change_nothing(self):
        app = self.start_editor()
        app.key("a", "z", "1", "space", "Return", "Up", "F1", "shift+x")
        after = app.barrier("l", ep.numbers_hidden_at(ep.START_POINTS))
        self.assertTrue(app.alive())
        self.assertTrue(np.array_equal(after, self.start_picture), "another key changed the picture")


class SubdivideKeyTest(EditorTestCase):
    def test_r_doubles_the_points_and_the_curve_stays(self):
        app = self.start_editor()
        expected = ep.START_POINTS
        picture = self.start_picture
        for key in ("r", "shift+r"):  # Shift does not change the key
            with self.subTest(key=key):
                app.key(key)
                after = app.wait_change(picture)
                expected = spline.subdivide_closed(expected)
                self.assert_same_curve(self.start_picture, after)
                self.assert_curve_of(after, ep.START_POINTS)
                picture = after
        bare = self.hide_polygon_and_numbers(app, expected)
        self.assertEqual(len(expected), 16)
        self.assert_markers_at(bare, expected, template_point=expected[1])

    def test_points_are_drawn_at_the_floor_of_their_coordinates(self):
        app = self.start_editor()
        # Point 1 to (203, 453): after 'r' the first new point is the midpoint
        # (201.5, 301.5), drawn at (201, 301) where rounding would give (202, 302).
        points = list(ep.START_POINTS)
        points[1] = (203.0, 453.0)
        moved = self.drag_point(app, [(200, 450), (203, 453)])
        app.key("r")
        app.wait_change(moved)
        expected = spline.subdivide_closed(points)
        self.assertEqual(expected[0], (201.5, 301.5))
        bare = self.hide_polygon_and_numbers(app, expected)
        self.assert_markers_at(bare, expected, template_point=expected[3])

    def test_r_stops_short_of_the_point_limit_and_the_program_lives_on(self):
        app = self.start_editor()
        # 13 presses give 4 * 2^13 = 32768 points; a 14th would need 65536,
        # one more than a spline can hold, and must change nothing.
        app.key(*["r"] * 13)
        dense = ep.START_POINTS
        for _ in range(13):
            dense = spline.subdivide_closed(dense)
        limit = app.barrier("l", ep.numbers_hidden_at(dense), timeout=120)
        self.assertFalse(np.array_equal(limit, self.start_picture))
        for presses in (1, 2):
            with self.subTest(extra_presses=presses):
                app.key(*["r"] * presses)
                again = app.barrier("l", ep.numbers_hidden_at(dense), timeout=120)
                self.assertTrue(np.array_equal(again, limit), "'r' past the limit changed the picture")
        self.assertTrue(app.alive())
        # Still live: pull one point of the dense polygon far off the curve. Its two
        # edges and a spike of the curve (two thirds of the way) appear outside the band.
        pulled = self.drag_point(app, [(400, 300), (400, 450), (400, 560)])
        spike = (slice(380, 440), slice(390, 411))
        self.assertTrue(ep.colour_mask(pulled, ep.BLACK)[spike].any(), "the curve did not follow")
        self.assertTrue(ep.colour_mask(pulled, ep.RED)[spike].any(), "no polygon edges to the point")
        app.key("p")
        no_polygon = app.wait_change(pulled, timeout=120)
        self.assertFalse(ep.colour_mask(no_polygon, ep.RED)[spike].any(), "'p' left the edges")
        self.assertTrue(ep.colour_mask(no_polygon, ep.BLACK)[spike].any(), "'p' took the curve")
        app.key("p")
        self.assertTrue(np.array_equal(app.wait_change(no_polygon, timeout=120), pulled))


class MouseTest(EditorTestCase):
    def test_drag_moves_the_point_under_the_pointer_and_the_curve_follows(self):
        app = self.start_editor()
        moved = self.drag_point(app, [(603, 454), (620, 470), (650, 500)])  # 5 px from point 3
        points = ep.START_POINTS[:3] + [(650.0, 500.0)]
        self.assert_curve_of(moved, points)
        strays, _ = ep.stray_curve_pixels(moved, ep.START_POINTS)
        self.assertGreater(len(strays), 100, "the curve did not change")
        self.assertEqual(ep.gaps_along(moved, points[2], points[3]), [],
                         "the edge 2-3 does not reach the new position")
        self.assert_markers_at(self.hide_polygon_and_numbers(app, points), points, template_point=points[0])

    def test_first_drag_event_puts_the_point_exactly_under_the_pointer(self):
        app = self.start_editor()
        self.drag_point(app, [(607, 450), (608, 451)])  # 7 px right of point 3, then one pixel on
        points = ep.START_POINTS[:3] + [(608.0, 451.0)]
        self.assert_markers_at(self.hide_polygon_and_numbers(app, points), points, template_point=points[0])

    def test_pick_reaches_strictly_less_than_10_pixels(self):
        point3 = ep.START_POINTS[3]
        target = (500, 520)
        cases = [((9, 0), True), ((7, 7), True), ((0, -9), True),  # 7,7 is 9.9 px
                 ((10, 0), False), ((-6, -8), False), ((0, 10), False)]  # all exactly 10 px
        for offset, picks in cases:
            with self.subTest(offset=offset, picks=picks):
                app = self.start_editor()
                press = (point3[0] + offset[0], point3[1] + offset[1])
                path = [press, (press[0] - 20, press[1] + 20), target]
                if picks:
                    self.drag_point(app, path)
                    points = ep.START_POINTS[:3] + [target]
                    self.assert_markers_at(self.hide_polygon_and_numbers(app, points), points,
                                           template_point=points[0])
                else:
                    app.drag(path)
                    after = app.barrier("l", ep.numbers_hidden_at(ep.START_POINTS))
                    self.assertTrue(np.array_equal(after, self.start_picture), "a point moved")
                quit_with_q(app)  # one editor at a time: windows are found by their title

    def test_equal_distances_pick_the_lower_index(self):
        app = self.start_editor()
        self.drag_point(app, [(200, 450), (300, 300)])  # point 1
        self.drag_point(app, [(200, 150), (310, 300)])  # point 0
        self.drag_point(app, [(305, 300), (305, 200)])  # 5 px from both
        points = [(305.0, 200.0), (300.0, 300.0)] + ep.START_POINTS[2:]
        self.assert_markers_at(self.hide_polygon_and_numbers(app, points), points, template_point=points[2])

    def test_drag_past_the_window_edge_gives_negative_coordinates(self):
        app = self.start_editor()
        # The window's left edge is at screen x = app.left: window x = -app.left
        # is screen x = 0, as far left as the pointer goes.
        outside = (-app.left, 40)
        self.assertLess(outside[0], 0, "the window sits at the screen's left edge")
        moved = self.drag_point(app, [(200, 150), (100, 100), outside])
        points = [(float(outside[0]), 40.0)] + ep.START_POINTS[1:]
        self.assert_curve_of(moved, points)
        self.assert_markers_at(self.hide_polygon_and_numbers(app, points), points, template_point=points[2])

    def test_a_cusp_is_stroked_round_and_within_its_width(self):
        """Point 0 dragged onto point 2 gives the curve a cusp at (600, 350),
        where it comes down and turns back up on itself. No ink may reach
        farther from the curve than half the stroke, the pixels lost to the
        floor, the flatness and, on antialiased drawing, one pixel's fringe.
        Where the curve is one path (antialiased drawing) its joins are
        round: past the cusp lies the half disc of a round end, where a
        mitred join, cut off at so sharp a turn, would end flat."""
        app = self.start_editor()
        points = [ep.START_POINTS[2]] + ep.START_POINTS[1:]
        cusp = self.drag_point(app, [(200, 150), (400, 150), points[0]])
        self.assert_curve_of(cusp, points)
        # GDI+ as wine has it ends the stroke flat at this cusp whatever join
        # the pen asks for (2 pixels of ink there against the half disc's
        # 5.3), so the round end is checked where the drawing is not GDI+.
        if ep.ANTIALIASED and ep.DRAWING != "gdiplus":
            # The ink from the cusp's row down, near it: half the cusp's own
            # row of the stroke and the half disc, less a pixel for rounding.
            tip_x, tip_y = 600, 350
            past = ep.coverage(cusp, ep.BLACK)[tip_y:tip_y + 6, tip_x - 6:tip_x + 7].sum()
            round_end = np.pi * (ep.CURVE_WIDTH / 2) ** 2 / 2
            self.assertGreaterEqual(past, round_end - 1, "the stroke ends flat at the cusp")
        ink = (ep.coverage(cusp, ep.BLACK) > 0 if ep.ANTIALIASED
               else ep.colour_mask(cusp, ep.BLACK))
        xy = np.argwhere(ink)[:, ::-1].astype(float)
        distances = ep._nearest_distances(xy + 0.5, ep.closed_curve(points))
        reach = ep.CURVE_REACH + (np.sqrt(0.5) if ep.ANTIALIASED else 0.0)
        strays = xy[distances > reach]
        self.assertEqual(len(strays), 0, "ink up to %.1f px from the curve, at (x, y) %s"
                         % (distances.max(), strays[:10]))

    def test_a_polygon_folded_onto_one_line_is_drawn_to_both_turns(self):
        """All four points dragged onto the line y = 300, back and forth:
        the curve runs along that line and turns back on itself twice,
        between the points. The stroke must reach both turns of the true
        curve and stay within the stroke's reach of it everywhere."""
        app = self.start_editor()
        folded = [(100, 300), (700, 300), (300, 300), (500, 300)]
        for start, end in zip(ep.START_POINTS, folded):
            picture = self.drag_point(app, [start, end])
        points = [(float(x), float(y)) for x, y in folded]
        self.assert_curve_of(picture, points)
        curve = ep.closed_curve(points)
        black = np.argwhere(ep.colour_mask(picture, ep.BLACK))[:, ::-1].astype(float) + 0.5
        for turn in (curve[np.argmin(curve[:, 0])], curve[np.argmax(curve[:, 0])]):
            nearest = ep._nearest_distances(turn[None, :], black)[0]
            self.assertLessEqual(nearest, 3, "the stroke stops %.1f px short of the turn at %s"
                                 % (nearest, turn))

    def test_press_on_empty_space_then_drag_changes_nothing(self):
        app = self.start_editor()
        app.drag([(400, 100), (200, 150), (600, 450)])  # passes over points while held
        after = app.barrier("l", ep.numbers_hidden_at(ep.START_POINTS))
        self.assertTrue(np.array_equal(after, self.start_picture), "a point moved")


class ExitTest(EditorTestCase):
    def test_q_ends_with_status_0_after_editing(self):
        app = self.start_editor()
        self.drag_point(app, [(200, 150), (250, 120)])
        app.key("r", "p", "l")
        app.wait_change(self.start_picture)
        app.key("q")
        self.assertEqual(app.wait_exit(), 0)

    def test_escape_closes_the_window_with_status_0(self):
        app = self.start_editor()
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0)

    def test_closing_through_the_window_system_ends_with_status_0(self):
        app = self.start_editor()
        if not hasattr(app, "close_window"):
            self.skipTest("this server runs no window manager that could close the window")
        app.close_window()
        self.assertEqual(app.wait_exit(), 0)

    def test_close_button_of_the_title_bar_ends_with_status_0(self):
        app = self.start_editor()
        if not hasattr(app, "title_bar"):
            self.skipTest("this server draws no title bar")
        app.close_from_title_bar()
        self.assertEqual(app.wait_exit(), 0)


class DecorationTest(EditorTestCase):
    """The title bar that the compositor (server-side) or the toolkit
    (client-side) draws: it says the title and takes nothing from the canvas.
    Where the server draws no title bar (Xvfb has no window manager) the
    test is skipped."""

    def test_title_bar_says_the_title_above_the_whole_canvas(self):
        app = self.start_editor()
        if not hasattr(app, "title_bar"):
            self.skipTest("this server draws no title bar")
        left, top, right, bottom = app.title_bar()
        # Above the client area, across its whole width, and not into it.
        self.assertLessEqual(bottom, app.top, "the title bar reaches into the canvas")
        self.assertLessEqual(left, app.left)
        self.assertGreaterEqual(right, app.left + app.width)
        self.assertGreater(bottom - top, 10, "no title bar")
        self.assertEqual((app.width, app.height), (800, 600))
        for edge in (self.start_picture[0], self.start_picture[:, 0], self.start_picture[:, -1]):
            self.assertTrue(np.all(edge == 255), "the canvas's edge is not white")
        bar = self.server.screenshot((left, top, right, bottom))
        found = ep.title_ink_size(bar)
        self.assertIsNotNone(found, "no text in the middle of the title bar")
        sizes = ep.title_sizes(TITLE, ep.helvetica_file(self.server.env()))
        self.assertTrue(any(ep.same_text_size(found, size) for size in sizes),
                        "the title's ink is %s pixels, %r in the pinned font would be one of %s"
                        % (found, TITLE, sizes))


def skip_unless_toolkit_scales():
    """Skips the test case unless the toolkit scales its windows (FLTK 1.4)."""
    version = os.environ.get("BSPLINE_FLTK_VERSION")
    if version is None:
        raise unittest.SkipTest("BSPLINE_FLTK_VERSION is not set (CTest sets it from the configure)")
    if tuple(int(part) for part in version.split(".")[:2]) < (1, 4):
        raise unittest.SkipTest("FLTK %s has no screen scaling" % version)


# How long FLTK 1.4 shows the new scale after a zoom key, in a small window
# of its own over the screen's centre, plus a margin.
ZOOM_DISPLAY_TIME = 1.5


def zoom(app, key, width, height):
    """Presses one of the toolkit's zoom keys (ctrl+minus, ctrl+plus) and waits
    until the window is width x height screen pixels and the display of the
    new scale is gone; returns the picture then."""
    app.key(key)
    app.wait_for_size(width, height)
    return app.wait_stable(settle=ZOOM_DISPLAY_TIME)


class ZoomKeysTest(EditorTestCase):
    """FLTK 1.4's zoom keys rescale the window while the editor runs, and
    show the new scale in a font of their own. Zoomed out and back in, the
    editor shows what it showed before, its numbers in their own font."""

    @classmethod
    def setUpClass(cls):
        skip_unless_toolkit_scales()
        super().setUpClass()

    def test_zooming_out_and_in_gives_the_same_picture(self):
        app = self.start_editor()
        zoom(app, "ctrl+minus", 720, 540)
        after = zoom(app, "ctrl+plus", 800, 600)
        differ = np.argwhere(np.any(after != self.start_picture, axis=2))[:, ::-1]
        self.assertEqual(len(differ), 0, "%d pixels changed (x, y): %s" % (len(differ), differ[:10]))
        self.assertFalse(ep.numbers_hidden(after, ep.START_POINTS), "no numbers drawn")


class ScalingTest(EditorTestCase):
    """The toolkit's screen scaling (FLTK 1.4): at scale 2 everything is twice
    as large on the screen, and picking and dragging work in the program's
    own, logical pixels. Pointer positions and pictures are in screen pixels.
    """

    SCALE = 2

    @classmethod
    def setUpClass(cls):
        skip_unless_toolkit_scales()
        cls.server = Server(2 * 800 + 200, 2 * 600 + 200, scale=cls.SCALE)
        cls.server.start()

    def screen(self, point):
        """The screen pixel of a point in the program's pixels."""
        return tuple(int(self.SCALE * coordinate) for coordinate in point)

    def polygon_and_numbers_hidden(self, picture):
        """No red on the middle of edge 0-1, nor where point 0's number goes."""
        red = ep.colour_mask(picture, ep.RED)
        (x0, y0), (x1, y1) = self.screen(ep.START_POINTS[0]), self.screen(ep.START_POINTS[1])
        middle = ((x0 + x1) // 2, (y0 + y1) // 2)
        # The number's box down to two rows above the circle, on the screen:
        # GDI+ puts the top of the circle a screen pixel higher than Xlib.
        left, top, right, _ = (self.SCALE * c for c in ep.number_box(ep.START_POINTS[0], 0))
        bottom = self.SCALE * ep.marker_box(ep.START_POINTS[0])[1] - 2
        return not (red[middle[1] - 20:middle[1] + 20, middle[0] - 4:middle[0] + 5].any()
                    or red[top:bottom + 1, left:right + 1].any())

    def assert_only_rings(self, picture, points):
        """The only red is around `points`."""
        red = ep.colour_mask(picture, ep.RED)
        reach = self.SCALE * ep.MARKER_SIZE
        for x, y in (self.screen(point) for point in points):
            red[max(0, y - reach):y + reach, max(0, x - reach):x + reach] = False
        self.assertFalse(red.any(), "red away from the circles at (x, y) %s"
                         % np.argwhere(red)[:10, ::-1])

    def assert_ring_around(self, picture, point):
        """A circle twice the marker size is centred on `point`, to within a screen pixel."""
        x, y = self.screen(point)
        reach = self.SCALE * ep.MARKER_SIZE
        red = ep.colour_mask(picture, ep.RED)[y - reach:y + reach, x - reach:x + reach]
        ys, xs = np.nonzero(red)
        self.assertGreater(len(xs), 0, "no circle around %s" % (point,))
        span = (xs.max() - xs.min() + 1, ys.max() - ys.min() + 1)
        size = self.SCALE * ep.MARKER_SIZE
        self.assertTrue(all(abs(extent - size) <= 1 for extent in span),
                        "the circle around %s spans %s screen pixels, not %d" % (point, span, size))
        # Pixel i covers [i, i + 1): its centre is i + 0.5.
        centre = (xs.mean() + 0.5 - reach + x, ys.mean() + 0.5 - reach + y)
        self.assertLessEqual(np.hypot(centre[0] - x, centre[1] - y), 1.0,
                             "the circle around %s is centred at %s on the screen, not at %s"
                             % (point, centre, (x, y)))

    def test_window_is_twice_as_large(self):
        app = self.start_editor()
        self.assertEqual((app.width, app.height), (self.SCALE * 800, self.SCALE * 600))

    def test_pick_within_10_logical_pixels_and_drag_to_the_pointer(self):
        point3 = ep.START_POINTS[3]
        target = (500.0, 520.0)
        for offset, picks in (((9, 0), True), ((10, 0), False)):
            with self.subTest(offset=offset, picks=picks):
                app = self.start_editor()
                try:
                    press = (point3[0] + offset[0], point3[1] + offset[1])
                    path = [self.screen(p) for p in (press, (press[0] - 20, press[1] + 20), target)]
                    app.drag(path)
                    points = ep.START_POINTS[:3] + [target if picks else point3]
                    app.key("p", "l")
                    picture = app.wait_until(self.polygon_and_numbers_hidden,
                                             what="the picture without polygon and numbers")
                    for point in points:
                        self.assert_ring_around(picture, point)
                    self.assert_only_rings(picture, points)
                finally:
                    quit_with_q(app)  # one editor at a time: windows are found by their title

    def test_scale_change_while_running_keeps_picking_in_logical_pixels(self):
        """As when the window moves to a screen of another scale: the window
        follows the screen's scale, and a drag made at scale 1 shows where it
        belongs once the scale is back at 2."""
        if not hasattr(self.server, "set_scale"):
            self.skipTest("this server's scale is fixed while it runs")
        app = self.start_editor()
        self.addCleanup(self.server.set_scale, self.SCALE)
        self.server.set_scale(1)
        app.wait_for_size(800, 600)
        self.assert_curve_of(app.wait_stable(), ep.START_POINTS)  # drawn at scale 1 now
        point3 = ep.START_POINTS[3]
        target = (500.0, 520.0)
        app.drag([(point3[0] + 9, point3[1]), (point3[0] - 11, point3[1] + 20), target])
        self.server.set_scale(self.SCALE)
        app.wait_for_size(self.SCALE * 800, self.SCALE * 600)
        app.key("p", "l")
        picture = app.wait_until(self.polygon_and_numbers_hidden,
                                 what="the picture without polygon and numbers")
        points = ep.START_POINTS[:3] + [target]
        for point in points:
            self.assert_ring_around(picture, point)
        self.assert_only_rings(picture, points)


def run_test_cases(argv):
    """Runs the test cases of the script started (unittest's command line
    `argv`) and exits: 1 on a failure, and 77 when nothing ran but skips (a
    skip in setUpClass counts once, as no test run), so that CTest reports
    the case as skipped (SKIP_RETURN_CODE)."""
    result = unittest.main(argv=argv, verbosity=2, exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.skipped and len(result.skipped) >= result.testsRun:
        sys.exit(77)
    sys.exit(0)


def main():
    global EDITOR
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    EDITOR = os.path.abspath(sys.argv[1])
    run_test_cases([sys.argv[0]] + sys.argv[2:])


if __name__ == "__main__":
    main()
