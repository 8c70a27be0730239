"""Shared helpers of the module's tests: scipy's BSpline as the reference curve."""
import numpy as np
import pytest
from scipy.interpolate import BSpline


def reference_curve(points, closed):
    """scipy's BSpline of the same uniform cubic curve, in float64.

    Knots at -3, -2, ..., so that segment i (i <= t < i + 1) is shaped by the
    control points i to i + 3; a closed curve repeats its first three points
    after the last, and is evaluated at t modulo n."""
    points = np.asarray(points, dtype=np.float64)
    if points.ndim == 1:
        points = points[:, None]
    n = len(points)
    coefficients = points[np.arange(n + 3) % n] if closed else points
    knots = np.arange(len(coefficients) + 4, dtype=np.float64) - 3.0
    curve = BSpline(knots, coefficients, 3, extrapolate=False)

    def at(t, nu=0):
        t = np.asarray(t, dtype=np.float64)
        return curve(np.mod(t, n) if closed else t, nu=nu)

    return at


def ulps_of(points):
    """One unit in the last place of the largest coordinate, in float32."""
    return float(np.spacing(np.float32(np.max(np.abs(points)))))


def random_points(rng, count, dimension, scale=1000.0):
    return (rng.uniform(-scale, scale, size=(count, dimension))).astype(np.float32)


def domain_end(count, closed):
    return float(count) if closed else float(count - 3)


@pytest.fixture
def rng():
    return np.random.default_rng(20270105)
