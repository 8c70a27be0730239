"""The geometry methods' errors: the library's messages as ValueError, for
splines without a curve, parameters, tolerances and points out of range,
and a refused call leaves the spline as it was."""
import numpy as np
import pytest

import bspline

NAN = float("nan")
INF = float("inf")


def test_through_refuses_too_few_and_too_many_points():
    for points, closed in (([[0, 0], [1, 1]], True), ([[0, 0]], False), (np.empty((0, 2)), True)):
        with pytest.raises(ValueError, match=r"^CubicBspline::Interpolate - Too few points$"):
            bspline.Spline.through(points, closed=closed)
    with pytest.raises(ValueError, match=r"^CubicBspline::Interpolate - Too many points$"):
        bspline.Spline.through(np.zeros((65534, 1)), closed=False)
    assert len(bspline.Spline.through(np.zeros((65533, 1)), closed=False)) == 65535
    assert len(bspline.Spline.through(np.zeros((65535, 1)), closed=True)) == 65535


@pytest.mark.parametrize("arguments,problem", [
    ({"t0": -0.5}, "Parameter value out of range"),
    ({"t1": 2.001}, "Parameter value out of range"),
    ({"t0": 1.5, "t1": 1.0}, "Parameter value out of range"),
    ({"t0": NAN}, "Parameter value out of range"),
    ({"t1": INF}, "Parameter value out of range"),
    ({"tolerance": 0.0}, "Bad tolerance"),
    ({"tolerance": -1e-6}, "Bad tolerance"),
    ({"tolerance": NAN}, "Bad tolerance"),
])
def test_arc_length_refuses_bad_parameters_and_tolerances(arguments, problem):
    spline = bspline.Spline([[0, 0], [1, 0], [2, 1], [3, 0], [4, 4]])  # the curve's end is 2
    before = spline.points
    with pytest.raises(ValueError, match=f"^CubicBspline::Arc_Length - {problem}$"):
        spline.arc_length(**arguments)
    assert np.array_equal(spline.points, before)
    assert spline.arc_length(0.0, 2.0) == spline.arc_length()


@pytest.mark.parametrize("spline", [bspline.Spline([[0, 0], [1, 0], [2, 1]]),
                                    bspline.Spline(np.empty((0, 2)), closed=True)])
def test_splines_without_a_curve_are_refused(spline):
    for call, operation in ((lambda: spline.arc_length(), "Arc_Length"),
                            (lambda: spline.nearest([0, 0]), "Nearest"),
                            (lambda: spline.nearest([[0, 0], [1, 1]]), "Nearest"),
                            (spline.bounds, "Bounds"), (spline.bezier, "Bezier_Segments"),
                            (spline.svg_path, "Svg_Path")):
        with pytest.raises(ValueError, match=f"^CubicBspline::{operation} - No curve$"):
            call()


def test_nearest_refuses_points_that_are_not_finite_or_of_another_dimension():
    spline = bspline.Spline([[0, 0], [1, 0], [2, 1], [3, 0]], closed=True)
    for p in ([NAN, 0], [0, INF], [[0, 0], [-INF, 1]]):
        with pytest.raises(ValueError, match=r"^CubicBspline::Nearest - Point not finite$"):
            spline.nearest(p)
    for p in ([0, 0, 0], [[0, 0, 0]], 5.0):
        with pytest.raises(ValueError, match="coordinates"):
            spline.nearest(p)
    with pytest.raises(TypeError):
        spline.nearest("here")
    t, points, distances = spline.nearest(np.empty((0, 2)))
    assert t.shape == (0,) and points.shape == (0, 2) and distances.shape == (0,)


def test_svg_path_needs_two_finite_dimensions():
    with pytest.raises(ValueError, match=r"^CubicBspline::Svg_Path - Dimension not 2$"):
        bspline.Spline([[0, 0, 0], [1, 1, 1], [2, 0, 2]], closed=True).svg_path()
    with pytest.raises(ValueError, match=r"^CubicBspline::Svg_Path - Control point not finite$"):
        bspline.Spline([[0, 0], [NAN, 1], [2, 0]], closed=True).svg_path()
