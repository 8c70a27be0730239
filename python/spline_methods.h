// The methods of the Python class bspline.Spline, one group a file; the
// module definition (module.cpp) makes the class and adds each group.
// A new group is one more function here, its own file, and one call there.
#ifndef PYTHON_SPLINE_METHODS_H
#define PYTHON_SPLINE_METHODS_H

#include <pybind11/pybind11.h>

#include "locked_spline.h"

using SplineClass = pybind11::class_<LockedSpline>;

// Construction, the points, indexing and editing (spline_polygon.cpp).
void Add_Polygon_Methods(SplineClass& spline);

// Evaluation, derivative, refinement and the polyline (spline_curve.cpp).
void Add_Curve_Methods(SplineClass& spline);

// Interpolation, arc length, nearest point, bounds, Bezier segments and the
// SVG path (spline_geometry.cpp).
void Add_Geometry_Methods(SplineClass& spline);

#endif
