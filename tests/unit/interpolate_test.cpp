// Curves through given points: the curve passes through point i at t = i,
// closed curves are periodic interpolants and open ones have natural ends,
// against the de Boor reference; the counts and the refused calls.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <bspline/cubic_bspline.h>
#include "geometry_reference.h"
#include "spline_test_support.h"

namespace {

using geometry::Polygon;

// The second derivative of the curve at t, by de Boor's recursion on the
// second differences of the control points (a uniform linear B-spline).
std::vector<double> Second_Derivative(const Points& Q, bool loop, double t) {
  const int n = static_cast<int>(Q.size());
  const int end = loop ? n : n - 3;
  // The end of an open curve belongs to the last segment. With n = 4 and t = 1, end is 1, so i is
  // held at 0 and u becomes 1, which gives the limit from the left. Without the clamp, i = 1 would
  // wrap the indices of an open curve round to its first points.
  const int i = std::min(static_cast<int>(std::floor(t)), end - 1);
  const double u = t - i;
  std::vector<double> out(Q[0].size());
  for (size_t j = 0; j < out.size(); j++) {
    // Second difference of three successive control points, the first at i + k. The wrap by n
    // matters only for closed curves: in an open one i is at most n - 4, so the highest index is n
    // - 1.
    auto second = [&](int k) {
      return static_cast<double>(Q[(i + k) % n][j]) - 2.0 * Q[(i + k + 1) % n][j] +
             Q[(i + k + 2) % n][j];
    };
    out[j] = (1 - u) * second(0) + u * second(1);
  }
  return out;
}

TEST(Interpolate, TheCurvePassesThroughEveryPoint) {
  std::vector<Polygon> cases = {
      {"closed triangle", {{0, 0}, {100, 0}, {40, 90}}, true},
      {"open pair", {{0, 0}, {100, 50}}, false},
      {"open three", {{0, 0}, {100, 50}, {30, 80}}, false},
      {"folded", {{100, 300}, {700, 300}, {300, 300}, {500, 300}}, true},
      {"repeated points", {{10, 10}, {10, 10}, {80, 40}, {80, 40}}, false},
      {"one dimension", {{5}, {-40}, {30}, {12}, {-7}}, true},
      {"random closed 3-D", geometry::Random_Points(40, 3, 7, 800), true},
      {"random open 2-D", geometry::Random_Points(60, 2, 8, 800), false},
      {"random open 4-D", geometry::Random_Points(9, 4, 9, 1), false},
  };
  for (const Polygon& c : cases) {
    SCOPED_TRACE(c.what);
    const CubicBspline points = Make_Spline(c.points, c.loop, c.D());
    // The target starts with one dimension and the opposite loop flag, so the checks on D() and
    // Loop() below hold only if Interpolate sets both.
    CubicBspline curve(1, !c.loop);
    points.Interpolate(curve);
    const size_t n = c.points.size();
    // An open curve of N control points has N - 3 segments. The two extra points therefore give n
    // - 1 segments, and the last given point falls exactly on the end of the domain, t = n - 1.
    ASSERT_EQ(curve.N(), c.loop ? n : n + 2);
    EXPECT_EQ(curve.D(), c.D());
    EXPECT_EQ(curve.Loop(), c.loop);
    // The reference is built from the computed control points, not from the given points it is
    // then compared with.
    const geometry::Curve truth({"", Points_Of(curve), c.loop});
    const double scale = geometry::Scale(c);
    for (size_t i = 0; i < n; i++) {
      const std::vector<double> at = truth.Point(static_cast<double>(i));
      for (size_t j = 0; j < c.D(); j++) {
        EXPECT_NEAR(at[j], c.points[i][j], 4e-7 * scale) << "point " << i << " coordinate " << j;
      }
    }
    if (!c.loop) {
      // Natural ends: no bending at t = 0 and at t = n - 1.
      for (double t : {0.0, static_cast<double>(n - 1)}) {
        for (double bend : Second_Derivative(Points_Of(curve), false, t))
          EXPECT_NEAR(bend, 0.0, 4e-6 * scale) << "t = " << t;
      }
    }
  }
}

// The straight line through equally spaced points already has zero second derivative at its ends,
// so the natural end conditions leave it unchanged: t = 1.5 gives (15, 30).
TEST(Interpolate, EvenlySpacedPointsOnALineGiveTheLineAtEvenSpeed) {
  const CubicBspline points = Make_Spline({{0, 0}, {10, 20}, {20, 40}, {30, 60}}, false);
  CubicBspline curve(2, false);
  points.Interpolate(curve);
  for (float t : {0.25f, 1.5f, 2.75f}) {
    Point p(2);
    curve.EvaluatePoint(t, p.data());
    EXPECT_NEAR(p[0], 10 * t, 1e-4);
    EXPECT_NEAR(p[1], 20 * t, 1e-4);
  }
}

TEST(Interpolate, IntoItselfGivesWhatIntoAnotherGives) {
  for (bool loop : {false, true}) {
    CubicBspline spline = Make_Spline(geometry::Random_Points(12, 2, 3, 100), loop);
    CubicBspline other(3, !loop);
    // The separate target has to be filled first, because the next call overwrites the source
    // points. The results are compared exactly, without a tolerance.
    spline.Interpolate(other);
    spline.Interpolate(spline);
    EXPECT_EQ(Points_Of(spline), Points_Of(other));
    EXPECT_EQ(spline.Loop(), loop);
  }
}

TEST(Interpolate, TakesItsLargestCountsAndRefusesTooFewOrTooMany) {
  struct Case {
    bool loop;
    size_t n;
    std::string error;  // empty when it must succeed
  };
  // The upper limits follow from the result's size: an open curve gains two control points, so
  // 65533 gives 65535 and succeeds while 65534 would need 65536. A closed curve gains none and may
  // have 65535 itself.
  const Case cases[] = {
      {true, 0, "Too few points"},
      {true, 2, "Too few points"},
      {false, 0, "Too few points"},
      {false, 1, "Too few points"},
      {false, 65534, "Too many points"},
      {false, 65535, "Too many points"},
      {false, 65533, ""},
      {true, 65535, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + (c.loop ? " closed" : " open"));
    const CubicBspline points =
        Spline_From_Parts(geometry::Random_Points(static_cast<int>(c.n), 2, 5, 100), c.loop);
    // One open point in three dimensions differs from the two-dimensional sources in count and
    // dimension, so a partial write by a refused call would show.
    const CubicBspline before = Make_Spline({{1, 2, 3}}, false, 3);
    CubicBspline target = before;
    const std::string thrown = Message_Thrown_By([&] { points.Interpolate(target); });
    if (c.error.empty()) {
      EXPECT_EQ(thrown, "(nothing thrown)");
      EXPECT_EQ(target.N(), c.loop ? c.n : c.n + 2);
    } else {
      EXPECT_EQ(thrown, "CubicBspline::Interpolate - " + c.error);
      EXPECT_EQ(Points_Of(target), Points_Of(before));  // the refused call changed nothing
      EXPECT_EQ(target.D(), 3);
      EXPECT_FALSE(target.Loop());
    }
  }
}

TEST(Interpolate, NonFiniteCoordinatesGiveNonFiniteControlPoints) {
  const float nan = std::nanf("");
  const CubicBspline points = Make_Spline({{0, 0}, {nan, 1}, {5, 5}, {9, 0}}, true);
  CubicBspline curve(2, true);
  points.Interpolate(curve);
  bool any_nan = false;
  // Only x is examined, since the NaN was put in an x coordinate. One NaN among the control points
  // is enough; which of them carry it is left open.
  for (const Point& p : Points_Of(curve)) any_nan = any_nan || std::isnan(p[0]);
  EXPECT_TRUE(any_nan);
}

}  // namespace
