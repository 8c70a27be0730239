// The Python module bspline: the class Spline on CubicBspline, and the
// translation of the library's errors.
#include <pybind11/pybind11.h>
#include <bspline/cubic_bspline.h>

#include "library_errors.h"
#include "spline_methods.h"

namespace py = pybind11;

namespace {

// Fills the Python module at import: sets its docstring and two constants, installs the exception
// translator, then creates the Spline class and hands it by reference to three functions that each
// add a group of methods. The class has to exist before those calls, since each one only calls def
// on it. No spline is created or read here.
const char kModuleDoc[] = R"(Uniform cubic B-spline curves, on numpy arrays.

A Spline holds a control polygon: n points of d coordinates (float32), and
whether the curve is closed. Its curve is the uniform cubic B-spline with
knot spacing 1: segment i, for parameters i <= t < i + 1, is shaped by the
control points i, i + 1, i + 2 and i + 3 (taken modulo n when closed). An
open spline of n points has the domain 0 <= t < n - 3; a closed one takes
every t >= 0 and repeats with period n.

    >>> import numpy as np, bspline
    >>> s = bspline.Spline([[0, 0], [100, 0], [100, 100], [0, 100]], closed=True)
    >>> s.evaluate(0.0)                  # (d,) float32
    array([83.333336, 16.666666], dtype=float32)
    >>> s.evaluate(np.linspace(0, 4, 5)).shape     # an array of t: (len(t), d)
    (5, 2)
    >>> line = s.polyline(tolerance=0.5)   # within 0.5 of the curve
    >>> s[0], len(s)                     # points: s[i], s[i] = p, s.append(p), del s[i]
    (array([0., 0.], dtype=float32), 4)

Parameters and coordinates are float32, as the library computes them.
Errors: a parameter outside the curve raises ValueError, an index outside
the points IndexError, something that is not numbers TypeError, a wrong
shape or dimension ValueError. A refused call changes nothing.

Threads: the methods may be called from several threads at once. Reading
calls run side by side; an edit waits until they end, and they wait for it.
Long evaluations (from 10000 parameters), refinement and polyline let other
Python threads run meanwhile.)";

}  // namespace

// The first argument names the init function, PyInit_bspline, so it has to match the name the
// extension is imported under.
PYBIND11_MODULE(bspline, module) {
  module.doc() = kModuleDoc;
  module.attr("__version__") = BSPLINE_VERSION;
  module.attr("MAX_POINTS") = CubicBspline::kMaxControls;
  // The library throws pointers (throw new GenericException), which pybind11's own handlers for
  // std::exception do not match; without this translator Python would see only a RuntimeError for
  // an unknown exception.
  library_errors::Register_Translator();

  // The class uses pybind11's default holder, std::unique_ptr, which is what the factories
  // New_Spline, Through and Refined return.
  SplineClass spline(module, "Spline", R"(A uniform cubic B-spline curve and its control polygon.

Spline(points, closed=False); see __init__ for the points. len(s) is the
number of control points, s.points a copy of them all, s.dimension their
number of coordinates, s.closed whether the curve is closed.)");
  Add_Polygon_Methods(spline);
  Add_Curve_Methods(spline);
  Add_Geometry_Methods(spline);
}
