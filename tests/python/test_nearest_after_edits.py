"""nearest() keeps a segment index between queries; every kind of edit must
drop it, so that a query after an edit answers for the curve as it is now:
the same as a spline made afresh from the edited points."""
import numpy as np
import pytest

import bspline

from conftest import random_points


def edits(spline, far):
    yield "set", lambda: spline.__setitem__(3, far)
    yield "append", lambda: spline.append(far * 0.5)
    yield "delete", lambda: spline.__delitem__(0)


@pytest.mark.parametrize("closed", [True, False])
def test_a_query_after_an_edit_answers_for_the_edited_curve(rng, closed):
    spline = bspline.Spline(random_points(rng, 12, 2), closed=closed)
    far = np.array([5000.0, -4000.0], dtype=np.float32)
    queries = np.array([far, far * 0.5, [0.0, 0.0]], dtype=np.float32)
    for name, edit in edits(spline, far):
        spline.nearest(queries[0])  # the index of the curve before the edit
        edit()
        fresh = bspline.Spline(spline.points, closed=closed)
        for one, expected in zip(queries, (fresh.nearest(q) for q in queries)):
            t, point, distance = spline.nearest(one)
            assert (t, distance) == (expected[0], expected[2]), name
            assert np.array_equal(point, expected[1]), name
        ts, points, distances = spline.nearest(queries)
        fresh_ts, fresh_points, fresh_distances = fresh.nearest(queries)
        assert np.array_equal(ts, fresh_ts) and np.array_equal(distances, fresh_distances), name
        assert np.array_equal(points, fresh_points), name
