// The nearest point of the curve against dense sampling of the de Boor
// curve refined by golden-section search, on random, folded, looped and
// cusped polygons; the index against the plain scan; ties, the end of an
// open curve, and the refused calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <bspline/cubic_bspline.h>
#include <bspline/segment_index.h>
#include "geometry_reference.h"
#include "spline_test_support.h"

namespace {

using geometry::Polygon;

struct Found {
  float t;
  Point point;
  float distance;
};

Found Nearest(const CubicBspline& spline, const Point& p) {
  Found found{0, Point(spline.D()), 0};
  found.distance = spline.Nearest(p.data(), found.point.data(), &found.t);
  return found;
}

Found Nearest(const SegmentIndex& index, const Point& p) {
  Found found{0, Point(index.Spline().D()), 0};
  found.distance = index.Nearest(p.data(), found.point.data(), &found.t);
  return found;
}

uint32_t Bits(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

bool Same_Bits(const Found& a, const Found& b) {
  if (Bits(a.t) != Bits(b.t) || Bits(a.distance) != Bits(b.distance)) return false;
  for (size_t j = 0; j < a.point.size(); j++) {
    if (Bits(a.point[j]) != Bits(b.point[j])) return false;
  }
  return a.point.size() == b.point.size();
}

// Query points around and inside the polygon's box, some on the curve.
std::vector<Point> Queries(const Polygon& shape, unsigned seed) {
  const size_t d = shape.D();
  Point low(d, 1e30f), high(d, -1e30f);
  for (const Point& p : shape.points) {
    for (size_t j = 0; j < d; j++) {
      low[j] = std::min(low[j], p[j]);
      high[j] = std::max(high[j], p[j]);
    }
  }
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> share(-0.3f, 1.3f);
  std::vector<Point> queries;
  for (int k = 0; k < 12; k++) {
    Point q(d);
    for (size_t j = 0; j < d; j++) q[j] = low[j] + share(random) * (high[j] - low[j]);
    queries.push_back(q);
  }
  const geometry::Curve curve(shape);
  for (double t : {0.3, 0.5 * curve.End(), curve.End() - 0.01}) {
    const std::vector<double> on = curve.Point(t);
    queries.emplace_back(on.begin(), on.end());
  }
  return queries;
}

TEST(Nearest, IsTheGlobalNearestPointToFloatRounding) {
  for (const Polygon& shape : geometry::Shapes()) {
    SCOPED_TRACE(shape.what);
    const CubicBspline spline = Make_Spline(shape.points, shape.loop, shape.D());
    const SegmentIndex index(spline);
    const geometry::Curve curve(shape);
    const double scale = geometry::Scale(shape);
    for (const Point& q : Queries(shape, 17)) {
      const Found found = Nearest(spline, q);
      const double truth =
          geometry::Nearest_Distance(curve, geometry::To_Double(q.data(), q.size()));
      EXPECT_NEAR(found.distance, truth, 2e-6 * scale);
      // The point is the library's own at t, and the distance is its distance.
      ASSERT_GE(found.t, 0.0f);
      ASSERT_LE(found.t, static_cast<float>(curve.End()));
      if (found.t < static_cast<float>(curve.End())) {
        Point at(spline.D());
        spline.EvaluatePoint(found.t, at.data());
        EXPECT_EQ(at, found.point);
      }
      EXPECT_NEAR(found.distance,
                  geometry::Distance(geometry::To_Double(found.point.data(), q.size()),
                                     geometry::To_Double(q.data(), q.size())),
                  1e-6 * found.distance);
      EXPECT_TRUE(Same_Bits(Nearest(index, q), found));
    }
  }
}

TEST(Nearest, ATieGoesToTheLowestParameter) {
  // The square about the origin is symmetric: the midpoints of all four
  // segments lie at the same distance from its centre, bit for bit.
  const CubicBspline square = Make_Spline({{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}, true);
  const Found found = Nearest(square, {0, 0});
  EXPECT_EQ(found.t, 0.5f);
  EXPECT_EQ(found.point, (Point{-5.5f / 6, 0}));
  EXPECT_EQ(found.distance, 5.5f / 6);
  // A folded polygon goes out along its line and back: its two ends are the
  // same point, 0, at t = 0 and at the limit t = 4.
  const CubicBspline folded = Make_Spline({{0}, {0}, {0}, {12}, {0}, {0}, {0}}, false, 1);
  for (float q : {0.0f, -1.0f}) {
    const Found end = Nearest(folded, {q});
    EXPECT_EQ(end.t, 0.0f);
    EXPECT_EQ(end.distance, -q);
    EXPECT_TRUE(Same_Bits(Nearest(SegmentIndex(folded), {q}), end));
  }
}

TEST(Nearest, TheEndOfAnOpenCurveIsItsLimit) {
  const CubicBspline spline = Make_Spline({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, false);
  const Found found = Nearest(spline, {100, 5});
  EXPECT_EQ(found.t, 2.0f);
  EXPECT_EQ(found.point, (Point{30, 0}));
  EXPECT_EQ(found.distance, std::hypot(70.0f, 5.0f));
  const Found start = Nearest(spline, {-5, 0});
  EXPECT_EQ(start.t, 0.0f);
  EXPECT_EQ(start.point, (Point{10, 0}));
}

TEST(Nearest, IsFastOnTheEditorsLargestPolygonAndAgreesWithTheScan) {
  // The editor's start polygon after 13 presses of 'r': 32768 points.
  CubicBspline spline = Make_Spline({{200, 150}, {200, 450}, {600, 150}, {600, 450}}, true);
  for (int k = 0; k < 13; k++) spline.Refine(spline);
  const SegmentIndex index(spline);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> x(0, 800), y(0, 600);
  for (int k = 0; k < 20; k++) {
    const Point q = {x(random), y(random)};
    EXPECT_TRUE(Same_Bits(Nearest(index, q), Nearest(spline, q)));
  }
}

TEST(Nearest, TheIndexIsTheSplineAsItWasWhenBuilt) {
  CubicBspline spline = Make_Spline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  const SegmentIndex index(spline);
  const Found before = Nearest(index, {50, -20});
  const float far[2] = {500, 500};
  spline.Set_Control(far, 0);
  spline.Set_Control(far, 1);
  EXPECT_TRUE(Same_Bits(Nearest(index, {50, -20}), before));
  EXPECT_FALSE(Same_Bits(Nearest(SegmentIndex(spline), {50, -20}), before));
}

TEST(Nearest, RefusesPointsThatAreNotFiniteAndSplinesWithoutACurve) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const CubicBspline spline = Make_Spline({{0, 0}, {1, 0}, {2, 1}, {3, 0}}, false);
  const SegmentIndex index(spline);
  for (const Point& q : {Point{nan, 0}, Point{0, infinity}, Point{-infinity, 1}}) {
    Point out = {7, 7};
    float t = 9;
    EXPECT_EQ(Message_Thrown_By([&] { spline.Nearest(q.data(), out.data(), &t); }),
              "CubicBspline::Nearest - Point not finite");
    EXPECT_EQ(Message_Thrown_By([&] { index.Nearest(q.data(), out.data(), &t); }),
              "CubicBspline::Nearest - Point not finite");
    EXPECT_EQ(out, (Point{7, 7}));
    EXPECT_EQ(t, 9.0f);
  }
  for (const CubicBspline& none :
       {Make_Spline({{0, 0}, {1, 0}, {2, 1}}, false), CubicBspline(2, true)}) {
    Point out = {7, 7};
    float t = 9;
    const Point q = {0, 0};
    EXPECT_EQ(Message_Thrown_By([&] { none.Nearest(q.data(), out.data(), &t); }),
              "CubicBspline::Nearest - No curve");
    EXPECT_EQ(Message_Thrown_By([&] { SegmentIndex{none}; }), "CubicBspline::Nearest - No curve");
    EXPECT_EQ(out, (Point{7, 7}));
  }
}

TEST(Nearest, PointsThatAreNotFiniteAreNeverNearest) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Only the segments away from the NaN point have finite points.
  Points points = geometry::Random_Points(12, 2, 4, 100);
  points[0] = {nan, nan};
  const CubicBspline spline = Make_Spline(points, false);
  const Found found = Nearest(spline, {50, 50});
  EXPECT_TRUE(std::isfinite(found.distance));
  EXPECT_GE(found.t, 1.0f);
  EXPECT_TRUE(Same_Bits(Nearest(SegmentIndex(spline), {50, 50}), found));
  // All NaN; and one infinite point, which makes every point of the curve
  // infinite but the start, where its weight is 0 and the sum NaN.
  const float infinity = std::numeric_limits<float>::infinity();
  for (const Points& points : {Points{{nan, 0}, {nan, 0}, {nan, 0}, {nan, 0}},
                               Points{{0, 0}, {0, 0}, {0, 0}, {infinity, 0}}}) {
    const Found none = Nearest(Make_Spline(points, false), {0, 0});
    EXPECT_EQ(none.t, 0.0f);
    EXPECT_FALSE(std::isfinite(none.distance));
  }
}

}  // namespace
