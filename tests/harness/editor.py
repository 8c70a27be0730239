"""The editor as the tests and benchmarks know it from outside: its window,
its start points and the subdivision its 'r' key performs.

The subdivision is the spline module's, written from the mathematics of the
uniform cubic B-spline in double precision, not from the editor's code.
"""

from harness.spline import subdivide_closed

TITLE = "B-spline"
WIDTH, HEIGHT = 800, 600  # the client area, in the editor's own pixels

# The control points the editor starts with, in pixels of its window.
START_POINTS = [(200.0, 150.0), (200.0, 450.0), (600.0, 150.0), (600.0, 450.0)]

PICK_RADIUS = 10.0  # a press picks a point strictly closer than this
MAX_POINTS = 65535  # the most a spline holds: 'r' does nothing past half of it


def subdivided(points, presses):
    """The closed polygon after `presses` presses of 'r', each of which the
    editor refuses once the points would no longer fit in a spline."""
    for _ in range(presses):
        if 2 * len(points) > MAX_POINTS:
            break
        points = subdivide_closed(points)
    return points
