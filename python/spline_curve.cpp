// bspline.Spline's curve: evaluation and derivative at parameters,
// refinement, and the polyline the editor draws.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <bspline/cubic_bspline.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "array_conversion.h"
#include "spline_methods.h"

namespace py = pybind11;
using array_conversion::FloatArray;

namespace {

// From this many parameters on, an evaluation lets other Python threads run.
constexpr py::ssize_t kParametersWithoutGil = 10000;

using Evaluation = void (CubicBspline::*)(float t, float* out) const;

// The curve (or its derivative) at t: a number gives a (d,) array, an array
// of parameters of shape S an array of shape S + (d,), in one loop.
template <Evaluation kEvaluate>
FloatArray Evaluate(const LockedSpline& spline, const py::object& t) {
  const uint16_t d = spline.Dimension();
  float number = 0.0f;
  if (array_conversion::Plain_Number(t, &number)) {
    FloatArray point = array_conversion::New_Array({d});
    float* out = point.mutable_data();
    spline.Read(Gil::kKeep, [&](const CubicBspline& s) { (s.*kEvaluate)(number, out); });
    return point;
  }
  const FloatArray parameters = array_conversion::Parameters_From(t);
  std::vector<py::ssize_t> shape(parameters.shape(), parameters.shape() + parameters.ndim());
  shape.push_back(d);
  FloatArray points = array_conversion::New_Array(shape);
  const float* in = parameters.data();
  float* out = points.mutable_data();
  const py::ssize_t count = parameters.size();
  spline.Read(count >= kParametersWithoutGil ? Gil::kRelease : Gil::kKeep,
              [&](const CubicBspline& s) {
                for (py::ssize_t k = 0; k < count; k++) (s.*kEvaluate)(in[k], out + k * d);
              });
  return points;
}

// One subdivision step, or with a tolerance RefineTolerance's steps, into a
// new spline.
std::unique_ptr<LockedSpline> Refined(const LockedSpline& spline, std::optional<float> tolerance) {
  auto refined = std::make_unique<LockedSpline>(spline.Dimension(), spline.Closed());
  CubicBspline& target = refined->Unpublished();
  spline.Read(Gil::kRelease, [&](const CubicBspline& s) {
    if (tolerance) {
      s.RefineTolerance(target, *tolerance);
    } else {
      s.Refine(target);
    }
  });
  return refined;
}

// The parameter that segment i - 1 of a refined spline of `count` points is
// drawn to: just short of i, and on an open spline no further than the
// largest float below the end of its domain, count - 3 (where i - 0.001
// rounds back up to i, from 2^15 on).
float Segment_End(int32_t i, int32_t count, bool closed) {
  const float t = static_cast<float>(i) - 0.001f;
  const float open_end = static_cast<float>(count - 3);
  if (!closed && t >= open_end) return std::nextafter(open_end, 0.0f);
  return t;
}

// The curve points that the editor joins by lines, one after another:
// RefineTolerance's spline at t = 0 and at each following integer less 0.001.
// Empty where there is no curve (an open spline of fewer than 4 points, a
// closed one of none).
std::vector<float> Polyline_Points(const CubicBspline& spline, float tolerance) {
  CubicBspline refined(spline.D(), spline.Loop());
  spline.RefineTolerance(refined, tolerance);
  const int32_t count = refined.N();
  const bool closed = refined.Loop();
  const int32_t segments = closed ? count : count - 3;
  if (segments < 1) return {};
  const std::size_t d = spline.D();
  std::vector<float> points((static_cast<std::size_t>(segments) + 1) * d);
  refined.EvaluatePoint(0.0f, points.data());
  for (int32_t i = 1; i <= segments; i++) {
    refined.EvaluatePoint(Segment_End(i, count, closed), points.data() + i * d);
  }
  return points;
}

FloatArray Polyline(const LockedSpline& spline, float tolerance) {
  std::vector<float> points = spline.Read(
      Gil::kRelease, [&](const CubicBspline& s) { return Polyline_Points(s, tolerance); });
  const std::size_t count = points.size() / spline.Dimension();
  return array_conversion::Array_Of(std::move(points), count, spline.Dimension());
}

const char kParameterNote[] = R"(

Parameters are float32, as the library takes them: a float64 t is rounded
to the nearest float32 first. On an open spline of n points the domain is
0 <= t < n - 3, and a float64 t just below n - 3 (within half a float32 step
of it) rounds up to n - 3 itself and raises ValueError; the last parameter
inside is numpy.nextafter(numpy.float32(n - 3), numpy.float32(0)). A closed
spline takes every t >= 0 and repeats with period n.

Raises ValueError for a parameter outside the domain (negative, NaN or
infinite included), and for an array that holds one; TypeError when t is
not numbers.)";

}  // namespace

void Add_Curve_Methods(SplineClass& spline) {
  spline.def("evaluate", &Evaluate<&CubicBspline::EvaluatePoint>, py::arg("t"),
             (std::string(R"(The point of the curve at parameter t.

A number t gives a (d,) float32 array; an array of parameters of shape S
gives an array of shape S + (d,), computed in one loop in C++ (without
holding the GIL from 10000 parameters on). Segment i of the curve,
i <= t < i + 1, is shaped by the control points i to i + 3.)") +
              kParameterNote)
                 .c_str());
  spline.def("derivative", &Evaluate<&CubicBspline::EvaluateDerivative>, py::arg("t"),
             (std::string(R"(The first derivative of the curve with respect to t, at t.

The same shapes and domain as evaluate().)") +
              kParameterNote)
                 .c_str());
  spline.def("refined", &Refined, py::arg("tolerance") = py::none(),
             R"(A new Spline of the same curve with a finer control polygon.

Without a tolerance, one subdivision step: a closed spline of n points gives
2n points, an open one 2n - 3, and the new spline at 2t is this curve at t.
With a tolerance, the steps the editor takes before it draws: at least one,
then until the polygon is flat within the tolerance and the polyline through
its curve points at the integer parameters lies within the tolerance of the
curve. That stops before the count would pass 65535 points; the guarantee
then does not hold. A negative tolerance acts as its size; a NaN tolerance
counts as met, so it takes one step.

Raises ValueError when one step would give more than 65535 points.)");
  spline.def("polyline", &Polyline, py::arg("tolerance") = 0.5f,
             R"(The polyline the editor draws for this curve: an (m, d) float32 array.

The points of refined(tolerance) at t = 0 and at each following integer
less 0.001: the polyline through them lies within the tolerance of the
curve, and the curve within the tolerance of it, as long as the refinement
stays within 65535 points (see refined). A closed curve's last point comes
back to about its first. Empty, of shape (0, d), for an open spline of
fewer than 4 points or a closed one of none: they have no curve.)");
}
