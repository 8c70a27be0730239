// Exits 0 when curve_tools gives what the spline library gives directly and
// an error raised inside curve_tools reaches this program's handler.
#include <cstdio>
#include <cstring>

#include <bspline/cubic_bspline.h>
#include "curve_tools.h"

int main() {
  const float square[] = {0, 0, 100, 0, 100, 100, 0, 100};
  CubicBspline polygon(2, true);
  for (int i = 0; i < 4; i++) polygon.Append_Control(square + 2 * i);
  CubicBspline refined(2, true);
  polygon.RefineTolerance(refined, 0.5f);
  const int count = Refined_Count(square, 4, 0.5f);
  std::printf("refined through curve_tools: %d points, directly: %d\n", count, refined.N());
  if (count != refined.N()) return 1;

  try {
    float point[2];
    Read_Point(square, 4, 4, point);
  } catch (GenericException* error) {
    std::printf("caught from curve_tools: %s\n", error->message);
    const bool expected = std::strcmp(error->message, "CubicBspline::C - Index out of range") == 0;
    delete error;
    return expected ? 0 : 1;
  }
  std::printf("no error from curve_tools\n");
  return 1;
}
