"""Reference counts and memory over many rounds of every call, the failing
ones included: nothing the module takes or gives keeps a reference it should
not, and nothing is left behind (resident memory grows by less than 1 MiB).

Under valgrind (BSPLINE_TEST_VALGRIND=1), which reports leaks itself and
whose resident memory says nothing about the program's, it runs 200 rounds
and does not measure."""
import os
import sys

import numpy as np
import pytest

import bspline

UNDER_VALGRIND = os.environ.get("BSPLINE_TEST_VALGRIND") == "1"
ROUNDS = 200 if UNDER_VALGRIND else 100000
MIB = 1 << 20


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def calls():
    """(name, call(spline, arguments), expected exception or None), with the
    arguments whose reference counts must not change."""
    square = [[0, 0], [100, 0], [100, 100], [0, 100]]
    point = np.array([5.0, 6.0])
    t_small = np.linspace(0.0, 3.9, 50)
    t_large = np.linspace(0.0, 3.9, 10000)  # evaluated without the GIL
    t_bad = np.array([0.5, -1.0])
    words = ["a", "b"]
    return [
        ("construct", lambda s, a: bspline.Spline(a[0], closed=True), [square], None),
        ("construct bad", lambda s, a: bspline.Spline(a[0]), [[[1, 2], ["x", 3]]], TypeError),
        ("construct ragged", lambda s, a: bspline.Spline(a[0]), [[[1, 2], [3]]], ValueError),
        ("points", lambda s, a: s.points, [], None),
        ("len", lambda s, a: len(s), [], None),
        ("repr", lambda s, a: repr(s), [], None),
        ("evaluate number", lambda s, a: s.evaluate(a[0]), [1.5], None),
        ("evaluate array", lambda s, a: s.evaluate(a[0]), [t_small], None),
        ("evaluate large", lambda s, a: s.evaluate(a[0]), [t_large], None),
        ("derivative", lambda s, a: s.derivative(a[0]), [t_small], None),
        ("evaluate outside", lambda s, a: s.evaluate(a[0]), [t_bad], ValueError),
        ("evaluate words", lambda s, a: s.evaluate(a[0]), [words], TypeError),
        ("refined", lambda s, a: s.refined(), [], None),
        ("refined tolerance", lambda s, a: s.refined(tolerance=a[0]), [2.0], None),
        ("polyline", lambda s, a: s.polyline(tolerance=a[0]), [2.0], None),
        ("get", lambda s, a: s[a[0]], [-1], None),
        ("get outside", lambda s, a: s[a[0]], [9], IndexError),
        ("set", lambda s, a: s.__setitem__(0, a[0]), [point], None),
        ("set outside", lambda s, a: s.__setitem__(9, a[0]), [point], IndexError),
        ("set wrong dimension", lambda s, a: s.__setitem__(0, a[0]), [(1, 2, 3)], ValueError),
        ("set words", lambda s, a: s.__setitem__(0, a[0]), [words], TypeError),
        ("append and delete", lambda s, a: (s.append(a[0]), s.__delitem__(-1)), [point], None),
        ("delete outside", lambda s, a: s.__delitem__(a[0]), [4], IndexError),
    ]


def run(call, spline, arguments, error):
    if error is None:
        return call(spline, arguments)
    with pytest.raises(error):
        call(spline, arguments)
    return None


@pytest.mark.parametrize("name,call,arguments,error", calls(), ids=[c[0] for c in calls()])
def test_reference_counts_stay_as_they_were(name, call, arguments, error):
    spline = bspline.Spline([[0, 0], [100, 0], [100, 100], [0, 100]], closed=True)
    run(call, spline, arguments, error)  # first use: caches, interned objects
    before = [sys.getrefcount(spline)] + [sys.getrefcount(a) for a in arguments]
    for _ in range(1000):
        result = run(call, spline, arguments, error)
    after = [sys.getrefcount(spline)] + [sys.getrefcount(a) for a in arguments]
    assert after == before
    # What comes back is held by `result` alone (and getrefcount's argument).
    if isinstance(result, np.ndarray) or isinstance(result, bspline.Spline):
        assert sys.getrefcount(result) == 2


def test_every_call_many_times_keeps_memory_flat():
    spline = bspline.Spline([[0, 0], [100, 0], [100, 100], [0, 100]], closed=True)
    table = calls()
    for _ in range(100):  # warm up: allocator pools, caches
        for _, call, arguments, error in table:
            run(call, spline, arguments, error)
    before = resident_bytes()
    for _ in range(ROUNDS):
        for _, call, arguments, error in table:
            run(call, spline, arguments, error)
    grown = resident_bytes() - before
    assert UNDER_VALGRIND or grown < MIB, f"resident memory grew by {grown / MIB:.2f} MiB over {ROUNDS} rounds"
    assert np.array_equal(spline[0], [5, 6]) and len(spline) == 4
