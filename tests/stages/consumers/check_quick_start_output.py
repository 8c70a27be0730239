#!/usr/bin/env python3
"""Checks the output of examples/quick_start against the B-spline formulas,
computed here independently in double precision (check_example_output.py).

usage: check_quick_start_output.py OUTPUT_FILE

The example works on the closed square (0, 0), (100, 0), (100, 100), (0, 100).
Prints the expected and the actual output and exits 1 when they differ.
"""

import sys

from check_example_output import curve_point, refined_to_tolerance

SQUARE = [(0.0, 0.0), (100.0, 0.0), (100.0, 100.0), (0.0, 100.0)]


def expected_output():
    x, y = curve_point(SQUARE, 0.5)
    return (f"point at t = 0.5: ({x:g}, {y:g})\n"
            f"refined to 0.5: {len(refined_to_tolerance(SQUARE, 0.5))} control points\n"
            "error: CubicBspline::C - Index out of range\n")


def main():
    with open(sys.argv[1], encoding="utf-8") as output:
        printed = output.read()
    expected = expected_output()
    if printed == expected:
        return 0
    print(f"{sys.argv[1]}: expected\n{expected}but the example printed\n{printed}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
