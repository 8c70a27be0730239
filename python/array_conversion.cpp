/*
 * Turns Python objects into float32 buffers for the spline library, and results back into numpy
 * arrays. Input passes through Numbers_From, which lets numpy build an array and refuses other
 * element kinds, then Float32, and only then are shapes checked against what the caller needs.
 * Polygon_From and Point_From copy the floats into vectors of their own, while Array_Of hands a
 * vector's storage to numpy.
 */
#include "array_conversion.h"

#include <bspline/cubic_bspline.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace py = pybind11;

namespace array_conversion {

namespace {

// numpy.asarray(value), refused unless it holds integers or floats. A
// ragged nesting of lists is refused by numpy itself, with ValueError.
py::array Numbers_From(py::handle value, const char* what) {
  py::array array = py::module_::import("numpy").attr("asarray")(value);
  const char kind = array.dtype().kind();
  // Booleans, complex numbers, strings and objects stop here, before forcecast could convert them;
  // an empty list passes, since numpy makes it a float array.
  if (kind != 'i' && kind != 'u' && kind != 'f') {
    throw py::type_error(std::string(what) + " must be numbers, not an array of " +
                         py::str(array.dtype()).cast<std::string>());
  }
  return array;
}

// float(value) rounded to the nearest float32; beyond its range the infinity
// of that sign (a NaN stays NaN).
// The array as float32 in C order, copied only where it is not already.
FloatArray Float32(const py::array& array) {
  FloatArray converted = FloatArray::ensure(array);
  // ensure clears Python's error and returns an empty handle on failure, so the error has to be
  // raised anew.
  if (!converted) throw py::type_error("could not convert to float32");
  return converted;
}

// The range is tested first because casting a double beyond float's range is undefined in C++:
// 1e39 gives infinity, while a NaN fails the comparison and reaches the cast.
float To_Float(double value) {
  if (std::fabs(value) > std::numeric_limits<float>::max()) {
    return value > 0 ? std::numeric_limits<float>::infinity()
                     : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

std::string Shape_Text(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t axis = 0; axis < array.ndim(); axis++) {
    if (axis > 0) text += ", ";
    text += std::to_string(array.shape(axis));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

}  // namespace

// The pointers lead into coordinates, so they hold only while this polygon lives and that vector
// is not resized. With dimension 2, row 3 starts at float 6.
std::vector<float*> Polygon::Rows() {
  std::vector<float*> rows(count);
  for (uint16_t i = 0; i < count; i++) rows[i] = coordinates.data() + std::size_t{i} * dimension;
  return rows;
}

Polygon Polygon_From(py::handle points) {
  const FloatArray array = Float32(Numbers_From(points, "points"));
  if (array.ndim() != 1 && array.ndim() != 2) {
    throw py::value_error(
        "points must be an (n, d) array of n points of d coordinates, or a "
        "1-D array of n numbers, not of shape " +
        Shape_Text(array));
  }
  const py::ssize_t count = array.shape(0);
  const py::ssize_t dimension = array.ndim() == 2 ? array.shape(1) : 1;
  // Both limits are checked before the casts to uint16_t below, which would otherwise wrap
  // silently. No points at all is accepted: shape (0,) gives count 0 and dimension 1.
  if (count > CubicBspline::kMaxControls) {
    throw py::value_error(std::to_string(count) + " points: a spline holds at most " +
                          std::to_string(CubicBspline::kMaxControls));
  }
  if (dimension < 1 || dimension > std::numeric_limits<uint16_t>::max()) {
    throw py::value_error("points of " + std::to_string(dimension) +
                          " coordinates: a point has 1 to 65535");
  }
  const float* data = array.data();
  return Polygon{static_cast<uint16_t>(count), static_cast<uint16_t>(dimension),
                 std::vector<float>(data, data + array.size())};
}

std::vector<float> Point_From(py::handle point, uint16_t dimension) {
  const FloatArray array = Float32(Numbers_From(point, "a point"));
  const bool number_for_dimension_1 = array.ndim() == 0 && dimension == 1;
  if (!number_for_dimension_1 && (array.ndim() != 1 || array.shape(0) != dimension)) {
    throw py::value_error("a point of this spline has " + std::to_string(dimension) +
                          " coordinates: expected shape (" + std::to_string(dimension) +
                          ",), got " + Shape_Text(array));
  }
  const float* data = array.data();
  return std::vector<float>(data, data + dimension);
}

FloatArray Parameters_From(py::handle parameters) {
  return Float32(Numbers_From(parameters, "parameters"));
}

bool Plain_Number(py::handle value, float* number) {
  // Python's bool is a subclass of int, so PyLong_Check alone would let it through.
  if (PyBool_Check(value.ptr())) return false;
  if (!PyFloat_Check(value.ptr()) && !PyLong_Check(value.ptr())) return false;
  const double as_double = PyFloat_AsDouble(value.ptr());
  // -1.0 is also a valid value, so only a pending Python error marks a failure.
  if (as_double == -1.0 && PyErr_Occurred()) throw py::error_already_set();  // an int past float
  *number = To_Float(as_double);
  return true;
}

FloatArray New_Array(std::vector<py::ssize_t> shape) { return FloatArray(std::move(shape)); }

// The caller must pass count * dimension values; the sizes are not compared here.
FloatArray Array_Of(std::vector<float>&& values, std::size_t count, uint16_t dimension) {
  auto owned = std::make_unique<std::vector<float>>(std::move(values));
  // The unique_ptr keeps ownership until the capsule exists, so a throw while making it leaks
  // nothing.
  const py::capsule release(owned.get(),
                            [](void* vector) { delete static_cast<std::vector<float>*>(vector); });
  float* data = owned.release()->data();  // the capsule deletes it with the array
  return FloatArray({static_cast<py::ssize_t>(count), static_cast<py::ssize_t>(dimension)}, data,
                    release);
}

}  // namespace array_conversion
