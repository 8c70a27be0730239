"""Every error the module raises, its type and message, and that a refused
call leaves the spline as it was."""
import numpy as np
import pytest

import bspline

SQUARE = [[0, 0], [100, 0], [100, 100], [0, 100]]
OUT_OF_RANGE = "CubicBspline::EvaluatePoint - Parameter value out of range"


def open_square():
    return bspline.Spline(SQUARE, closed=False)


def closed_square():
    return bspline.Spline(SQUARE, closed=True)


# (the spline, the call, the exception, a regular expression of its message)
CASES = [
    # parameters outside the curve, alone or in an array
    (open_square, lambda s: s.evaluate(1.0), ValueError, OUT_OF_RANGE),
    (open_square, lambda s: s.derivative(1.0), ValueError, OUT_OF_RANGE),
    (open_square, lambda s: s.evaluate(np.float32(1.0)), ValueError, OUT_OF_RANGE),
    (open_square, lambda s: s.evaluate([0.0, 0.5, 1.0]), ValueError, OUT_OF_RANGE),
    (closed_square, lambda s: s.evaluate(-0.5), ValueError, OUT_OF_RANGE),
    (closed_square, lambda s: s.evaluate(np.linspace(-1, 0, 20000)), ValueError, OUT_OF_RANGE),
    (closed_square, lambda s: s.derivative([1.0, np.nan]), ValueError, OUT_OF_RANGE),
    (closed_square, lambda s: s.evaluate(float("inf")), ValueError, OUT_OF_RANGE),
    (closed_square, lambda s: s.evaluate(1e300), ValueError, OUT_OF_RANGE),
    (closed_square, lambda s: s.evaluate(2**31), ValueError, OUT_OF_RANGE),
    (lambda: bspline.Spline([[1, 2]] * 3), lambda s: s.evaluate(0), ValueError, OUT_OF_RANGE),
    (lambda: bspline.Spline(np.empty((0, 2)), closed=True), lambda s: s.evaluate(0), ValueError,
     OUT_OF_RANGE),
    # indices outside the points
    (closed_square, lambda s: s[4], IndexError, "CubicBspline::C - Index out of range"),
    (closed_square, lambda s: s[-5], IndexError, "CubicBspline::C - Index out of range"),
    (closed_square, lambda s: s.__setitem__(4, (1, 1)), IndexError,
     "CubicBspline::Set_Control - Posn out of range"),
    (closed_square, lambda s: s.__setitem__(-5, (1, 1)), IndexError,
     "CubicBspline::Set_Control - Posn out of range"),
    (closed_square, lambda s: s.__delitem__(4), IndexError,
     "CubicBspline::Delete_Control - Posn out of range"),
    (closed_square, lambda s: s.__delitem__(-70000), IndexError,
     "CubicBspline::Delete_Control - Posn out of range"),
    (closed_square, lambda s: s.__delitem__(65536), IndexError,  # not index 0 in 16 bits
     "CubicBspline::Delete_Control - Posn out of range"),
    # not numbers
    (closed_square, lambda s: s.evaluate("0.5"), TypeError, "parameters must be numbers"),
    (closed_square, lambda s: s.evaluate([0.5, None]), TypeError, "parameters must be numbers"),
    (closed_square, lambda s: s.evaluate(True), TypeError, "parameters must be numbers"),
    (closed_square, lambda s: s.evaluate(1 + 2j), TypeError, "parameters must be numbers"),
    (closed_square, lambda s: s.__setitem__(0, ("a", "b")), TypeError, "a point must be numbers"),
    (closed_square, lambda s: s.append([1, None]), TypeError, "a point must be numbers"),
    (closed_square, lambda s: s.refined("fine"), TypeError, "incompatible function arguments"),
    (closed_square, lambda s: s.polyline(tolerance=None), TypeError, "incompatible function arguments"),
    (closed_square, lambda s: s["0"], TypeError, "incompatible function arguments"),
    # points of the wrong dimension or shape
    (closed_square, lambda s: s.__setitem__(0, (1, 2, 3)), ValueError, r"has 2 coordinates"),
    (closed_square, lambda s: s.__setitem__(0, 1.0), ValueError, r"has 2 coordinates"),
    (closed_square, lambda s: s.append([[1, 2]]), ValueError, r"has 2 coordinates"),
]


@pytest.mark.parametrize("make,call,error,message", CASES)
def test_bad_input_raises_and_changes_nothing(make, call, error, message):
    spline = make()
    before = spline.points
    with pytest.raises(error, match=message):
        call(spline)
    assert np.array_equal(spline.points, before)
    assert spline.points.shape == before.shape


@pytest.mark.parametrize("points,error,message", [
    ([["a", "b"]], TypeError, "points must be numbers"),
    ([[1, None]], TypeError, "points must be numbers"),
    ([[True, False]], TypeError, "points must be numbers"),
    ("1234", TypeError, "points must be numbers"),
    ([[1, 2], [3]], ValueError, "inhomogeneous"),
    (5.0, ValueError, r"not of shape \(\)"),
    (np.zeros((2, 2, 2)), ValueError, r"not of shape \(2, 2, 2\)"),
    (np.zeros((3, 0)), ValueError, "points of 0 coordinates"),
    (np.zeros((65536, 2), dtype=np.float32), ValueError, "65536 points: a spline holds at most 65535"),
])
def test_bad_points_are_refused(points, error, message):
    with pytest.raises(error, match=message):
        bspline.Spline(points)


def test_the_count_limit():
    full = bspline.Spline(np.zeros((65535, 1), dtype=np.float32), closed=True)
    with pytest.raises(ValueError, match="CubicBspline::Append_Control - Too many control points"):
        full.append([1.0])
    assert len(full) == 65535
    half = bspline.Spline(np.zeros((32768, 1), dtype=np.float32), closed=True)
    with pytest.raises(ValueError, match="CubicBspline::Refine - Too many control points"):
        half.refined()
    # RefineTolerance stops at the limit instead: the same curve, unrefined.
    assert len(half.refined(tolerance=0.5)) == 32768


def test_nan_and_negative_tolerances_behave_as_the_library_documents():
    spline = bspline.Spline(SQUARE, closed=True)
    # A NaN tolerance counts as met: exactly one subdivision step.
    assert len(spline.refined(tolerance=float("nan"))) == 8
    assert len(spline.polyline(tolerance=float("nan"))) == 9
    # A negative tolerance acts as its size.
    assert np.array_equal(spline.refined(tolerance=-0.5).points, spline.refined(tolerance=0.5).points)
