"""The editor as the tests and benchmarks know it from outside: its window,
its start points and the subdivision its 'r' key performs.

The subdivision is written from the mathematics of the uniform cubic
B-spline in double precision, not from the editor's code.
"""

TITLE = "B-spline"
WIDTH, HEIGHT = 800, 600  # the client area, in the editor's own pixels

# The control points the editor starts with, in pixels of its window.
START_POINTS = [(200.0, 150.0), (200.0, 450.0), (600.0, 150.0), (600.0, 450.0)]

PICK_RADIUS = 10.0  # a press picks a point strictly closer than this
MAX_POINTS = 65535  # the most a spline holds: 'r' does nothing past half of it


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


def subdivided(points, presses):
    """The closed polygon after `presses` presses of 'r', each of which the
    editor refuses once the points would no longer fit in a spline."""
    for _ in range(presses):
        if 2 * len(points) > MAX_POINTS:
            break
        points = subdivide_closed(points)
    return points
