"""The closed uniform cubic B-spline in double precision, written from the
mathematics and not from the library's code: the tests' one Python copy of
the spline arithmetic, which the gui tests judge the editor's pictures with
and the install checks the library's examples (tests/stages/consumers/).

Points are sequences of (x, y). Only closed_curve needs numpy, and imports
it itself, so the rest runs on any Python 3.
"""

import math


def basis(u):
    """The four uniform cubic B-spline weights at u in [0, 1): floats or numpy arrays."""
    return ((1 - u) ** 3 / 6,
            (3 * u ** 3 - 6 * u ** 2 + 4) / 6,
            (-3 * u ** 3 + 3 * u ** 2 + 3 * u + 1) / 6,
            u ** 3 / 6)


def curve_point(points, t):
    """The closed curve of `points` at parameter t (segment floor(t))."""
    i = math.floor(t)
    n = len(points)
    weights = basis(t - i)
    return tuple(sum(w * points[(i + k) % n][j] for k, w in enumerate(weights)) for j in range(2))


def closed_curve(points, per_segment=400):
    """Dense samples of the closed curve of `points`, a numpy array of shape (k, 2)."""
    import numpy as np

    p = np.asarray(points, dtype=float)
    n = len(p)
    weights = basis(np.arange(per_segment, dtype=float) / per_segment)
    segments = [sum(w[:, None] * p[(i + k) % n] for k, w in enumerate(weights)) for i in range(n)]
    return np.concatenate(segments)


def subdivide_closed(points):
    """One step of cubic B-spline subdivision of a closed polygon: 2n points.

    Point 2s is the midpoint of edge s, point 2s + 1 the new position
    (P[s] + 6 P[s+1] + P[s+2]) / 8 of vertex s + 1.
    """
    n = len(points)
    result = []
    for s in range(n):
        (ax, ay), (bx, by), (ex, ey) = points[s], points[(s + 1) % n], points[(s + 2) % n]
        result.append(((ax + bx) / 2, (ay + by) / 2))
        result.append(((ax + 6 * bx + ex) / 8, (ay + 6 * by + ey) / 8))
    return result


def deviation(a, b, e):
    """Distance of b from the line through a and e (0 when a and e coincide)."""
    chord = (e[0] - a[0], e[1] - a[1])
    length = math.hypot(*chord)
    if length == 0:
        return 0.0
    return abs(chord[0] * (b[1] - a[1]) - chord[1] * (b[0] - a[0])) / length


def bend(a, b, e):
    """The length of the second difference a - 2 b + e."""
    return math.hypot(a[0] - 2 * b[0] + e[0], a[1] - 2 * b[1] + e[1])


def refined_to_tolerance(points, tol):
    """The closed polygon subdivided once, then until every point lies within
    tol of the line through its neighbours and every second difference there
    is at most 8 tol long: the polygon whose curve points at the knots the
    editor joins by lines."""
    def done(p):
        triples = [(p[s], p[(s + 1) % len(p)], p[(s + 2) % len(p)]) for s in range(len(p))]
        return all(deviation(*abe) <= tol and bend(*abe) <= 8 * tol for abe in triples)

    points = subdivide_closed(points)
    while not done(points):
        points = subdivide_closed(points)
    return points
