"""Refinement traces the same curve, and the polyline stays within its
tolerance of the true curve (scipy's, sampled densely)."""
import numpy as np
import pytest

import bspline
from conftest import domain_end, random_points, reference_curve, ulps_of


def refinement_steps(source_count, refined_count, closed):
    """How many subdivision steps turned source_count points into refined_count."""
    steps, count = 0, source_count
    while count < refined_count:
        count = 2 * count if closed else 2 * count - 3
        steps += 1
    assert count == refined_count
    return steps


@pytest.mark.parametrize("dimension,closed", [(d, c) for d in (1, 2, 3, 4) for c in (False, True)])
def test_refined_traces_the_same_curve(rng, dimension, closed):
    points = random_points(rng, 7, dimension)
    spline = bspline.Spline(points, closed=closed)
    t = rng.uniform(0.0, domain_end(7, closed), 500).astype(np.float32)
    truth = reference_curve(points, closed)(t)
    unit = ulps_of(points)
    once = spline.refined()
    assert once.closed == closed and len(once) == (14 if closed else 11)
    assert np.max(np.abs(once.evaluate(2 * t) - truth)) <= 8 * unit
    fine = spline.refined(tolerance=0.5)
    scale = 2 ** refinement_steps(7, len(fine), closed)
    assert scale >= 2
    assert np.max(np.abs(fine.evaluate(scale * t) - truth)) <= 16 * unit


def polyline_distance(spline, points, closed, tolerance, samples=24):
    """The largest distance between the polyline and the true curve, both
    ways: each piece of the curve between two polyline points from its chord,
    and each chord from that piece of the curve, densely sampled."""
    line = spline.polyline(tolerance=tolerance).astype(np.float64)
    count = len(spline)
    refined = len(spline.refined(tolerance=tolerance))
    scale = 2.0 ** refinement_steps(count, refined, closed)
    segments = refined if closed else refined - 3
    assert len(line) == segments + 1
    # The parameters of the polyline's points on the source curve: 0, then
    # each integer less 0.001 of the refined spline (the last one of an open
    # curve the largest float32 below its end).
    ends = np.arange(1, segments + 1, dtype=np.float32) - np.float32(0.001)
    if not closed:
        ends = np.minimum(ends, np.nextafter(np.float32(segments), np.float32(0)))
    knots = np.concatenate([[0.0], ends.astype(np.float64)]) / scale
    truth = reference_curve(points, closed)
    assert np.max(np.abs(line - truth(knots))) <= 16 * ulps_of(points)
    u = np.linspace(0.0, 1.0, samples)
    a, b = line[:-1], line[1:]
    # Curve samples on each piece, (segments, samples, d).
    params = knots[:-1, None] + (knots[1:] - knots[:-1])[:, None] * u[None, :]
    if not closed:
        params = np.minimum(params, np.nextafter(domain_end(count, False), 0))
    curve = truth(params)
    chord = b - a
    length2 = np.maximum(np.sum(chord * chord, axis=1), 1e-300)[:, None]
    along = np.clip(np.sum((curve - a[:, None]) * chord[:, None], axis=2) / length2, 0, 1)
    curve_to_chord = np.linalg.norm(curve - (a[:, None] + along[..., None] * chord[:, None]), axis=2)
    chord_points = a[:, None] + u[None, :, None] * chord[:, None]
    chord_to_curve = np.min(np.linalg.norm(chord_points[:, :, None] - curve[:, None], axis=3), axis=2)
    return max(np.max(curve_to_chord), np.max(chord_to_curve))


# Polygons whose refinement stays well within the count limit; the folded
# ones turn back along one line, where the flatness test alone passes at once.
POLYGONS = {
    "editor start": ([[200, 150], [200, 450], [600, 150], [600, 450]], True),
    "open zigzag": ([[0, 0], [300, 400], [600, 0], [900, 400], [1200, 0]], False),
    "folded closed": ([[0, 0], [500, 0], [0, 0], [500, 0]], True),
    "folded open": ([[0, 0], [800, 0], [100, 0], [700, 0], [0, 0], [900, 0]], False),
    "folded 3-D": ([[0, 0, 0], [300, 300, 300], [0, 0, 0], [300, 300, 300], [0, 0, 0]], True),
    "one coordinate": ([[0], [1000], [-500], [250], [0], [900]], False),
    "a cusp": ([[0, 0], [400, 0], [400, 0], [400, 0], [400, 400], [0, 400]], True),
    "4-D": ([[0, 0, 0, 0], [90, 10, -50, 700], [-300, 40, 80, 0], [500, -500, 500, -500], [1, 2, 3, 4]], True),
}


@pytest.mark.parametrize("name", sorted(POLYGONS))
@pytest.mark.parametrize("tolerance", [0.5, 2.0, 0.05])
def test_polyline_lies_within_its_tolerance_of_the_curve(name, tolerance):
    points, closed = POLYGONS[name]
    points = np.asarray(points, dtype=np.float32)
    spline = bspline.Spline(points, closed=closed)
    # On top of the tolerance, float rounding: a few units in the last
    # place of the largest coordinate.
    assert polyline_distance(spline, points, closed, tolerance) <= tolerance + 16 * ulps_of(points)


def test_random_polygons_keep_the_polyline_within_tolerance(rng):
    for dimension in (1, 2, 3, 4):
        for closed in (False, True):
            points = random_points(rng, 9, dimension, scale=500.0)
            spline = bspline.Spline(points, closed=closed)
            assert polyline_distance(spline, points, closed, 0.5) <= 0.5 + 16 * ulps_of(points)


def test_polyline_of_the_editor_start_matches_its_drawing():
    spline = bspline.Spline([[200, 150], [200, 450], [600, 150], [600, 450]], closed=True)
    refined = spline.refined(tolerance=0.5)
    assert len(refined) == 128
    line = spline.polyline()
    assert line.shape == (129, 2) and line.dtype == np.float32
    assert np.array_equal(line[0], refined.evaluate(0.0))
    assert np.array_equal(line[1:], refined.evaluate(np.arange(1, 129, dtype=np.float32) - np.float32(0.001)))


def test_polyline_of_a_spline_without_a_curve_is_empty():
    assert bspline.Spline([[0, 0], [1, 1], [2, 0]]).polyline().shape == (0, 2)
    assert bspline.Spline(np.empty((0, 3)), closed=True).polyline().shape == (0, 3)
    # A closed spline of one point is that point (to float32 rounding).
    line = bspline.Spline([[4, 5]], closed=True).polyline()
    assert line.shape == (3, 2) and np.allclose(line, [4, 5], rtol=0, atol=4 * np.spacing(np.float32(5)))
