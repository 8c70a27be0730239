// The shortest complete use of the library: a closed curve through four
// control points, one point of it, and the polygon refined until it is
// flat within half a unit, as the editor does before it draws.
#include <cstdio>

#include <bspline/cubic_bspline.h>

int main() {
  const float square[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  CubicBspline curve(2, true);  // two coordinates per point, closed
  for (const float* point : square) curve.Append_Control(point);

  float p[2];
  curve.EvaluatePoint(0.5f, p);  // segment 0, halfway
  std::printf("point at t = 0.5: (%g, %g)\n", p[0], p[1]);

  CubicBspline refined(2, true);
  curve.RefineTolerance(refined, 0.5f);
  std::printf("refined to 0.5: %d control points\n", refined.N());

  try {
    curve.C(4, p);  // there are only points 0 to 3
  } catch (GenericException* error) {
    // Errors are thrown as pointers, and the catcher deletes them.
    std::printf("error: %s\n", error->message);
    delete error;
  }
  return 0;
}
