"""Two threads on one spline: one evaluates large arrays (the GIL let go),
the other edits the spline meanwhile. No crash, and each result is the curve
of one state the spline was in, whole: an edit never lands inside an
evaluation."""
import os
import threading
import time

import numpy as np

import bspline

SECONDS = 3.0
# Valgrind runs one thread at a time: there the editing thread gets round a
# few times only, and the evaluations may meet one state alone, so the test
# looks for memory errors and wrong results only.
UNDER_VALGRIND = os.environ.get("BSPLINE_TEST_VALGRIND") == "1"
# The edits cycle through these states of a closed spline: a point moved
# there and back, a point appended and deleted again.
START = [[200, 150], [200, 450], [600, 150], [600, 450]]


def states():
    moved = [list(p) for p in START]
    moved[2] = [900, 900]
    return [START, moved, moved + [[50, 50]], moved]


def edit(spline, stop, count):
    while not stop.is_set():
        spline[2] = (900, 900)
        spline.append((50, 50))
        del spline[-1]
        spline[2] = START[2]
        count[0] += 1
        # Lets the evaluating thread have the GIL: without a pause, valgrind's
        # one-thread-at-a-time schedule can leave it waiting for seconds.
        time.sleep(0.0001)


def test_evaluations_see_whole_states_while_another_thread_edits():
    # Parameters inside the domain of every state: t < 4.
    t = np.linspace(0.0, 3.999, 50000, dtype=np.float32)
    expected = {}
    for points in states():
        expected[len(points), tuple(points[2])] = (
            bspline.Spline(points, closed=True).evaluate(t),
            bspline.Spline(points, closed=True).derivative(t))
    spline = bspline.Spline(START, closed=True)
    stop = threading.Event()
    edits = [0]
    editor = threading.Thread(target=edit, args=(spline, stop, edits))
    editor.start()
    seen = set()
    evaluations = 0
    try:
        end = time.monotonic() + SECONDS
        while time.monotonic() < end:
            for evaluate, which in ((spline.evaluate, 0), (spline.derivative, 1)):
                result = evaluate(t)
                matches = [key for key, arrays in expected.items()
                           if np.array_equal(result, arrays[which])]
                assert matches, "a result that is the curve of no state of the spline"
                seen.update(matches)
                evaluations += 1
    finally:
        stop.set()
        editor.join()
    # Both threads ran, and the evaluations met more than one state.
    assert UNDER_VALGRIND or edits[0] > 10 and evaluations > 10
    assert UNDER_VALGRIND or len(seen) >= 2
    assert np.array_equal(spline.points, np.array(START, dtype=np.float32))


def test_readers_share_the_spline():
    spline = bspline.Spline(np.random.default_rng(1).uniform(0, 100, (64, 3)), closed=True)
    t = np.linspace(0.0, 63.9, 200000, dtype=np.float32)
    alone = spline.evaluate(t)
    results = [None] * 4

    def read(k):
        for _ in range(5):
            results[k] = (spline.evaluate(t), spline.polyline(0.1), spline.points, len(spline))

    readers = [threading.Thread(target=read, args=(k,)) for k in range(4)]
    for reader in readers:
        reader.start()
    for reader in readers:
        reader.join()
    for result in results:
        assert np.array_equal(result[0], alone) and result[3] == 64
        assert np.array_equal(result[1], spline.polyline(0.1))
