/*
 * Each call builds a temporary closed polygon from the caller's floats and queries it, so nothing
 * is kept between calls and library exceptions pass through uncaught.
 */
#include "curve_tools.h"

#include <bspline/cubic_bspline.h>

namespace {

CubicBspline Closed_Polygon(const float* xy, int count) {
  CubicBspline polygon(2, true);
  for (int i = 0; i < count; i++) polygon.Append_Control(xy + 2 * i);
  return polygon;
}

}  // namespace

int Refined_Count(const float* xy, int count, float tol) {
  CubicBspline refined(2, true);
  Closed_Polygon(xy, count).RefineTolerance(refined, tol);
  return refined.N();
}

void Read_Point(const float* xy, int count, int index, float* out) {
  Closed_Polygon(xy, count).C(static_cast<uint16_t>(index), out);
}
