// Arc length against polylines of the de Boor curve, extrapolated, on the
// test shapes (cusps and folds included); partial lengths, the tolerance,
// and the refused calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <bspline/cubic_bspline.h>
#include "geometry_reference.h"
#include "spline_test_support.h"

namespace {

using geometry::Polygon;

TEST(ArcLength, TheWholeCurveWithinTheTolerance) {
  for (const Polygon& shape : geometry::Shapes()) {
    SCOPED_TRACE(shape.what);
    const CubicBspline spline = Make_Spline(shape.points, shape.loop, shape.D());
    const geometry::Curve curve(shape);
    const double truth = geometry::Length(curve, 0, curve.End());
    for (float tolerance : {1e-6f, 1e-3f}) {
      // The tolerance is relative to the length: a curve 200 long may be off by 0.2 at 1e-3. A
      // shape of length 0 leaves no room at all and must give exactly 0.
      EXPECT_NEAR(spline.Arc_Length(tolerance), truth, tolerance * truth) << tolerance;
    }
    // Compared exactly, so the call without arguments has to use a tolerance of 1e-6 and not
    // merely come close to it.
    EXPECT_EQ(spline.Arc_Length(), spline.Arc_Length(1e-6f));
  }
}

TEST(ArcLength, PartsOfTheCurveAddUp) {
  for (const Polygon& shape : geometry::Shapes()) {
    SCOPED_TRACE(shape.what);
    const CubicBspline spline = Make_Spline(shape.points, shape.loop, shape.D());
    const geometry::Curve curve(shape);
    const auto end = static_cast<float>(curve.End());
    const float cut = 0.37f * end;
    for (auto [t0, t1] : {std::pair{0.0f, cut}, std::pair{cut, end}, std::pair{0.25f, 0.75f}}) {
      // Only the fixed part from 0.25 to 0.75 can reach past a short curve, where the call would
      // be refused; the parts made from cut stay within the end.
      if (t1 > end) continue;
      const double truth = geometry::Length(curve, t0, t1);
      // The added 1e-9 keeps the bound above zero for a part whose true length is 0 or tiny.
      EXPECT_NEAR(spline.Arc_Length(t0, t1), truth, 1e-6 * truth + 1e-9) << t0 << " " << t1;
    }
    // The two parts together may err by 1e-6 of the whole and the whole by as much again, hence
    // 2e-6.
    EXPECT_NEAR(spline.Arc_Length(0, cut) + spline.Arc_Length(cut, end), spline.Arc_Length(),
                2e-6 * spline.Arc_Length());
    EXPECT_EQ(spline.Arc_Length(cut, cut), 0.0);
  }
}

TEST(ArcLength, AStraightLineAndAPointAreExact) {
  // Evenly spaced points on a line: the curve runs along it at constant speed 5.
  const CubicBspline line = Make_Spline({{0, 0}, {3, 4}, {6, 8}, {9, 12}, {12, 16}}, false);
  // Five open points give 5 - 3 = 2 segments, so the parameter runs from 0 to 2 and the length is
  // 2 * 5 = 10.
  EXPECT_NEAR(line.Arc_Length(), 10.0, 1e-12);
  // The range spans 0.75 of parameter at speed 5, which is 3.75.
  EXPECT_NEAR(line.Arc_Length(0.5f, 1.25f), 3.75, 1e-12);
  const CubicBspline point = Make_Spline({{7, 7}, {7, 7}, {7, 7}}, true);
  EXPECT_EQ(point.Arc_Length(), 0.0);
  CubicBspline zero_d(0, true);  // points without coordinates
  zero_d.Append_Control(nullptr);
  EXPECT_EQ(zero_d.Arc_Length(), 0.0);
}

TEST(ArcLength, RefusesBadParametersAndTolerancesAndSplinesWithoutACurve) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const CubicBspline open = Make_Spline({{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 4}}, false);  // end 2
  const CubicBspline closed = Make_Spline({{0, 0}, {1, 0}, {2, 1}}, true);                 // end 3
  // Each refused case breaks one rule while its other arguments stay acceptable, so the message
  // shows which check fired. A start equal to the end and a start of -0.0 count as valid.
  struct Case {
    const CubicBspline* spline;
    float t0, t1, tolerance;
    const char* error;  // null when accepted
  };
  // An open curve needs four points; with three the range ends at 3 - 3 = 0, and even the empty
  // range from 0 to 0 is refused.
  const CubicBspline three_open = Make_Spline({{0, 0}, {1, 0}, {2, 1}}, false);
  const CubicBspline empty_closed(2, true);
  // clang-format off
  const Case cases[] = {
      {&open, 0, 2, 1e-6f, nullptr},
      {&open, 2, 2, 1e-6f, nullptr},
      {&closed, 0, 3, 1e-6f, nullptr},
      {&closed, -0.0f, 3, 1e-6f, nullptr},
      {&open, 0, 2.0001f, 1e-6f, "Parameter value out of range"},
      {&closed, 0, 3.0001f, 1e-6f, "Parameter value out of range"},
      {&open, -0.5f, 1, 1e-6f, "Parameter value out of range"},
      {&open, 1.5f, 1, 1e-6f, "Parameter value out of range"},
      {&open, nan, 1, 1e-6f, "Parameter value out of range"},
      {&open, 0, nan, 1e-6f, "Parameter value out of range"},
      {&open, 0, infinity, 1e-6f, "Parameter value out of range"},
      {&open, 0, 1, 0, "Bad tolerance"},
      {&open, 0, 1, -1e-6f, "Bad tolerance"},
      {&open, 0, 1, nan, "Bad tolerance"},
      {&open, 0, 1, infinity, "Bad tolerance"},
      {&three_open, 0, 0, 1e-6f, "No curve"},
      {&empty_closed, 0, 0, 1e-6f, "No curve"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t0) + " " + std::to_string(c.t1) + " " +
                 std::to_string(c.tolerance));
    const std::string thrown =
        Message_Thrown_By([&] { c.spline->Arc_Length(c.t0, c.t1, c.tolerance); });
    EXPECT_EQ(thrown,
              c.error ? std::string("CubicBspline::Arc_Length - ") + c.error : "(nothing thrown)");
  }
  EXPECT_EQ(Message_Thrown_By([&] { three_open.Arc_Length(); }),
            "CubicBspline::Arc_Length - No curve");
}

TEST(ArcLength, NonFiniteCoordinatesGiveANonFiniteLength) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // On a closed polygon of four points every segment blends all four, so the one NaN reaches the
  // whole curve. The call must return NaN rather than throw.
  const CubicBspline spline = Make_Spline({{0, 0}, {nan, 1}, {2, 1}, {3, 0}}, true);
  EXPECT_TRUE(std::isnan(spline.Arc_Length()));
}

}  // namespace
