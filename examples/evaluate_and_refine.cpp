// Evaluates and refines a closed cubic B-spline with the installed library
// alone: <bspline/cubic_bspline.h> and the bspline::spline target (or
// `pkg-config --cflags --libs bspline`).
//
// It prints the curve points of a closed 12 x 6 rectangle polygon at a few
// parameters, the derivative at 0, the polygon after one Refine step, the
// curve again after RefineTolerance (at the same places, whose parameters
// are scaled by the growth of the polygon), and the error that evaluating
// outside the domain of an open spline raises.
#include <cstdio>

#include <bspline/cubic_bspline.h>

namespace {

const float kParameters[] = {0.0f, 0.5f, 1.0f, 2.0f, 3.25f};

void Print_Polygon(const char* title, const CubicBspline& spline) {
  std::printf("%s, %d points:", title, spline.N());
  for (uint16_t i = 0; i < spline.N(); i++) {
    float p[2];
    spline.C(i, p);
    std::printf(" (%.9g, %.9g)", p[0], p[1]);
  }
  std::printf("\n");
}

// Prints the curve at each of kParameters, scaled by `scale`.
void Print_Curve(const char* title, const CubicBspline& spline, float scale) {
  for (float t : kParameters) {
    float p[2];
    spline.EvaluatePoint(t * scale, p);
    std::printf("%s at t = %.9g: (%.9g, %.9g)\n", title, t * scale, p[0], p[1]);
  }
}

}  // namespace

int main() {
  const float rectangle[4][2] = {{0, 0}, {12, 0}, {12, 6}, {0, 6}};
  CubicBspline spline(2, true);  // two coordinates per point, closed
  for (const float* point : rectangle) spline.Append_Control(point);
  Print_Polygon("closed polygon", spline);
  Print_Curve("point", spline, 1.0f);

  float velocity[2];
  spline.EvaluateDerivative(0.0f, velocity);
  std::printf("derivative at t = 0: (%.9g, %.9g)\n", velocity[0], velocity[1]);

  // One subdivision step: twice the points, the same curve at twice the parameter.
  CubicBspline refined(2, true);
  spline.Refine(refined);
  Print_Polygon("after Refine", refined);

  // Subdivides until every point lies within 0.5 of the line through its
  // neighbours, as the editor does before it draws.
  CubicBspline flat(2, true);
  spline.RefineTolerance(flat, 0.5f);
  std::printf("after RefineTolerance(0.5), %d points, flat within 0.5: %s\n", flat.N(),
              flat.Within_Tolerance(0.5f) ? "yes" : "no");
  Print_Curve("refined point", flat, static_cast<float>(flat.N()) / spline.N());

  // Errors are thrown as GenericException pointers; the catcher deletes them.
  CubicBspline open(2, false);
  for (const float* point : rectangle) open.Append_Control(point);
  try {
    float p[2];
    open.EvaluatePoint(1.0f, p);  // an open polygon of 4 points has 0 <= t < 1
    std::printf("open polygon at t = 1: no error\n");
    return 1;
  } catch (GenericException* error) {
    std::printf("open polygon at t = 1: %s\n", error->message);
    delete error;
  }
  return 0;
}
