// bspline.Spline's control polygon: construction, the points, indexing and
// editing, on CubicBspline's storage operations.
#include <pybind11/pybind11.h>
#include <bspline/cubic_bspline.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "array_conversion.h"
#include "spline_methods.h"

namespace py = pybind11;
using array_conversion::FloatArray;

namespace {

// Index i of a Python sequence of the spline's points: negative counts from
// the end. One outside the points becomes N(), which the library refuses
// with its own message.
uint16_t Point_Index(const CubicBspline& spline, py::ssize_t i) {
  // Widened to a signed type so that a negative index can be added to it. The count holds only
  // while the spline is locked, so callers run this inside their Read or Write.
  const py::ssize_t count = spline.N();
  // With 4 points, -1 becomes 3, while -5 becomes -1 and is still outside.
  if (i < 0) i += count;
  // N() is the smallest index that C, Set_Control and Delete_Control all refuse. Testing before
  // the cast matters: 65536 cut to 16 bits would become 0, a valid point.
  if (i < 0 || i >= count) return spline.N();
  return static_cast<uint16_t>(i);
}

std::unique_ptr<LockedSpline> New_Spline(const py::object& points, bool closed) {
  array_conversion::Polygon polygon = array_conversion::Polygon_From(points);
  std::vector<float*> rows = polygon.Rows();
  return std::make_unique<LockedSpline>(polygon.dimension, polygon.count, rows.data(), closed);
}

// Copies the whole polygon within one Read, so the array cannot mix points from before and after
// an edit.
FloatArray Points(const LockedSpline& spline) {
  const uint16_t d = spline.Dimension();
  std::vector<float> values;
  const uint16_t count = spline.Read(Gil::kKeep, [&](const CubicBspline& s) {
    // Widened first, because 65535 * 65535 does not fit in int. An empty spline gives no values
    // and an array of shape (0, d).
    values.resize(std::size_t{s.N()} * d);
    for (uint16_t i = 0; i < s.N(); i++) s.C(i, values.data() + std::size_t{i} * d);
    return s.N();
  });
  return array_conversion::Array_Of(std::move(values), count, d);
}

FloatArray Point(const LockedSpline& spline, py::ssize_t i) {
  FloatArray point = array_conversion::New_Array({spline.Dimension()});
  float* out = point.mutable_data();
  // The index is resolved under the same lock as the copy, so a negative one counts from the end
  // of the polygon that is actually read.
  spline.Read(Gil::kKeep, [&](const CubicBspline& s) { s.C(Point_Index(s, i), out); });
  return point;
}

// The point is converted before Write is entered: conversion can raise, and then the spline has
// not been touched and no lock is held.
void Set_Point(LockedSpline& spline, py::ssize_t i, const py::object& point) {
  const std::vector<float> p = array_conversion::Point_From(point, spline.Dimension());
  // Set_Control checks the index before it stores a coordinate, so a refused index changes nothing
  // either.
  spline.Write([&](CubicBspline& s) { s.Set_Control(p.data(), Point_Index(s, i)); });
}

// Converts first, as Set_Point does. Append_Control reallocates the pointer array to exactly n + 1
// entries on every call, so n appends copy on the order of n squared pointers; passing all points
// to the constructor avoids that.
void Append(LockedSpline& spline, const py::object& point) {
  const std::vector<float> p = array_conversion::Point_From(point, spline.Dimension());
  spline.Write([&](CubicBspline& s) { s.Append_Control(p.data()); });
}

// Deleting may leave an open spline with fewer than 4 points. That is a valid polygon without a
// curve, and evaluating it then raises.
void Delete_Point(LockedSpline& spline, py::ssize_t i) {
  spline.Write([&](CubicBspline& s) { s.Delete_Control(Point_Index(s, i)); });
}

std::size_t Count(const LockedSpline& spline) {
  return spline.Read(Gil::kKeep, [](const CubicBspline& s) { return std::size_t{s.N()}; });
}

// The count is read once, so the number and the singular or plural agree even if another thread
// edits meanwhile.
std::string Representation(const LockedSpline& spline) {
  const std::size_t count = Count(spline);
  return "<bspline.Spline: " + std::to_string(count) + (count == 1 ? " point" : " points") +
         " of dimension " + std::to_string(spline.Dimension()) +
         (spline.Closed() ? ", closed>" : ", open>");
}

}  // namespace

void Add_Polygon_Methods(SplineClass& spline) {
  spline.def(py::init(&New_Spline), py::arg("points"), py::arg("closed") = false,
             R"(Spline(points, closed=False)

A uniform cubic B-spline with the control points `points`: an (n, d)
array-like of n points of d coordinates, or a 1-D one of n numbers (points
of dimension 1). The points are copied, as float32. `closed=True` makes a
closed curve, which runs on from the last point back to the first.

An empty spline of dimension d comes from an array of shape (0, d), such as
numpy.empty((0, 2)). At most 65535 points (MAX_POINTS).

Raises TypeError when the points are not numbers, ValueError for a shape
that is not (n, d) or (n,), and for more than 65535 points.)");
  // Because each access makes a new array, s.points[0] = p changes only that copy; s[0] = p is
  // what moves a control point.
  spline.def_property_readonly("points", &Points,
                               "The control points: a new (n, d) float32 array, a copy.");
  spline.def_property_readonly("dimension", &LockedSpline::Dimension,
                               "d, the number of coordinates of each point.");
  spline.def_property_readonly("closed", &LockedSpline::Closed,
                               "True for a closed curve, False for an open one.");
  // This also sets truth value: Python treats an empty spline as false.
  spline.def("__len__", &Count, "The number of control points.");
  // No __iter__ is defined, so a for loop over a spline calls this with 0, 1, 2 and so on until
  // the IndexError ends it. Slices are not accepted, as the index is a plain integer.
  spline.def("__getitem__", &Point, py::arg("i"),
             R"(s[i]: control point i, a (d,) float32 array (a copy).

Negative indices count from the end, as in a list. Raises IndexError
outside the points.)");
  spline.def("__setitem__", &Set_Point, py::arg("i"), py::arg("point"),
             R"(s[i] = point: moves control point i to `point` (d numbers).

Raises IndexError outside the points, ValueError for a point of another
dimension, TypeError when it is not numbers; the spline is then unchanged.)");
  spline.def("__delitem__", &Delete_Point, py::arg("i"),
             R"(del s[i]: removes control point i; the later ones move down by one.

Raises IndexError outside the points.)");
  spline.def("append", &Append, py::arg("point"),
             R"(Adds a copy of `point` (d numbers) after the last control point.

Raises ValueError for a point of another dimension or when the spline holds
65535 points already, TypeError when it is not numbers.)");
  spline.def("__repr__", &Representation);
}
