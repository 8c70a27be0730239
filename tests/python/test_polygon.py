"""The control polygon from Python: construction, the points, indexing and editing."""
import numpy as np
import pytest

import bspline

SQUARE = [[0, 0], [100, 0], [100, 100], [0, 100]]


def test_points_are_copied_in_and_out_as_float32():
    source = np.array(SQUARE, dtype=np.float64)
    spline = bspline.Spline(source, closed=True)
    source[0] = 7  # the spline keeps its own copy
    points = spline.points
    assert points.dtype == np.float32 and points.shape == (4, 2)
    assert np.array_equal(points, np.array(SQUARE, dtype=np.float32))
    points[1] = -1  # and hands out copies
    assert np.array_equal(spline[1], [100, 0])
    assert (len(spline), spline.dimension, spline.closed) == (4, 2, True)
    # Coordinates are rounded to float32 as the library stores them.
    assert bspline.Spline([[0.1]]).points[0, 0] == np.float32(0.1)


@pytest.mark.parametrize("points,shape", [
    ([1, 2, 3], (3, 1)),           # a 1-D array: points of dimension 1
    (np.empty((0, 3)), (0, 3)),    # an empty spline of dimension 3
    ([], (0, 1)),
    (np.arange(12, dtype=np.int32).reshape(3, 4), (3, 4)),
    (np.ones((5, 2), dtype=np.float32)[::2], (3, 2)),  # not contiguous
])
def test_shapes_taken(points, shape):
    spline = bspline.Spline(points)
    assert spline.points.shape == shape
    assert (len(spline), spline.dimension, spline.closed) == (shape[0], shape[1], False)
    assert np.array_equal(spline.points, np.reshape(np.asarray(points, dtype=np.float32), shape))


def test_indexing_counts_from_the_end_with_negative_indices():
    spline = bspline.Spline(SQUARE)
    assert np.array_equal(spline[-1], [0, 100]) and np.array_equal(spline[-4], [0, 0])
    assert [tuple(p) for p in spline] == [tuple(p) for p in SQUARE]
    spline[-2] = (5, 6)
    assert np.array_equal(spline[2], [5, 6])
    spline.append([7, 8])
    assert len(spline) == 5 and np.array_equal(spline[4], [7, 8])
    del spline[-5]
    assert np.array_equal(spline.points, [[100, 0], [5, 6], [0, 100], [7, 8]])
    del spline[3]
    assert np.array_equal(spline.points, [[100, 0], [5, 6], [0, 100]])


def test_deleting_every_point_then_appending_again():
    spline = bspline.Spline([[1.0], [2.0]], closed=True)
    del spline[0]
    del spline[0]
    assert len(spline) == 0 and spline.points.shape == (0, 1)
    spline.append(3.0)  # a number is a point of dimension 1
    assert np.array_equal(spline.points, [[3.0]])


def test_an_edit_changes_the_curve():
    spline = bspline.Spline(SQUARE, closed=True)
    before = spline.evaluate(0.5)
    spline[1] = (200, 0)
    assert not np.array_equal(spline.evaluate(0.5), before)
    spline[1] = (100, 0)
    assert np.array_equal(spline.evaluate(0.5), before)


def test_help_and_repr_describe_it():
    assert repr(bspline.Spline(SQUARE, closed=True)) == "<bspline.Spline: 4 points of dimension 2, closed>"
    assert repr(bspline.Spline([[1.0]])) == "<bspline.Spline: 1 point of dimension 1, open>"
    assert bspline.MAX_POINTS == 65535 and bspline.__version__ == "1.0.0"
    for method in ("evaluate", "derivative", "refined", "polyline", "append", "__init__", "__getitem__"):
        assert len(getattr(bspline.Spline, method).__doc__) > 100, method
    assert "float32" in bspline.Spline.evaluate.__doc__ and "nextafter" in bspline.Spline.evaluate.__doc__


def test_module_docstring_examples_run():
    import doctest
    failures, tried = doctest.testmod(bspline, verbose=False, optionflags=doctest.NORMALIZE_WHITESPACE)
    assert tried > 0 and failures == 0
