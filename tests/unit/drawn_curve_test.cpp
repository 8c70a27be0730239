// The polyline the editor draws against the true curve. After
// RefineTolerance(tol) the editor joins the refined curve's points at 0,
// 1 - 0.001, 2 - 0.001, ... by straight lines; that polyline must lie within
// tol of the curve, and the curve within tol of it, up to float rounding.
//
// The curve is evaluated independently, by de Boor's recursion in double
// from the source polygon (tests/reference/reference_polygon.h). The distance is measured at
// equal parameters: the chord between two drawn points against the curve
// over the same stretch of parameter, point for point. That distance bounds
// both one-way distances, polyline to curve and curve to polyline, from
// above, so it is the stricter test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <bspline/cubic_bspline.h>
#include "reference_polygon.h"
#include "spline_test_support.h"

namespace {

// Samples of each chord, ends included.
constexpr int kSamplesPerChord = 8;

struct Polygon {
  std::string what;
  Points points;
  bool loop;
};

// The parameters the editor draws a refined spline at: 0, then each
// segment's end less 0.001.
std::vector<float> Drawn_Parameters(const CubicBspline& refined) {
  const int32_t segments = refined.Loop() ? refined.N() : refined.N() - 3;
  std::vector<float> ts = {0.0f};
  for (int32_t i = 1; i <= segments; i++) ts.push_back(static_cast<float>(i) - 0.001f);
  return ts;
}

double Distance(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (size_t j = 0; j < a.size(); j++) sum += (a[j] - b[j]) * (a[j] - b[j]);
  return std::sqrt(sum);
}

// The largest distance between the drawn polyline of `source` refined to tol
// and its true curve, at equal parameters; also the stretch past the last
// drawn point, up to the end of the period or of the domain, against that
// point.
double Drawn_Distance(const Polygon& source, float tol) {
  const CubicBspline spline = Make_Spline(source.points, source.loop, source.points[0].size());
  CubicBspline refined(spline.D(), spline.Loop());
  spline.RefineTolerance(refined, tol);
  const int32_t n = spline.N(), m = refined.N();
  // The refined curve at parameter scale * t is the source's at t.
  const double scale = source.loop ? double(m) / n : double(m - 3) / (n - 3);
  const ReferencePolygon reference(source.points, source.loop);
  const auto true_point = [&](double refined_t) {
    return reference.DeBoorPoint(refined_t / scale);
  };
  const std::vector<float> ts = Drawn_Parameters(refined);
  std::vector<std::vector<double>> drawn;
  for (float t : ts) {
    Point p(refined.D());
    refined.EvaluatePoint(t, p.data());
    drawn.emplace_back(p.begin(), p.end());
  }
  double farthest = 0;
  for (size_t k = 0; k + 1 < ts.size(); k++) {
    for (int s = 0; s <= kSamplesPerChord; s++) {
      const double u = double(s) / kSamplesPerChord;
      std::vector<double> chord(drawn[k].size());
      for (size_t j = 0; j < chord.size(); j++)
        chord[j] = drawn[k][j] + u * (drawn[k + 1][j] - drawn[k][j]);
      farthest = std::max(farthest, Distance(chord, true_point(ts[k] + u * (ts[k + 1] - ts[k]))));
    }
  }
  const double end = source.loop ? m : m - 3;
  for (int s = 0; s < kSamplesPerChord; s++) {
    const double t = ts.back() + (end - ts.back()) * s / kSamplesPerChord;
    farthest = std::max(farthest, Distance(drawn.back(), true_point(t)));
  }
  return farthest;
}

// What float rounding may add to tol: a few units in the last place of the
// polygon's largest coordinate, through the steps and the evaluation.
double Rounding_Allowance(const Points& points) {
  double largest = 1;
  for (const Point& p : points) {
    for (float x : p) largest = std::max(largest, double(std::fabs(x)));
  }
  return 16 * largest * std::numeric_limits<float>::epsilon();
}

void Expect_Drawn_Within(const std::vector<Polygon>& polygons, float tol) {
  for (const Polygon& polygon : polygons) {
    EXPECT_LE(Drawn_Distance(polygon, tol), tol + Rounding_Allowance(polygon.points))
        << polygon.what << ", " << polygon.points.size() << " points, tol " << tol;
  }
}

// Random closed polygons of 4 to 40 points in the editor's window.
std::vector<Polygon> Random_Polygons(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(0, 800), y(0, 600);
  std::vector<Polygon> polygons;
  for (int k = 0; k < count; k++) {
    Points P(4 + random() % 37);
    for (Point& p : P) p = {x(random), y(random)};
    polygons.push_back({"random", P, true});
  }
  return polygons;
}

// Points along one random line across the window, in random order, each up
// to `off` pixels away from it: polygons that fold back on themselves.
std::vector<Polygon> Folded_Polygons(unsigned seed, int count, float off) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(0, 800), y(0, 600), along(0, 1), across(-off, off);
  std::vector<Polygon> polygons;
  for (int k = 0; k < count; k++) {
    const float ax = x(random), ay = y(random), bx = x(random), by = y(random);
    const float length = std::hypot(bx - ax, by - ay) + 1e-3f;
    Points P(4 + random() % 9);
    for (Point& p : P) {
      const float a = along(random), o = across(random);
      p = {ax + a * (bx - ax) - o * (by - ay) / length,
           ay + a * (by - ay) + o * (bx - ax) / length};
    }
    polygons.push_back({off == 0 ? "on one line" : "near one line", P, k % 4 != 3});
  }
  return polygons;
}

TEST(DrawnCurve, RandomPolygonsInTheWindow) { Expect_Drawn_Within(Random_Polygons(1, 60), 0.5f); }

TEST(DrawnCurve, PolygonsFoldedAlongOneLine) {
  Expect_Drawn_Within(Folded_Polygons(2, 40, 0.0f), 0.5f);
  Expect_Drawn_Within(Folded_Polygons(3, 40, 10.0f), 0.5f);
}

TEST(DrawnCurve, FoldedPolygonsAUserCanDrag) {
  const std::vector<Polygon> folded = {
      {"four points on one line", {{100, 300}, {700, 300}, {300, 300}, {500, 300}}, true},
      {"eight points back and forth",
       {{100, 300},
        {700, 300},
        {200, 300},
        {600, 300},
        {300, 300},
        {500, 300},
        {350, 300},
        {450, 300}},
       true},
      {"five points near one line",
       {{100, 300}, {700, 300.4f}, {250, 300.1f}, {600, 300.3f}, {350, 300.2f}},
       true},
      {"open, on one line", {{100, 300}, {700, 300}, {300, 300}, {500, 300}, {100, 300}}, false},
      {"two points", {{100, 300}, {700, 300}}, true},
      {"a square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true},
  };
  for (float tol : {0.5f, 0.1f, 4.0f}) Expect_Drawn_Within(folded, tol);
  // A negative tolerance acts as its magnitude.
  for (const Polygon& p : folded) {
    EXPECT_LE(Drawn_Distance(p, -0.5f), 0.5 + Rounding_Allowance(p.points)) << p.what;
  }
}

// `count` random splines of 4 to 15 points of `d` coordinates in
// [-range, range], closed and open in turn.
std::vector<Polygon> Random_Splines(unsigned seed, int count, int d, float range) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-range, range);
  std::vector<Polygon> polygons;
  for (int k = 0; k < count; k++) {
    Points P(4 + random() % 12, Point(d));
    for (Point& p : P) {
      for (float& x : p) x = coordinate(random);
    }
    polygons.push_back({std::to_string(d) + " dimensions", P, k % 2 == 0});
  }
  return polygons;
}

// In one dimension every point lies on the one line there is, so flatness
// alone never asks for a second step.
TEST(DrawnCurve, OneDimensionalSplines) {
  Expect_Drawn_Within(Random_Splines(4, 30, 1, 1000), 0.5f);
}

// Three dimensions, where a polygon can fold without lying in a plane.
TEST(DrawnCurve, ThreeDimensionalSplines) {
  Expect_Drawn_Within(Random_Splines(5, 20, 3, 500), 0.5f);
}

}  // namespace
