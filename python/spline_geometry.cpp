// bspline.Spline's geometry: the curve through points, arc length, the
// nearest point, bounds, Bezier segments and the SVG path, on the library's
// operations of the same names.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <bspline/cubic_bspline.h>
#include <bspline/segment_index.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "array_conversion.h"
#include "spline_methods.h"

namespace py = pybind11;
using array_conversion::FloatArray;

namespace {

// From this many query points on, nearest() lets other Python threads run.
constexpr py::ssize_t kQueriesWithoutGil = 64;

// Builds a spline whose control points are at first the data points themselves, then lets
// Interpolate replace them by the solved ones. Five open points, for example, end as 7 control
// points with the domain 0 <= t < 4, and the fifth point is the limit at t = 4.
std::unique_ptr<LockedSpline> Through(const py::object& points, bool closed) {
  array_conversion::Polygon polygon = array_conversion::Polygon_From(points);
  // The vector holds pointers, not coordinates, so polygon stays in scope until the spline has
  // been constructed from them.
  std::vector<float*> rows = polygon.Rows();
  auto spline =
      std::make_unique<LockedSpline>(polygon.dimension, polygon.count, rows.data(), closed);
  // Nothing else can reach the new spline before it is returned, so it is changed here without
  // going through Write.
  CubicBspline& through = spline->Unpublished();
  through.Interpolate(through);
  return spline;
}

// Parameters and the tolerance are float32, as the library takes them.
double Arc_Length(const LockedSpline& spline, std::optional<double> t0, std::optional<double> t1,
                  double tolerance) {
  // The default end is worked out inside the same Read as the length, so an edit from another
  // thread cannot come between the two.
  return spline.Read(Gil::kKeep, [&](const CubicBspline& s) {
    // An open spline of 10 points ends at 7. Without a curve this is 0, and the call below still
    // goes to the library, which does the refusing.
    const auto end = static_cast<float>(s.Segment_Count());
    // The library judges the rounded values: a tolerance of 1e-50 is positive as a double but
    // arrives as 0.
    return s.Arc_Length(t0 ? static_cast<float>(*t0) : 0.0f, t1 ? static_cast<float>(*t1) : end,
                        static_cast<float>(tolerance));
  });
}

// The nearest point to one point p: (t, point, distance); to an array of
// points of shape S + (d,): arrays of shapes S, S + (d,) and S. Both ask the
// spline's segment index, which the first query after an edit builds.
py::tuple Nearest(const LockedSpline& spline, const py::object& p) {
  // The edits bound to Spline change the points but not the dimension, so it can be read before
  // the lock is taken and used to size the buffers.
  const uint16_t d = spline.Dimension();
  const FloatArray queries = array_conversion::Parameters_From(p);
  // A bare number has ndim 0 and counts as one point, which fits a spline of dimension 1. On such
  // a spline an array of shape (5,) is one point of 5 coordinates and is refused; five queries
  // need shape (5, 1).
  const bool one = queries.ndim() <= 1;
  // This has to come before any pointer is used: the queries below are read d floats at a time.
  if (one ? queries.size() != d : queries.shape(queries.ndim() - 1) != d) {
    throw py::value_error("a point of this spline has " + std::to_string(d) +
                          " coordinates: expected shape (" + std::to_string(d) + ",) or (..., " +
                          std::to_string(d) + ")");
  }
  if (one) {
    FloatArray point = array_conversion::New_Array({d});
    float* out = point.mutable_data();
    const float* in = queries.data();
    float t = 0.0f;
    // Index is asked for inside Read, so it belongs to the polygon being read. Nearest returns the
    // distance and writes the point and t through its pointers.
    const float distance = spline.Read(
        Gil::kKeep, [&](const CubicBspline& s) { return spline.Index(s)->Nearest(in, out, &t); });
    return py::make_tuple(t, point, distance);
  }
  // The results take the query shape without its last axis: queries of shape (2, 5, d) give ts and
  // distances of shape (2, 5), count 10, and points of shape (2, 5, d) once d is pushed back on.
  std::vector<py::ssize_t> shape(queries.shape(), queries.shape() + queries.ndim() - 1);
  const py::ssize_t count = queries.size() / d;
  FloatArray ts = array_conversion::New_Array(shape);
  FloatArray distances = array_conversion::New_Array(shape);
  shape.push_back(d);
  FloatArray points = array_conversion::New_Array(shape);
  // Raw pointers are taken while the GIL is held; the loop may run without it and so must not
  // touch a Python object.
  const float* in = queries.data();
  float* t_out = ts.mutable_data();
  float* point_out = points.mutable_data();
  float* distance_out = distances.mutable_data();
  spline.Read(count >= kQueriesWithoutGil ? Gil::kRelease : Gil::kKeep, [&](const CubicBspline& s) {
    // An empty batch needs no index, so none is built for it.
    if (count == 0) return;
    // One index serves the whole batch, and the shared_ptr keeps it alive until the loop ends.
    const std::shared_ptr<const SegmentIndex> index = spline.Index(s);
    for (py::ssize_t k = 0; k < count; k++) {
      distance_out[k] = index->Nearest(in + k * d, point_out + k * d, t_out + k);
    }
  });
  return py::make_tuple(ts, points, distances);
}

// Both arrays are allocated before the lock is taken, and the library writes d floats to each. If
// it refuses, the exception leaves through Read and no tuple is made.
py::tuple Bounds(const LockedSpline& spline) {
  FloatArray low = array_conversion::New_Array({spline.Dimension()});
  FloatArray high = array_conversion::New_Array({spline.Dimension()});
  float* low_out = low.mutable_data();
  float* high_out = high.mutable_data();
  spline.Read(Gil::kKeep, [&](const CubicBspline& s) { s.Bounds(low_out, high_out); });
  return py::make_tuple(low, high);
}

// Returns the library's flat output as a three-axis array. The segment count is taken in the same
// Read that fills the values, so the final shape matches them even if another thread edits the
// spline right after.
FloatArray Bezier(const LockedSpline& spline) {
  const uint16_t d = spline.Dimension();
  std::vector<float> values;
  const int32_t segments = spline.Read(Gil::kKeep, [&](const CubicBspline& s) {
    // Four points of d floats per segment: 10 open points in the plane give 7 segments and 56
    // floats. The cast keeps the product out of int, which large polygons of high dimension would
    // overflow. Without a curve the size is 0, and Bezier_Segments throws before it writes.
    values.resize(4 * static_cast<std::size_t>(d) * s.Segment_Count());
    s.Bezier_Segments(values.data());
    return s.Segment_Count();
  });
  // First a plain list of rows, (28, 2) in that example, which the reshape turns into (7, 4, 2).
  // No reordering is needed, as Bezier_Segments writes by segment, then point, then coordinate.
  FloatArray flat =
      array_conversion::Array_Of(std::move(values), 4 * static_cast<std::size_t>(segments), d);
  return flat.reshape(
      {static_cast<py::ssize_t>(segments), py::ssize_t{4}, static_cast<py::ssize_t>(d)});
}

// The text is built under the read lock and becomes a Python str only after the lock is released.
std::string Svg_Path(const LockedSpline& spline) {
  return spline.Read(Gil::kKeep, [](const CubicBspline& s) { return s.Svg_Path(); });
}

}  // namespace

void Add_Geometry_Methods(SplineClass& spline) {
  spline.def_static("through", &Through, py::arg("points"), py::arg("closed") = false,
                    R"(Spline.through(points, closed=False): the spline whose curve passes
through the (n, d) points, point i at t = i.

Closed: the periodic cubic interpolant, n control points. Open: natural
ends (no bending at t = 0 and t = n - 1), n + 2 control points; the last
point is the curve's limit at the end of its domain, t = n - 1. Computed in
double, rounded once to float32.

Raises ValueError for a closed polygon of fewer than 3 points, an open one
of fewer than 2 or of more than 65533, and as Spline() does for the points.)");
  // None reaches Arc_Length as an empty optional, a conversion that pybind11/stl.h supplies.
  spline.def("arc_length", &Arc_Length, py::arg("t0") = py::none(), py::arg("t1") = py::none(),
             py::arg("tolerance") = 1e-6,
             R"(The length of the curve from t0 to t1 (default: the whole curve), a float.

0 <= t0 <= t1 <= the curve's end, n when closed (one turn) and n - 3 when
open; the end counts as a limit. To the relative tolerance given, by
adaptive Gauss-Legendre quadrature of the speed on each segment.

Raises ValueError without a curve, for parameters outside that range and
for a tolerance that is not positive and finite.)");
  spline.def("nearest", &Nearest, py::arg("p"),
             R"(The point of the curve nearest to p: (t, point, distance).

p of shape (d,) gives a float t, a (d,) float32 point and a float
distance; an array of points of shape S + (d,) gives arrays of shapes S,
S + (d,) and S. Global, not a search from a guess: t is the float32 nearest
to the parameter of the exact nearest point, the lowest on a tie, and the
point is the curve's at t (at the end of an open curve, its limit).
The spline keeps an index of its segments for these queries, built by the
first query after an edit (a few evaluations of the whole curve), so later
queries examine only the segments near p.

Raises ValueError without a curve or for a point that is not finite.)");
  spline.def("bounds", &Bounds,
             R"(The smallest axis-aligned box holding the curve: (low, high), (d,) each.

From each segment's derivative roots, not from the control points.
Raises ValueError without a curve.)");
  spline.def("bezier", &Bezier,
             R"(The cubic Bezier control points of every segment: (segments, 4, d) float32.

A closed spline of n points has n segments, an open one n - 3; the last
point of each segment is the first of the next. Raises ValueError without a
curve.)");
  spline.def("svg_path", &Svg_Path,
             R"(The curve as an SVG path: "M x,y", one "C" per segment, "Z" when closed.

Raises ValueError unless the dimension is 2, without a curve, and for
coordinates that are not finite.)");
}
