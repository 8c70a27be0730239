"""The Python module against scipy's BSpline, side by side in one run.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_vs_scipy.py [--repeats N]

(or `cmake --build build --target bench_python` in a build with
BSPLINE_PYTHON=ON). Workloads, on a closed 2-D spline:
  1. the curve at 10^6 parameters: bspline's evaluate against scipy's
     BSpline on the same curve (which computes in float64);
  2. the derivative there, the same way;
  3. polyline() of a spline that refines to 32768 points (32769 polyline
     points, within 0.5 of the curve), against evaluate and scipy at that
     many parameters, which sample the curve without such a bound.
Each time is the process's CPU time of one call, the median of N repeats
(7), the two sides taking turns, so that a busy machine slows both alike.
First it checks that the two agree to 8 float32 units in the last place of
the largest coordinate.
"""
import argparse
import statistics
import time

import numpy as np
from scipy.interpolate import BSpline

import bspline


def scipy_curve(points):
    """scipy's BSpline of the closed uniform cubic curve of `points`."""
    n = len(points)
    coefficients = points[np.arange(n + 3) % n].astype(np.float64)
    knots = np.arange(n + 7, dtype=np.float64) - 3.0
    curve = BSpline(knots, coefficients, 3, extrapolate=False)
    return lambda t, nu=0: curve(np.mod(t, n), nu=nu)


def cpu_time(call):
    start = time.process_time()
    call()
    return time.process_time() - start


def side_by_side(calls, repeats):
    """The median CPU time of each call, the calls taking turns."""
    times = [[] for _ in calls]
    for _ in range(repeats):
        for k, call in enumerate(calls):
            times[k].append(cpu_time(call))
    return [statistics.median(t) for t in times]


def check_agreement(ours, theirs, points):
    unit = float(np.spacing(np.float32(np.max(np.abs(points)))))
    worst = float(np.max(np.abs(ours - theirs))) / unit
    if worst > 8:
        raise SystemExit(f"bspline and scipy differ by {worst:.1f} ulps")
    return worst


def circle(count, radius):
    angles = np.arange(count) * (2 * np.pi / count)
    return (radius * np.stack([np.cos(angles), np.sin(angles)], axis=1)).astype(np.float32)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=7)
    repeats = parser.parse_args().repeats
    rng = np.random.default_rng(1)
    points = rng.uniform(0, 800, (1024, 2)).astype(np.float32)
    spline = bspline.Spline(points, closed=True)
    reference = scipy_curve(points)
    t = rng.uniform(0, 1024, 10**6).astype(np.float32)
    t64 = t.astype(np.float64)
    ulps = [check_agreement(spline.evaluate(t), reference(t64), points),
            check_agreement(spline.derivative(t), reference(t64, nu=1), points)]
    rows = []
    for name, ours, theirs in (
            ("evaluate, 10^6 parameters", lambda: spline.evaluate(t), lambda: reference(t64)),
            ("derivative, 10^6 parameters", lambda: spline.derivative(t), lambda: reference(t64, nu=1))):
        mine, scipys = side_by_side([ours, theirs], repeats)
        rows.append((name, mine, scipys))

    # 16384 points on a circle of radius 10000: one subdivision step makes
    # it flat within 0.5, so polyline() evaluates 32768 refined points.
    fine = bspline.Spline(circle(16384, 10000.0), closed=True)
    line = fine.polyline(0.5)
    assert len(fine.refined(0.5)) == 32768 and len(line) == 32769
    samples = np.linspace(0, 16384, len(line), endpoint=False).astype(np.float32)
    fine_reference = scipy_curve(fine.points)
    polyline_time, evaluate_time, scipy_time = side_by_side(
        [lambda: fine.polyline(0.5), lambda: fine.evaluate(samples),
         lambda: fine_reference(samples.astype(np.float64))], repeats)

    print(f"bspline {bspline.__version__} against scipy's BSpline, CPU time, median of {repeats}")
    print(f"agreement: points {ulps[0]:.1f} ulps, derivatives {ulps[1]:.1f} ulps "
          "(of the largest coordinate, float32)")
    print(f"{'workload':34} {'bspline':>10} {'scipy':>10} {'scipy / bspline':>16}")
    for name, mine, scipys in rows:
        print(f"{name:34} {mine * 1e3:8.2f} ms {scipys * 1e3:7.2f} ms {scipys / mine:15.1f}x")
    print(f"{'polyline(0.5), 32769 points':34} {polyline_time * 1e3:8.2f} ms")
    print(f"{'evaluate, 32769 parameters':34} {evaluate_time * 1e3:8.2f} ms "
          f"{scipy_time * 1e3:7.2f} ms {scipy_time / evaluate_time:15.1f}x")
    print(f"polyline / evaluate at the same count: {polyline_time / evaluate_time:.1f}; "
          f"scipy / polyline: {scipy_time / polyline_time:.1f}x")


if __name__ == "__main__":
    main()
