"""The curve's geometry against scipy as independent truth: interpolation
against make_interp_spline (periodic and natural), arc length against
integrate.quad, the nearest point and the bounds against dense sampling
refined by optimize.minimize_scalar's bounded method, and the Bezier
segments against scipy's BSpline of the same curve."""
import math

import numpy as np
import pytest
from scipy import integrate, optimize
from scipy.interpolate import make_interp_spline

import bspline
from conftest import domain_end, random_points, reference_curve, ulps_of

# Polygons whose curves fold back along a line, loop, and have a cusp
# (p3 = p0 + 5 (p1 - p2) makes C' vanish at the middle of segment 0).
SHAPES = {
    "folded": ([[100, 300], [700, 300], [300, 300], [500, 300], [150, 300]], False),
    "folded closed": ([[100, 300], [700, 300], [300, 300], [500, 300]], True),
    "loop": ([[0, 0], [300, 0], [0, 200], [0, -100], [300, 200], [400, 0]], False),
    "cusp": ([[0, 0], [100, 200], [200, 200], [-500, 0], [-300, -100]], False),
    "cusp closed": ([[0, 0], [100, 200], [200, 200], [-500, 0], [-300, -100]], True),
    "one dimension": ([[5], [-40], [30], [12], [-7], [60]], False),
}


def shapes(rng):
    """The named shapes and random polygons of 1 to 3 dimensions, open and closed."""
    cases = [(name, np.asarray(points, dtype=np.float32), closed)
             for name, (points, closed) in SHAPES.items()]
    for dimension in (1, 2, 3):
        for closed in (False, True):
            cases.append((f"random {dimension}-D", random_points(rng, 9, dimension), closed))
    return cases


def shape_case(rng, index):
    """Shape `index`: its name, points and closed flag, the module's spline of
    it, scipy's curve and the end of its domain."""
    name, points, closed = shapes(rng)[index]
    return (name, points, closed, bspline.Spline(points, closed=closed),
            reference_curve(points, closed), domain_end(len(points), closed))


def speed_integral(truth, t0, t1):
    """integrate.quad of |C'(t)| over [t0, t1], segment by segment."""
    total = 0.0
    edges = [t0] + [k for k in range(math.floor(t0) + 1, math.ceil(t1))] + [t1]
    for a, b in zip(edges[:-1], edges[1:]):
        value, _ = integrate.quad(lambda t: float(np.linalg.norm(truth(t, nu=1))), a, b,
                                  epsrel=1e-12, epsabs=0.0, limit=200)
        total += value
    return total


def refined_minimum(f, end, samples_per_unit=200):
    """The least value of f over [0, end]: dense samples, each local minimum
    refined by the bounded minimiser between its neighbours; the ends too."""
    t = np.linspace(0.0, end, int(end * samples_per_unit) + 1)
    values = np.array([f(x) for x in t])
    best = min(values[0], values[-1])
    for k in range(1, len(t) - 1):
        if values[k] <= values[k - 1] and values[k] <= values[k + 1]:
            found = optimize.minimize_scalar(f, bounds=(t[k - 1], t[k + 1]), method="bounded",
                                             options={"xatol": 1e-12})
            best = min(best, found.fun, values[k])
    return best


@pytest.mark.parametrize("dimension", [1, 2, 3])
@pytest.mark.parametrize("closed", [False, True])
def test_through_matches_make_interp_spline(rng, dimension, closed):
    points = random_points(rng, 12, dimension)
    spline = bspline.Spline.through(points, closed=closed)
    n = len(points)
    assert len(spline) == (n if closed else n + 2)
    x = np.arange(n + 1 if closed else n, dtype=np.float64)
    data = np.vstack([points, points[:1]]) if closed else points
    truth = make_interp_spline(x, data.astype(np.float64), k=3,
                               bc_type="periodic" if closed else "natural")
    end = n if closed else n - 1
    t = np.concatenate([rng.uniform(0, end, 1000), np.arange(end)]).astype(np.float32)
    # The open curve's domain ends at n - 1 itself, which only the limit reaches.
    got = spline.evaluate(t)
    assert np.max(np.abs(got - truth(t.astype(np.float64)))) <= 16 * ulps_of(points)
    assert np.max(np.abs(spline.evaluate(np.arange(end, dtype=np.float32)) - points[:end])) \
        <= 8 * ulps_of(points)


@pytest.mark.parametrize("index", range(len(SHAPES) + 6))
def test_arc_length_matches_quad(rng, index):
    name, points, closed, spline, truth, end = shape_case(rng, index)
    whole = speed_integral(truth, 0.0, end)
    assert spline.arc_length() == pytest.approx(whole, rel=1e-6), name
    assert spline.arc_length(tolerance=1e-3) == pytest.approx(whole, rel=1e-3), name
    t0, t1 = np.float32(0.3 * end), np.float32(0.8 * end)
    part = speed_integral(truth, float(t0), float(t1))
    assert spline.arc_length(t0, t1) == pytest.approx(part, rel=1e-6), name
    assert spline.arc_length(t0=t0) == pytest.approx(speed_integral(truth, float(t0), end), rel=1e-6)


@pytest.mark.parametrize("index", range(len(SHAPES) + 6))
def test_nearest_matches_refined_sampling(rng, index):
    name, points, closed, spline, truth, end = shape_case(rng, index)
    low, high = points.min(axis=0), points.max(axis=0)
    queries = rng.uniform(low - 0.3 * (high - low), high + 0.3 * (high - low),
                          size=(6, points.shape[1])).astype(np.float32)
    ts, found_points, distances = spline.nearest(queries)
    for q, t, found, distance in zip(queries, ts, found_points, distances):
        best = refined_minimum(lambda x: float(np.linalg.norm(truth(min(x, end)) - q)), end)
        assert distance == pytest.approx(best, abs=4 * ulps_of(points)), name
        # The point is the curve's at t, and the distance its distance.
        assert 0.0 <= t <= end
        assert np.linalg.norm(truth(float(t)) - found) <= 4 * ulps_of(points)
        one = spline.nearest(q)
        assert one[0] == t and np.array_equal(one[1], found) and one[2] == distance


@pytest.mark.parametrize("index", range(len(SHAPES) + 6))
def test_bounds_match_refined_sampling(rng, index):
    name, points, closed, spline, truth, end = shape_case(rng, index)
    low, high = spline.bounds()
    for j in range(points.shape[1]):
        least = refined_minimum(lambda x: float(truth(min(x, end))[j]), end)
        greatest = -refined_minimum(lambda x: -float(truth(min(x, end))[j]), end)
        assert low[j] == pytest.approx(least, abs=2 * ulps_of(points)), name
        assert high[j] == pytest.approx(greatest, abs=2 * ulps_of(points)), name
        # Inside the control points' range, and tighter than it where the curve turns.
        assert points[:, j].min() <= low[j] <= high[j] <= points[:, j].max()


@pytest.mark.parametrize("index", range(len(SHAPES) + 6))
def test_bezier_segments_are_the_curve(rng, index):
    name, points, closed, spline, truth, end = shape_case(rng, index)
    bezier = spline.bezier().astype(np.float64)
    segments = int(end)
    assert bezier.shape == (segments, 4, points.shape[1])
    u = np.linspace(0.0, 1.0, 33)[:, None]
    for i, (b0, b1, b2, b3) in enumerate(bezier):
        curve = ((1 - u) ** 3 * b0 + 3 * (1 - u) ** 2 * u * b1 + 3 * (1 - u) * u ** 2 * b2
                 + u ** 3 * b3)
        reference = truth(np.minimum(i + u[:, 0], segments - 1e-12))
        assert np.max(np.abs(curve - reference)) <= 2 * ulps_of(points), (name, i)
    assert np.array_equal(bezier[1:, 0], bezier[:-1, 3])


@pytest.mark.parametrize("closed", [False, True])
def test_svg_path_has_one_curve_per_segment(rng, closed):
    points = random_points(rng, 7, 2)
    spline = bspline.Spline(points, closed=closed)
    words = spline.svg_path().split()
    bezier = spline.bezier()
    assert words[0] == "M" and words.count("C") == len(bezier)
    assert (words[-1] == "Z") == closed
    start = np.array([float(v) for v in words[1].split(",")], dtype=np.float32)
    assert np.array_equal(start, bezier[0, 0])
