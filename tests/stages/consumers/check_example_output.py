#!/usr/bin/env python3
"""Checks the output of examples/evaluate_and_refine against the B-spline
formulas, computed independently in double precision by the tests' spline
module, tests/harness/spline.py (PYTHONPATH=tests, as the stages set it).

usage: check_example_output.py OUTPUT_FILE

The example works on the closed polygon (0, 0), (12, 0), (12, 6), (0, 6).
Exits 1 with one line per fault.
"""

import re
import sys

from harness.spline import curve_point, refined_to_tolerance, subdivide_closed

POLYGON = [(0.0, 0.0), (12.0, 0.0), (12.0, 6.0), (0.0, 6.0)]
TOLERANCE = 0.5
OUT_OF_RANGE = "CubicBspline::EvaluatePoint - Parameter value out of range"
NUMBER = r"(-?[0-9.e+-]+)"
PAIR = rf"\({NUMBER}, {NUMBER}\)"


def close(printed, expected):
    return all(abs(p - e) <= 1e-4 * max(1.0, abs(e)) for p, e in zip(printed, expected))


def pairs(text):
    return [(float(x), float(y)) for x, y in re.findall(PAIR, text)]


def check(lines):
    faults = []

    def expect(ok, what):
        if not ok:
            faults.append(what)

    def line_starting(prefix):
        found = [line for line in lines if line.startswith(prefix)]
        expect(len(found) == 1, f"expected one line starting with {prefix!r}, found {len(found)}")
        return found[0] if found else ""

    polygon = pairs(line_starting("closed polygon, 4 points:"))
    expect(polygon == POLYGON, f"polygon {polygon}, expected {POLYGON}")

    curve = [re.fullmatch(rf"point at t = {NUMBER}: {PAIR}", line) for line in lines]
    curve = [(float(m[1]), (float(m[2]), float(m[3]))) for m in curve if m]
    expect({t for t, _ in curve} >= {0.0, 1.0, 2.0}, f"too few curve points: {curve}")
    for t, point in curve:
        expect(close(point, curve_point(POLYGON, t)), f"point at {t} is {point}, expected {curve_point(POLYGON, t)}")

    derivative = pairs(line_starting("derivative at t = 0:"))
    expected_derivative = [((POLYGON[2][0] - POLYGON[0][0]) / 2, (POLYGON[2][1] - POLYGON[0][1]) / 2)]
    expect(derivative == expected_derivative, f"derivative {derivative}, expected {expected_derivative}")

    once = pairs(line_starting("after Refine, 8 points:"))
    expect(once == subdivide_closed(POLYGON), f"Refine gave {once}, expected {subdivide_closed(POLYGON)}")

    flat = refined_to_tolerance(POLYGON, TOLERANCE)
    summary = line_starting("after RefineTolerance(0.5),")
    expected_summary = f"after RefineTolerance(0.5), {len(flat)} points, flat within 0.5: yes"
    expect(summary == expected_summary, f"{summary!r}, expected {expected_summary!r}")
    scale = len(flat) / len(POLYGON)
    refined = [re.fullmatch(rf"refined point at t = {NUMBER}: {PAIR}", line) for line in lines]
    refined = [(float(m[1]), (float(m[2]), float(m[3]))) for m in refined if m]
    expect({t / scale for t, _ in refined} == {t for t, _ in curve},
           f"the refined curve is not shown at the same places: {refined}")
    for t, point in refined:
        expected = curve_point(POLYGON, t / scale)
        expect(close(point, expected), f"refined point at {t} is {point}, expected {expected}")

    error = line_starting("open polygon at t = 1:")
    expect(error == f"open polygon at t = 1: {OUT_OF_RANGE}", f"open polygon: {error!r}")
    return faults


def main():
    with open(sys.argv[1], encoding="utf-8") as output:
        faults = check(output.read().splitlines())
    for fault in faults:
        print(f"{sys.argv[1]}: {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
