#!/usr/bin/python3
"""The curve's stroke is as dark where two of its segments meet as between them.

usage: curve_seam_test.py PATH_TO_EDITOR [unittest arguments]

The curve is stroked through the points of the refined polygon. A toolkit
that antialiases (FLTK drawing through Cairo) covers the pixels across a
joint only in part from each side when the segments are stroked one by one
with flat ends, and the two partial covers blended over each other leave a
light line across the stroke there. The test looks across the stroke at
every joint and at the middle of every segment, at positions computed from
the control points alone, and requires a near-black pixel at each. Without
antialiasing (Xlib) this holds too, so the test runs on every build.
"""

import os
import sys

import numpy as np

import editor_e2e_test as e2e
import editor_picture as ep
from harness import spline

# The darkest pixel across the stroke may be at most this grey (0 is black).
# A flat-ended seam leaves about a quarter of white (64) on the pixels it
# crosses; a whole stroke has pure black at its middle.
DARKEST_ALLOWED = 32
# How far to each side of the curve the darkest pixel is looked for: half the
# width and a pixel for the floor of each vertex.
ACROSS = ep.CURVE_WIDTH / 2 + 1
# Samples closer than this to red ink or to another part of the curve (the
# curve crosses itself) are left out: there the darkness is not the stroke's.
CLEARANCE = 6


def drawn_vertices(points):
    """Pixel centres of the joints the stroke runs through: the refined spline's
    curve points at its integer parameters, at the floor of their coordinates."""
    q = spline.refined_to_tolerance(points, ep.FLATNESS)
    curve = np.array([spline.curve_point(q, i) for i in range(len(q))])
    return np.floor(curve) + 0.5


def darkest_across(grey, centre, direction):
    """The darkest pixel on the line across the stroke through `centre`."""
    normal = np.array([-direction[1], direction[0]]) / np.hypot(*direction)
    steps = np.arange(-ACROSS, ACROSS + 1e-9, 0.25)
    xy = np.floor(centre + steps[:, None] * normal).astype(int)
    return int(grey[xy[:, 1], xy[:, 0]].min())


def stroke_darkness(picture, v):
    """{'joints': [...], 'middles': [...]}: the darkest grey across the stroke
    at each joint `v` (drawn_vertices) and at the middle of each segment,
    clear of other ink."""
    grey = picture.astype(int).mean(axis=2)
    red = e2e._dilate(picture[..., 0].astype(int) - picture[..., 1].astype(int) > 16, CLEARANCE)
    height, width = grey.shape
    following, preceding = np.roll(v, -1, axis=0), np.roll(v, 1, axis=0)
    found = {"joints": [], "middles": []}
    for i in range(len(v)):
        for kind, centre, direction in (("joints", v[i], following[i] - preceding[i]),
                                        ("middles", (v[i] + following[i]) / 2, following[i] - v[i])):
            x, y = int(centre[0]), int(centre[1])
            if not (CLEARANCE <= x < width - CLEARANCE and CLEARANCE <= y < height - CLEARANCE):
                continue
            if red[y, x] or not direction.any() or _near_other_part(v, i, centre):
                continue
            found[kind].append(darkest_across(grey, centre, direction))
    return found


def _near_other_part(v, i, centre):
    """Whether a vertex more than 3 joints away from joint i lies within CLEARANCE
    plus a stroke width of `centre`."""
    others = np.delete(v, [(i + k) % len(v) for k in range(-3, 5)], axis=0)
    return np.hypot(*(others - centre).T).min() < CLEARANCE + ep.CURVE_WIDTH


class CurveSeamTest(e2e.EditorTestCase):
    def assert_no_seams(self, picture, points):
        vertices = drawn_vertices(points)
        darkness = stroke_darkness(picture, vertices)
        joints, middles = (np.array(darkness[k]) for k in ("joints", "middles"))
        # Most of the curve must be looked at, or a pass would say nothing.
        self.assertGreater(len(joints), 0.6 * len(vertices), "too few joints looked at")
        summary = "darkest grey across the stroke, at joints: median %d, 90th percentile %d, " \
                  "largest %d; between joints: median %d, largest %d" % (
                      np.median(joints), np.percentile(joints, 90), joints.max(),
                      np.median(middles), middles.max())
        self.assertLessEqual(middles.max(), DARKEST_ALLOWED, "the stroke is light between joints: " + summary)
        self.assertLessEqual(joints.max(), DARKEST_ALLOWED, "light seams at joints: " + summary)

    def test_no_seams_at_start(self):
        self.start_editor()
        self.assert_no_seams(self.start_picture, ep.START_POINTS)

    def test_no_seams_after_a_drag(self):
        app = self.start_editor()
        picture = self.drag_point(app, [(600, 450), (450, 520)])
        self.assert_no_seams(picture, ep.START_POINTS[:3] + [(450.0, 520.0)])


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    e2e.EDITOR = os.path.abspath(sys.argv[1])
    e2e.run_test_cases([sys.argv[0]] + sys.argv[2:])


if __name__ == "__main__":
    main()
