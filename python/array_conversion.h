// Between Python's numbers and arrays and the library's float buffers.
//
// Everything that comes in is checked and copied to float32 here, with the
// GIL held, before any lock of a spline is taken: numbers, shapes and
// dimensions. Something that is not numbers raises TypeError; a wrong shape
// or a wrong number of coordinates raises ValueError.
#ifndef PYTHON_ARRAY_CONVERSION_H
#define PYTHON_ARRAY_CONVERSION_H

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace array_conversion {

using FloatArray = pybind11::array_t<float, pybind11::array::c_style | pybind11::array::forcecast>;

// A control polygon given from Python: `count` points of `dimension`
// coordinates, one after another in `coordinates`.
struct Polygon {
  uint16_t count;
  uint16_t dimension;
  std::vector<float> coordinates;

  // One pointer to each point, as CubicBspline's constructor takes rows.
  std::vector<float*> Rows();
};

// An (n, d) array-like, or a 1-D one of n points of dimension 1; at most
// 65535 points, each of at least one coordinate.
Polygon Polygon_From(pybind11::handle points);

// One point of `dimension` coordinates: a sequence or array of that length
// (or a number, for dimension 1).
std::vector<float> Point_From(pybind11::handle point, uint16_t dimension);

// A parameter or an array of parameters of any shape, as float32.
FloatArray Parameters_From(pybind11::handle parameters);

// A Python int or float (not a bool or any other type) as the parameter it
// gives, rounded to float32; false for anything else.
bool Plain_Number(pybind11::handle value, float* number);

// A new float32 array of `shape`, the dimension last.
FloatArray New_Array(std::vector<pybind11::ssize_t> shape);

// `count` rows of `dimension` floats, taken over by a new (count, dimension)
// array without a copy.
FloatArray Array_Of(std::vector<float>&& values, std::size_t count, uint16_t dimension);

}  // namespace array_conversion

#endif
