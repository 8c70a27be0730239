// The scene the widget draws, built without a display: its layers against
// the curve computed here from the basis functions, the control points
// where they stand, and the toggles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <bspline/cubic_bspline.h>
#include "scene.h"
#include "spline_test_support.h"

namespace {

const Points kStart = {{200, 150}, {200, 450}, {600, 150}, {600, 450}};

// The closed uniform cubic B-spline of `points` at parameter t, from its
// four basis functions.
Point Closed_Curve_At(const Points& points, double t) {
  const int n = static_cast<int>(points.size());
  const int i = static_cast<int>(std::floor(t));
  const double u = t - i;
  const double basis[4] = {(1 - u) * (1 - u) * (1 - u) / 6, (3 * u * u * u - 6 * u * u + 4) / 6,
                           (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6, u * u * u / 6};
  Point at(2, 0.0f);
  for (int k = 0; k < 4; k++)
    for (int c = 0; c < 2; c++) at[c] += static_cast<float>(basis[k] * points[(i + k) % n][c]);
  return at;
}

Scene Built(const CubicBspline& spline, bool polygon, bool numbers, int x = 0, int y = 0) {
  Scene scene;
  scene.x = x;
  scene.y = y;
  CubicBspline refined(2, true);
  if (spline.N() >= 4) spline.RefineTolerance(refined, scene.style.flatness);
  Build_Scene(&spline, refined, polygon, numbers, &scene);
  return scene;
}

TEST(Scene, TheStartSceneHoldsTheCurveThePointsAndTheirNumbers) {
  const Scene scene = Built(Spline_From_Parts(kStart, true), true, true, 10, 20);
  // Refined five times to 128 points: 128 segments, 129 points.
  ASSERT_EQ(scene.curve.size(), 129u);
  for (size_t k = 0; k < scene.curve.size(); k++) {
    // Refined point k stands at parameter k / 32 of the four start points.
    const double t = k == 0 ? 0.0 : (k - 0.001) / 32.0;
    const Point truth = Closed_Curve_At(kStart, t);
    EXPECT_NEAR(scene.curve[k].x, 10 + truth[0], 1.0) << "point " << k;
    EXPECT_NEAR(scene.curve[k].y, 20 + truth[1], 1.0) << "point " << k;
  }
  ASSERT_EQ(scene.circles.size(), 4u);
  ASSERT_EQ(scene.numbers.size(), 4u);
  ASSERT_EQ(scene.polygon.size(), 4u);  // three edges, none back to the first
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(scene.circles[i].x, 10 + static_cast<int>(kStart[i][0]));
    EXPECT_EQ(scene.circles[i].y, 20 + static_cast<int>(kStart[i][1]));
    EXPECT_EQ(scene.numbers[i].x, scene.circles[i].x - 4) << "left end 4 pixels left";
    EXPECT_EQ(scene.numbers[i].y, scene.circles[i].y - 4) << "baseline 4 pixels above";
    EXPECT_EQ(scene.polygon[i].x, scene.circles[i].x);
    EXPECT_EQ(scene.polygon[i].y, scene.circles[i].y);
  }
}

TEST(Scene, TogglesEmptyTheirLayersAndLeaveTheCircles) {
  const CubicBspline spline = Spline_From_Parts(kStart, true);
  const struct { bool polygon, numbers; } cases[] = {{false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    const Scene scene = Built(spline, c.polygon, c.numbers);
    SCOPED_TRACE(std::string("polygon ") + (c.polygon ? "shown" : "hidden") + ", numbers " +
                 (c.numbers ? "shown" : "hidden"));
    EXPECT_EQ(scene.polygon.size(), c.polygon ? 4u : 0u);
    EXPECT_EQ(scene.numbers.size(), c.numbers ? 4u : 0u);
    EXPECT_EQ(scene.circles.size(), 4u);
    EXPECT_EQ(scene.curve.size(), 129u);
  }
}

TEST(Scene, FewerThanFourPointsAndNoSplineMakeNoCurve) {
  const Scene three = Built(Spline_From_Parts({{10, 10}, {50, 10}, {50, 50}}, true), true, true);
  EXPECT_TRUE(three.curve.empty());
  EXPECT_EQ(three.circles.size(), 3u);
  EXPECT_EQ(three.polygon.size(), 3u);
  Scene none;
  none.curve.push_back({1, 1});  // left from an earlier build
  const CubicBspline refined(2, true);
  Build_Scene(nullptr, refined, true, true, &none);
  EXPECT_TRUE(none.curve.empty() && none.polygon.empty() && none.circles.empty() &&
              none.numbers.empty());
}

TEST(Scene, AnOpenSplineRunsToJustShortOfTheEndOfItsDomain) {
  // A straight line: refined once, 2 n - 3 points, m - 3 segments.
  Points line;
  for (int i = 0; i < 6; i++) line.push_back({10.0f + 20 * i, 30.0f});
  const Scene scene = Built(Spline_From_Parts(line, false), true, true);
  ASSERT_EQ(scene.curve.size(), 2u * 6 - 3 - 3 + 1);
  EXPECT_EQ(scene.curve.front().x, 30);  // (p0 + 4 p1 + p2) / 6
  EXPECT_EQ(scene.curve.back().x, 89);   // just short of (p3 + 4 p4 + p5) / 6 = 90
}

TEST(Scene, PointsStandAtTheFloorOfTheirCoordinates) {
  const Scene scene =
      Built(Spline_From_Parts({{199.9f, -0.1f}, {-3.5f, 20.99f}, {7, 7}}, true), true, true);
  EXPECT_EQ(scene.circles[0].x, 199);
  EXPECT_EQ(scene.circles[0].y, -1);
  EXPECT_EQ(scene.circles[1].x, -4);
  EXPECT_EQ(scene.circles[1].y, 20);
}

TEST(Scene, TheNumbersStandHalfAMarkerAboveLeftOfTheirCircles) {
  Scene scene;
  scene.style.marker_size = 10;
  const CubicBspline spline = Spline_From_Parts({{50, 60}}, true);
  const CubicBspline refined(2, true);
  Build_Scene(&spline, refined, true, true, &scene);
  ASSERT_EQ(scene.numbers.size(), 1u);
  EXPECT_EQ(scene.numbers[0].x, 45);
  EXPECT_EQ(scene.numbers[0].y, 55);
}

}  // namespace
