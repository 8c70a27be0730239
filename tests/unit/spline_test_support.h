// Small helpers shared by the model's unit tests.
#ifndef TESTS_UNIT_SPLINE_TEST_SUPPORT_H
#define TESTS_UNIT_SPLINE_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>

using Point = std::vector<float>;
using Points = std::vector<Point>;

// A spline built point by point through Append_Control.
inline CubicBspline Make_Spline(const Points& points, bool loop, uint16_t d = 2) {
  CubicBspline spline(d, loop);
  for (const Point& p : points) spline.Append_Control(p.data());
  return spline;
}

// The same, built in one go from rows: far cheaper than appends for big polygons.
inline CubicBspline Spline_From_Parts(const Points& points, bool loop, uint16_t d = 2) {
  std::vector<float*> rows;
  for (const Point& p : points) rows.push_back(const_cast<float*>(p.data()));
  return CubicBspline(d, static_cast<uint16_t>(points.size()), rows.data(), loop);
}

// Every control point, read back through C.
inline Points Points_Of(const CubicBspline& spline) {
  Points points(spline.N(), Point(spline.D()));
  for (uint16_t i = 0; i < spline.N(); i++) spline.C(i, points[i].data());
  return points;
}

// The message of the GenericException that `action` throws (the object is
// deleted), or "(nothing thrown)".
inline std::string Message_Thrown_By(const std::function<void()>& action) {
  try {
    action();
  } catch (GenericException* error) {
    std::string message = error->message;
    delete error;
    return message;
  }
  return "(nothing thrown)";
}

#endif
