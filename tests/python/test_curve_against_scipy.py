"""Points and derivatives against scipy's BSpline, an independent evaluation
of the same uniform cubic B-spline."""
import numpy as np
import pytest

import bspline
from conftest import domain_end, random_points, reference_curve, ulps_of

# The largest differences allowed, in units in the last place of the
# polygon's largest coordinate (float32): the library sums four weighted
# points in float32, the reference in float64.
POINT_ULPS = 4
DERIVATIVE_ULPS = 8

CASES = [(dimension, closed, count)
         for dimension in (1, 2, 3, 4)
         for closed in (False, True)
         for count in (4, 5, 17)]


@pytest.mark.parametrize("dimension,closed,count", CASES)
def test_points_and_derivatives_match_scipy(rng, dimension, closed, count):
    points = random_points(rng, count, dimension)
    spline = bspline.Spline(points, closed=closed)
    end = domain_end(count, closed)
    # Random parameters, the knots, and the last float32 of the domain.
    t = np.concatenate([rng.uniform(0.0, end, 2000), np.arange(int(end)),
                        [np.nextafter(np.float32(end), np.float32(0))]]).astype(np.float32)
    if closed:
        t = np.concatenate([t, t + np.float32(count)])  # the next period
    truth = reference_curve(points, closed)
    unit = ulps_of(points)
    got = spline.evaluate(t)
    assert got.dtype == np.float32 and got.shape == (len(t), dimension)
    assert np.max(np.abs(got - truth(t))) <= POINT_ULPS * unit
    slope = spline.derivative(t)
    assert slope.shape == (len(t), dimension)
    assert np.max(np.abs(slope - truth(t, nu=1))) <= DERIVATIVE_ULPS * unit


@pytest.mark.parametrize("closed", [False, True])
def test_a_number_gives_one_point_and_arrays_keep_their_shape(rng, closed):
    points = random_points(rng, 6, 3)
    spline = bspline.Spline(points, closed=closed)
    t = np.float32(1.25)
    one = spline.evaluate(1.25)
    assert one.shape == (3,) and one.dtype == np.float32
    for same in (np.float32(1.25), np.float64(1.25), np.array(1.25), [1.25]):
        assert np.array_equal(np.reshape(spline.evaluate(same), -1), one)
    grid = np.full((2, 5), t)
    assert spline.evaluate(grid).shape == (2, 5, 3)
    assert np.array_equal(spline.evaluate(grid)[1, 4], one)
    assert spline.derivative(grid).shape == (2, 5, 3)
    assert spline.evaluate(np.empty(0)).shape == (0, 3)
    # Integers are parameters too, and evaluate as the float of the same value.
    assert np.array_equal(spline.evaluate(2), spline.evaluate(2.0))
    assert np.array_equal(spline.evaluate(np.array([2], dtype=np.int64))[0], spline.evaluate(2.0))


def test_float64_parameters_are_rounded_to_float32():
    spline = bspline.Spline(np.arange(8, dtype=np.float32), closed=False)
    t64 = np.array([0.1, 1.0 / 3.0, 2.7])
    assert np.array_equal(spline.evaluate(t64), spline.evaluate(t64.astype(np.float32)))
    # Just below the end of an open domain a float64 rounds up onto the end.
    end = np.float32(5)
    with pytest.raises(ValueError):
        spline.evaluate(5.0 - 1e-9)
    inside = np.nextafter(end, np.float32(0))
    assert spline.evaluate(inside).shape == (1,)


def test_integer_parameters_give_the_knot_formula(rng):
    # At t = i the point is (P[i] + 4 P[i+1] + P[i+2]) / 6 and the
    # derivative (P[i+2] - P[i]) / 2, indices modulo n when closed.
    points = random_points(rng, 5, 2).astype(np.float64)
    for closed, knots in ((False, range(2)), (True, range(5))):
        spline = bspline.Spline(points, closed=closed)
        for i in knots:
            p = [points[(i + k) % 5] for k in range(3)]
            unit = ulps_of(points)
            assert np.allclose(spline.evaluate(i), (p[0] + 4 * p[1] + p[2]) / 6, rtol=0, atol=4 * unit)
            assert np.allclose(spline.derivative(i), (p[2] - p[0]) / 2, rtol=0, atol=8 * unit)
