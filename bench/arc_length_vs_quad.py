"""Arc length: the Python module against scipy.integrate.quad, side by side
in one run.

    PYTHONPATH=build/python /usr/bin/python3 bench/arc_length_vs_quad.py [--repeats N]

The curve is the editor's closed start polygon after four presses of 'r'
(64 control points). bspline's arc_length() (adaptive Gauss-Legendre per
segment, relative tolerance 1e-6) against integrate.quad with epsrel=1e-6
on each of the 64 segments, the integrand the speed |C'(t)| from scipy's
BSpline derivative of the same curve. Each time is the process's CPU time
of one whole-curve length, the median of N repeats (7), the two taking
turns. First it checks that the two lengths agree within 1e-6.
"""
import argparse
import statistics
import time

import numpy as np
from scipy import integrate
from scipy.interpolate import BSpline

import bspline


def start_polygon_refined(presses):
    spline = bspline.Spline([[200, 150], [200, 450], [600, 150], [600, 450]], closed=True)
    for _ in range(presses):
        spline = spline.refined()
    return spline


def scipy_speed(points):
    """|C'(t)| of the closed uniform cubic curve of `points`, from scipy's BSpline."""
    n = len(points)
    coefficients = points[np.arange(n + 3) % n].astype(np.float64)
    knots = np.arange(n + 7, dtype=np.float64) - 3.0
    derivative = BSpline(knots, coefficients, 3, extrapolate=False).derivative()
    return lambda t: float(np.hypot(*derivative(t)))


def quad_length(speed, segments):
    return sum(integrate.quad(speed, i, i + 1, epsrel=1e-6)[0] for i in range(segments))


def cpu_time(call):
    start = time.process_time()
    call()
    return time.process_time() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=7)
    repeats = parser.parse_args().repeats
    spline = start_polygon_refined(4)
    segments = len(spline)
    speed = scipy_speed(spline.points)
    ours, theirs = spline.arc_length(), quad_length(speed, segments)
    if abs(ours - theirs) > 1e-6 * theirs:
        raise SystemExit(f"the lengths differ: bspline {ours!r}, quad {theirs!r}")
    times = ([], [])
    for _ in range(repeats):
        times[0].append(cpu_time(spline.arc_length))
        times[1].append(cpu_time(lambda: quad_length(speed, segments)))
    mine, quad = (statistics.median(t) for t in times)
    print(f"closed spline of {segments} points, length {ours:.6f} (quad {theirs:.6f}, "
          f"relative difference {abs(ours - theirs) / theirs:.1e})")
    print("| workload | bspline | scipy quad | quad / bspline |")
    print("|---|---|---|---|")
    print(f"| arc length, closed, {segments} segments, 1e-6 | {mine * 1e6:.1f} us | "
          f"{quad * 1e3:.2f} ms | {quad / mine:.0f}x |")


if __name__ == "__main__":
    main()
