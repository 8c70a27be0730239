#!/usr/bin/python3
"""Writes the fuzzer's seed corpus (tests/fuzz/corpus/) in the byte layout
that spline_fuzzer.cpp decodes, so the seeds can be read and remade.

Each seed starts the fuzzer at a place worth mutating from: the editor's
square, polygons at the 16-bit count limit (reached in one step and in two),
hostile coordinates and tolerances, an open polygon that never becomes flat,
parameters at the edge of the domain, results written into targets of
another shape.
"""
import os
import struct

# Opcodes, in Session::Step order.
(EMPTY, PARTS, COPY, ASSIGN, APPEND, SET, DELETE, READ, POINT, DERIVATIVE,
 REFINE, FLAT, REFINE_TOL, FREE, COPY_CONTROLS) = range(15)

# Indices into FuzzInput::Value's table of special values.
SPECIAL = {"0": 0, "-0": 1, "1": 2, "-1": 3, "0.5": 4, "100": 6, "1e30": 8, "-1e30": 9,
           "inf": 10, "-inf": 11, "nan": 12, "max": 13, "denorm": 15, "3e38": 18}
# Indices into FuzzInput::Parameter's table.
PARAM_SPECIAL = {"0": 0, "-0": 1, "-1": 2, "nan": 4, "inf": 5, "2^31": 7,
                 "below 2^31": 8, "1e30": 9, "0.999": 13}


def shape(d, closed):
    return bytes([d | (8 if closed else 0)])


def value(v):
    """A coordinate or tolerance: a special by name, else a multiple of 1/8."""
    if isinstance(v, str):
        return bytes([0, SPECIAL[v]])
    return bytes([2]) + struct.pack("<h", int(round(v * 8)))


def point(*coords):
    return b"".join(value(c) for c in coords)


def param(p):
    """A parameter: a special by name, 'end' (n - 3), 'before end', or k/256."""
    if p == "end":
        return bytes([1])
    if p == "before end":
        return bytes([2])
    if isinstance(p, str):
        return bytes([0, PARAM_SPECIAL[p]])
    return bytes([4]) + struct.pack("<H", int(round(p * 256)))


def index(i):
    return bytes([2]) + struct.pack("<H", i)


def op(code, *operands):
    return bytes([code]) + b"".join(operands)


def slot(s):
    return bytes([s])


def append(s, *coords):
    return op(APPEND, slot(s), bytes([0]), point(*coords))


SQUARE = [(200, 150), (200, 450), (600, 150), (600, 450)]


def editor_square():
    ops = [append(0, *p) for p in SQUARE]
    ops += [op(REFINE_TOL, slot(0), slot(1), value(0.5)),
            op(POINT, slot(1), param(0)), op(POINT, slot(1), param("before end")),
            op(DERIVATIVE, slot(0), param(3.999)), op(FLAT, slot(1), value(0.5)),
            op(REFINE, slot(0), slot(0)), op(SET, slot(0), index(3), point(-5, 900)),
            op(READ, slot(0), index(8)), op(DELETE, slot(0), index(0)),
            op(ASSIGN, slot(2), slot(0)), op(ASSIGN, slot(2), slot(2)),
            op(COPY, slot(3), slot(2))]
    return shape(2, True) * 4 + b"".join(ops)


def count_limit():
    large = lambda k: bytes([0, k])  # ReadCount: kind 0 picks the large table
    ops = [op(PARTS, slot(0), bytes([2]), bytes([1]), large(5), bytes([2]),
              point(0, 0), point(100, 0), point(100, 100)),
           append(0, 1, 1),
           op(REFINE, slot(0), slot(1)), op(REFINE_TOL, slot(0), slot(1), value(0)),
           op(DELETE, slot(0), index(65534)), append(0, 2, 2), append(0, 3, 3),
           op(PARTS, slot(2), bytes([1]), bytes([0]), large(3), bytes([1]), point(5), point(-5)),
           op(REFINE_TOL, slot(2), slot(2), value(0)),
           op(PARTS, slot(3), bytes([2]), bytes([1]), large(1), bytes([3]),
              point(0, 0), point(10, 0), point(10, 10), point(0, 10)),
           op(REFINE, slot(3), slot(3)), op(FREE, slot(3)), op(POINT, slot(3), param(0))]
    return shape(2, True) * 4 + b"".join(ops)


def open_steps_to_limit():
    # Open zigzags, never flat at tolerance 0, that reach exactly the count
    # limit in their first step (32769 points) and in their second (16386,
    # then 32769, then 65535).
    large = lambda k: bytes([0, k])
    zigzag = point(0, 0) + point(1, 1) + point(2, 0) + point(3, 1)
    ops = [op(PARTS, slot(0), bytes([2]), bytes([0]), large(2), bytes([3]), zigzag),
           op(REFINE_TOL, slot(0), slot(1), value(0)),
           op(PARTS, slot(2), bytes([2]), bytes([0]), large(7), bytes([3]), zigzag),
           op(REFINE_TOL, slot(2), slot(3), value(0))]
    return shape(2, False) * 4 + b"".join(ops)


def hostile_values():
    ops = [append(0, "nan", 1), append(0, "inf", "-inf"), append(0, "1e30", "-1e30"),
           append(0, "max", "denorm"), append(0, "3e38", "-0"),
           op(FLAT, slot(0), value("nan")), op(REFINE_TOL, slot(0), slot(1), value(0)),
           op(REFINE_TOL, slot(0), slot(2), value("nan")),
           op(REFINE_TOL, slot(0), slot(3), value(-1)),
           op(REFINE_TOL, slot(1), slot(1), value("inf")),
           op(POINT, slot(0), param(1.5)), op(DERIVATIVE, slot(0), param("below 2^31")),
           op(COPY_CONTROLS, slot(0), bytes([1]), point(1, 2), point("1e30", 3))]
    # A deviation that overflows to infinity against a tolerance whose square
    # only a double holds: the test must fail.
    ops += [op(EMPTY, slot(2), bytes([2]), bytes([0])), append(2, 0, 0), append(2, 0, "3e38"),
            append(2, 1, 0), op(FLAT, slot(2), value("1e30"))]
    # A finite closed polygon never flat at tolerance 0: refined up to the count limit.
    ops += [op(EMPTY, slot(3), bytes([2]), bytes([1]))] + [append(3, *p) for p in SQUARE]
    ops += [op(REFINE_TOL, slot(3), slot(3), value(0))]
    return shape(2, True) * 4 + b"".join(ops)


def never_flat_open():
    # In float these three points subdivide into a fixed point that is never
    # flat at tolerance 0: only the step limit ends the refinement.
    ops = [append(0, -1.25, -4.375), append(0, 1.125, -3.75), append(0, -3.25, 2.625),
           op(REFINE_TOL, slot(0), slot(1), value(0)),
           op(REFINE_TOL, slot(0), slot(0), value("denorm")),
           append(2, 0, 0), append(2, 1, 0.5), append(2, 2, 0),
           op(FLAT, slot(2), value(0.5)), op(REFINE, slot(2), slot(3)),
           op(REFINE, slot(3), slot(3)), op(REFINE, slot(3), slot(3))]
    return shape(2, False) * 4 + b"".join(ops)


def domain_edges():
    ops = [append(0, 0, 0, 0), append(0, 1, 2, 3), append(0, 4, 5, 6), append(0, 7, 8, 9),
           append(0, 1, 1, 1)]
    for p in [0, "-0", "-1", "nan", "inf", "2^31", "below 2^31", "1e30", "end",
              "before end", 1.0]:
        ops += [op(POINT, slot(0), param(p)), op(DERIVATIVE, slot(1), param(p)),
                op(POINT, slot(2), param(p))]
    ops += [op(EMPTY, slot(2), bytes([4]), bytes([1])), op(POINT, slot(2), param(0)),
            op(REFINE, slot(2), slot(3)), op(REFINE, slot(0), slot(1))]
    return shape(3, False) + shape(1, True) + shape(4, True) + shape(0, False) + b"".join(ops)


def reused_target():
    # A result of the same count as its target but another closed flag or
    # dimension: the target's rows may be reused only when the dimension
    # matches, and the flag must follow the source either way.
    ops = [append(0, 0, 0), append(0, 4, 3), append(0, 8, 0),
           append(1, 0, 0), append(1, 4, 3), append(1, 8, 0),
           append(2, 1), append(2, 2), append(2, 3)]
    ops += [append(3, k, k * k) for k in range(6)]
    ops += [op(REFINE_TOL, slot(1), slot(3), value("1e30")),  # closed 6 into open 6
            op(REFINE_TOL, slot(0), slot(1), value(0.5)),     # open 3 into closed 3
            op(REFINE_TOL, slot(0), slot(2), value(0.5))]     # dimension 2 into 1
    return shape(2, False) + shape(2, True) + shape(1, False) + shape(2, False) + b"".join(ops)


def main():
    corpus = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(corpus, exist_ok=True)
    for make in [editor_square, count_limit, open_steps_to_limit, hostile_values,
                 never_flat_open, domain_edges, reused_target]:
        with open(os.path.join(corpus, make.__name__), "wb") as seed:
            seed.write(make())


if __name__ == "__main__":
    main()
