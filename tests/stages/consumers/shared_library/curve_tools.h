// A consumer's own shared library built on the spline library. Polygons
// are closed and two-dimensional, given as `count` (x, y) pairs in `xy`.
#ifndef CURVE_TOOLS_H
#define CURVE_TOOLS_H

// The number of control points that RefineTolerance to `tol` gives.
int Refined_Count(const float* xy, int count, float tol);

// Copies control point `index` into out[0 .. 1]; the spline library throws
// its GenericException* for an index past the last point.
void Read_Point(const float* xy, int count, int index, float* out);

#endif
