#!/usr/bin/python3
"""Writes the seed corpus of geometry_fuzzer (tests/fuzz/geometry_corpus/)
in the byte layout that geometry_fuzzer.cpp decodes: a shape byte, a count
byte, the points' coordinates, then operations.

The seeds start the fuzzer at the editor's square (closed), an open zigzag,
a cusp, a polygon folded onto a line, a one-dimensional curve, and hostile
coordinates (NaN, infinities, extremes), each running every operation.
"""
import os
import struct

(INTERPOLATE, ARC_LENGTH, BOUNDS, BEZIER, NEAREST, EDIT, REFINE) = range(7)

# Indices into FuzzInput::Value's table of special values.
SPECIAL = {"nan": 12, "inf": 10, "-inf": 11, "max": 13, "1e30": 8, "denorm": 15}


def value(v):
    """A coordinate: a special by name, else a multiple of 1/8."""
    if isinstance(v, str):
        return bytes([0, SPECIAL[v]])
    return bytes([2]) + struct.pack("<h", int(round(v * 8)))


def polygon(d, closed, points):
    head = bytes([d | (8 if closed else 0), len(points)])
    return head + b"".join(value(c) for p in points for c in p)


def nearest(*coords):
    """A query point, each coordinate through Value (odd flag byte)."""
    return bytes([NEAREST]) + b"".join(bytes([1]) + value(c) for c in coords)


def every_operation(d):
    query = [50.0 + 10 * j for j in range(d)]
    return (bytes([ARC_LENGTH, 0, 0, 1, 1]) +       # whole curve at 1e-6
            bytes([ARC_LENGTH, 3, 8, 0, 3, 40, 1]) +  # 0.5 to 2.5
            bytes([BOUNDS, BEZIER]) + nearest(*query) +
            bytes([INTERPOLATE, BOUNDS, REFINE]) + nearest(*query) +
            bytes([EDIT, 2, 1, 0]) + b"".join(value(c) for c in query) +
            bytes([BEZIER, ARC_LENGTH, 0, 0, 1, 1]))


SEEDS = {
    "editor_square": polygon(2, True, [(200, 150), (200, 450), (600, 150), (600, 450)]),
    "open_zigzag": polygon(2, False, [(0, 0), (100, 100), (200, 0), (300, 100), (400, 0)]),
    "cusp": polygon(2, False, [(0, 0), (100, 200), (200, 200), (-500, 0), (-300, -100)]),
    "folded": polygon(2, True, [(100, 300), (700, 300), (300, 300), (500, 300)]),
    "one_dimension": polygon(1, False, [(5,), (-40,), (30,), (12,), (-7,)]),
    "three_dimensions": polygon(3, True, [(0, 0, 0), (10, 0, 5), (10, 10, -5), (0, 10, 0)]),
    "hostile": polygon(2, True, [(0, 0), ("nan", 1), ("inf", "-inf"), ("max", "1e30"),
                                 ("denorm", 2)]),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "geometry_corpus")
    os.makedirs(out, exist_ok=True)
    for name, head in SEEDS.items():
        d = head[0] & 7
        with open(os.path.join(out, name), "wb") as f:
            f.write(head + every_operation(d))


if __name__ == "__main__":
    main()
