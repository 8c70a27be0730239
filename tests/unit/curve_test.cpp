// Curve evaluation, subdivision, flatness and refinement to a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <bspline/cubic_bspline.h>
#include "reference_polygon.h"
#include "spline_test_support.h"

namespace {

const Points kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
const Points kEditorStart = {{200, 150}, {200, 450}, {600, 150}, {600, 450}};
const char kOutOfRange[] = "CubicBspline::EvaluatePoint - Parameter value out of range";
constexpr float kSentinel = -12345.5f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

Point Evaluate(const CubicBspline& spline, float t) {
  Point out(spline.D());
  spline.EvaluatePoint(t, out.data());
  return out;
}

Point Derivative(const CubicBspline& spline, float t) {
  Point out(spline.D());
  spline.EvaluateDerivative(t, out.data());
  return out;
}

bool Same_Bits(const Point& a, const Point& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The largest distance of a control point from the line through its neighbours,
// in double precision (the quantity the flatness test compares with tol).
double Largest_Deviation(const Points& P, bool loop) {
  const int n = static_cast<int>(P.size());
  double largest = 0;
  for (int s = 0; s < (loop ? n : n - 2); s++) {
    const Point &a = P[s % n], &b = P[(s + 1) % n], &e = P[(s + 2) % n];
    const double cx = e[0] - a[0], cy = e[1] - a[1], ox = b[0] - a[0], oy = b[1] - a[1];
    largest = std::max(largest, std::fabs(cx * oy - cy * ox) / std::hypot(cx, cy));
  }
  return largest;
}

// ---- Evaluation ----

TEST(Evaluation, IntegerParametersBlendThreePoints) {
  // At t = i the point is (P[i] + 4 P[i+1] + P[i+2]) / 6 and the derivative
  // (P[i+2] - P[i]) / 2, indices modulo n when closed.
  const Points P = {{0, 0}, {10, 40}, {30, 20}, {50, 70}, {80, 10}};
  struct Case {
    bool loop;
    int i;
  };
  for (Case c : {Case{false, 0}, Case{false, 1}, Case{true, 0}, Case{true, 3}, Case{true, 4},
                 Case{true, 7}}) {
    const CubicBspline spline = Make_Spline(P, c.loop);
    const int n = 5;
    const Point &a = P[c.i % n], &b = P[(c.i + 1) % n], &e = P[(c.i + 2) % n];
    const Point point = Evaluate(spline, static_cast<float>(c.i));
    const Point slope = Derivative(spline, static_cast<float>(c.i));
    for (int j = 0; j < 2; j++) {
      EXPECT_NEAR(point[j], (a[j] + 4 * b[j] + e[j]) / 6.0, 1e-4) << c.loop << " " << c.i;
      EXPECT_NEAR(slope[j], (e[j] - a[j]) / 2.0, 1e-4) << c.loop << " " << c.i;
    }
  }
}

TEST(Evaluation, ClosedSquareIsPeriodic) {
  const CubicBspline square = Make_Spline(kSquare, true);
  EXPECT_EQ(Evaluate(square, 0), (Point{500.0f / 6.0f, 100.0f / 6.0f}));
  EXPECT_TRUE(Same_Bits(Evaluate(square, 4), Evaluate(square, 0)));
  EXPECT_TRUE(Same_Bits(Evaluate(square, 6.25f), Evaluate(square, 2.25f)));
  EXPECT_TRUE(Same_Bits(Derivative(square, 5.5f), Derivative(square, 1.5f)));
  Evaluate(square, 4 - 0.001f);  // accepted
}

TEST(Evaluation, HugeParametersWrapOnAClosedSpline) {
  // 2^30 = 1 (mod 3): the index arithmetic must not overflow near 2^31.
  const CubicBspline spline = Make_Spline({{1, 2}, {5, -3}, {8, 8}}, true);
  EXPECT_TRUE(Same_Bits(Evaluate(spline, 1073741824.0f), Evaluate(spline, 1.0f)));
  const float largest = std::nextafter(2147483648.0f, 0.0f);  // 2^31 - 128 = 0 (mod 3)
  EXPECT_TRUE(Same_Bits(Evaluate(spline, largest), Evaluate(spline, 0.0f)));
}

TEST(Evaluation, DomainOfOpenAndClosedSplines) {
  struct Case {
    bool loop;
    int n;
    float t;
    bool accepted;
  };
  // clang-format off
  const Case cases[] = {
      {false, 4, 0.0f, true},
      {false, 4, 1 - 0.001f, true},
      {false, 4, 1.0f, false},
      {false, 6, 3 - 0.001f, true},
      {false, 6, 3.0f, false},
      {false, 3, 0.0f, false},
      {false, 0, 0.0f, false},
      {true, 4, 4 - 0.001f, true},
      {true, 4, 1e6f, true},
      {true, 1, 0.5f, true},
      {true, 0, 0.0f, false},  // no points: nothing to wrap around
      {true, 4, -0.0f, true},
      {true, 4, -0.001f, false},
      {false, 4, -1.0f, false},
      {true, 4, kNaN, false},
      {false, 4, kNaN, false},
      {true, 4, kInfinity, false},
      {true, 4, -kInfinity, false},
      {true, 4, 2147483648.0f, false},  // integer part does not fit 32 bits
      {true, 4, 1e30f, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    Points points;
    for (int k = 0; k < c.n; k++) points.push_back({float(k), float(k * k)});
    const CubicBspline spline = Make_Spline(points, c.loop);
    for (bool derivative : {false, true}) {
      float out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
      const std::string thrown = Message_Thrown_By([&] {
        derivative ? spline.EvaluateDerivative(c.t, out) : spline.EvaluatePoint(c.t, out);
      });
      SCOPED_TRACE(testing::Message() << "loop " << c.loop << " n " << c.n << " t " << c.t
                                      << " derivative " << derivative);
      if (c.accepted) {
        EXPECT_EQ(thrown, "(nothing thrown)");
        EXPECT_TRUE(std::isfinite(out[0]) && std::isfinite(out[1]));
      } else {
        EXPECT_EQ(thrown, kOutOfRange);
        EXPECT_EQ(out[0], kSentinel);
        EXPECT_EQ(out[1], kSentinel);
      }
      EXPECT_EQ(out[2], kSentinel);  // never more than d floats
      EXPECT_EQ(out[3], kSentinel);
    }
  }
}

struct RandomSpline {
  Points points;
  bool loop;
};

// Random splines of dimensions 1 to 4, open and closed, of 4 to 12 points.
std::vector<RandomSpline> Random_Splines(unsigned seed, int count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(-1000, 1000);
  std::vector<RandomSpline> splines;
  for (int s = 0; s < count; s++) {
    const int d = 1 + s % 4;
    const int n = 4 + static_cast<int>(random() % 9);
    RandomSpline spline{Points(n, Point(d)), s % 2 == 0};
    for (Point& p : spline.points) {
      for (float& x : p) x = coordinate(random);
    }
    splines.push_back(spline);
  }
  return splines;
}

// Parameters across the whole domain, integers and segment ends included.
std::vector<float> Parameters_For(const RandomSpline& s, std::mt19937& random) {
  const int n = static_cast<int>(s.points.size());
  const float end = s.loop ? 2.0f * n : static_cast<float>(n - 3);
  std::vector<float> ts = {0.0f, std::nextafter(end, 0.0f), end - 0.001f};
  for (int i = 1; i < end; i++) ts.push_back(static_cast<float>(i));
  std::uniform_real_distribution<float> anywhere(0, end);
  for (int k = 0; k < 40; k++) ts.push_back(std::min(anywhere(random), ts[1]));
  return ts;
}

TEST(Evaluation, AgreesWithDeBoorInDoublePrecision) {
  std::mt19937 random(7);
  for (const RandomSpline& s : Random_Splines(11, 80)) {
    const CubicBspline spline = Make_Spline(s.points, s.loop, s.points[0].size());
    for (float t : Parameters_For(s, random)) {
      const Point point = Evaluate(spline, t), slope = Derivative(spline, t);
      const ReferencePolygon reference(s.points, s.loop);
      const std::vector<double> expected_point = reference.DeBoorPoint(t);
      const std::vector<double> expected_slope = reference.DeBoorDerivative(t);
      for (size_t j = 0; j < point.size(); j++) {
        // Sums of up to 6000 in float: a few units in the last place of 6000.
        EXPECT_NEAR(point[j], expected_point[j], 5e-3) << "t " << t << " d " << point.size();
        EXPECT_NEAR(slope[j], expected_slope[j], 5e-3) << "t " << t << " d " << point.size();
      }
    }
  }
}

TEST(Evaluation, MatchesTheSinglePrecisionAlgorithmBitForBit) {
  std::mt19937 random(3);
  for (const RandomSpline& s : Random_Splines(5, 80)) {
    const CubicBspline spline = Make_Spline(s.points, s.loop, s.points[0].size());
    for (float t : Parameters_For(s, random)) {
      const ReferencePolygon reference(s.points, s.loop);
      EXPECT_TRUE(Same_Bits(Evaluate(spline, t), reference.FloatPoint(t))) << "t " << t;
      EXPECT_TRUE(Same_Bits(Derivative(spline, t), reference.FloatDerivative(t))) << "t " << t;
    }
  }
}

// ---- Refine ----

TEST(Refine, LayoutOfTheNewPoints) {
  // Integer coordinates keep every expected value exact in float.
  const Points P = {{0, 0}, {8, 16}, {24, 8}, {40, 32}};
  auto mid = [&](int a, int b) { return Point{(P[a][0] + P[b][0]) / 2, (P[a][1] + P[b][1]) / 2}; };
  auto vertex = [&](int a, int b, int e) {
    return Point{(P[a][0] + 6 * P[b][0] + P[e][0]) / 8, (P[a][1] + 6 * P[b][1] + P[e][1]) / 8};
  };
  struct Case {
    Points source;
    bool loop;
    Points expected;
  };
  // clang-format off
  const Case cases[] = {
      {P, true,
       {mid(0, 1), vertex(0, 1, 2), mid(1, 2), vertex(1, 2, 3), mid(2, 3), vertex(2, 3, 0),
        mid(3, 0), vertex(3, 0, 1)}},
      {P, false, {mid(0, 1), vertex(0, 1, 2), mid(1, 2), vertex(1, 2, 3), mid(2, 3)}},
      {{P[0], P[1], P[2]}, false, {mid(0, 1), vertex(0, 1, 2), mid(1, 2)}},
      {{P[0], P[1]}, false, {mid(0, 1)}},
      {{P[1]}, false, {}},
      {{}, false, {}},
      {{P[1]}, true, {P[1], P[1]}},
      {{}, true, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const CubicBspline source = Make_Spline(c.source, c.loop);
    CubicBspline target(2, !c.loop);
    source.Refine(target);
    EXPECT_EQ(Points_Of(target), c.expected) << "loop " << c.loop << " n " << c.source.size();
    EXPECT_EQ(target.Loop(), c.loop);
  }
}

TEST(Refine, MidpointsAtTheEdgesOfTheFloatRange) {
  // A midpoint is the float sum of the two points, halved. A sum past the
  // largest float is infinite; twice the smallest subnormal halves back to it.
  // Halving each point first would give the largest float and 0 instead.
  const float largest = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const CubicBspline edge = Make_Spline({{largest, tiny}, {largest, tiny}}, false);
  CubicBspline target(2, false);
  edge.Refine(target);
  EXPECT_EQ(Points_Of(target), (Points{{kInfinity, tiny}}));
}

TEST(Refine, IntoItselfEqualsIntoAnotherSpline) {
  for (const RandomSpline& s : Random_Splines(21, 16)) {
    const uint16_t d = s.points[0].size();
    CubicBspline spline = Make_Spline(s.points, s.loop, d);
    CubicBspline other(d == 1 ? 3 : 1, !s.loop);  // another dimension and flag
    spline.Refine(other);
    spline.Refine(spline);
    EXPECT_EQ(Points_Of(spline), Points_Of(other));
    EXPECT_EQ(other.D(), d);
    EXPECT_EQ(other.Loop(), s.loop);
    EXPECT_EQ(spline.Loop(), s.loop);
    EXPECT_EQ(Points_Of(spline), ReferencePolygon(s.points, s.loop).Refined().Points());
  }
}

TEST(Refine, KeepsTheCurveWithTheParameterDoubled) {
  std::mt19937 random(9);
  for (const RandomSpline& s : Random_Splines(33, 40)) {
    const CubicBspline source = Make_Spline(s.points, s.loop, s.points[0].size());
    CubicBspline refined(1, false);
    source.Refine(refined);
    for (float t : Parameters_For(s, random)) {
      if (!s.loop && 2 * t >= refined.N() - 3) continue;
      const Point before = Evaluate(source, t), after = Evaluate(refined, 2 * t);
      for (size_t j = 0; j < before.size(); j++) EXPECT_NEAR(after[j], before[j], 5e-3) << t;
    }
  }
}

TEST(Refine, RefusesToPassTheCountLimit) {
  struct Case {
    uint32_t n;
    bool loop;
    int expected;  // -1: refused
  };
  for (Case c : {Case{32767, true, 65534}, Case{32768, true, -1}, Case{32769, false, 65535},
                 Case{32770, false, -1}}) {
    CubicBspline spline = Spline_From_Parts(Points(c.n, Point{1.0f}), c.loop, 1);
    const std::string thrown = Message_Thrown_By([&] { spline.Refine(spline); });
    if (c.expected < 0) {
      EXPECT_EQ(thrown, "CubicBspline::Refine - Too many control points");
      EXPECT_EQ(spline.N(), c.n);
    } else {
      EXPECT_EQ(thrown, "(nothing thrown)");
      EXPECT_EQ(spline.N(), c.expected);
    }
  }
}

// ---- Within_Tolerance ----

TEST(WithinTolerance, TableOfTriples) {
  struct Case {
    const char* what;
    Points points;
    bool loop;
    float tol;
    bool flat;
  };
  const Case cases[] = {
      {"exactly at the tolerance", {{0, 0}, {1, 0.5f}, {2, 0}}, false, 0.5f, true},
      {"just beyond it", {{0, 0}, {1, 0.51f}, {2, 0}}, false, 0.5f, false},
      {"the sign of tol does not matter", {{0, 0}, {1, 0.5f}, {2, 0}}, false, -0.5f, true},
      {"middle beyond the chord's end", {{0, 0}, {10, 0}, {5, 0}}, false, 0.5f, true},
      {"outer points coincide: untested", {{0, 0}, {500, 900}, {0, 0}}, false, 0.5f, true},
      {"open, two points", {{0, 0}, {100, 100}}, false, 0.0f, true},
      {"closed, two points", {{0, 0}, {100, 100}}, true, 0.0f, true},
      {"closed, one point", {{3, 4}}, true, 0.0f, true},
      {"closed tests the wrapping triples", {{0, 0}, {10, 0}, {20, 0}, {10, 3}}, true, 0.5f, false},
      {"second triple fails", {{0, 0}, {1, 0}, {2, 0}, {3, 2}}, false, 0.5f, false},
      // 0.1f squared rounds up in float: the point at distance 0.1f lies beyond
      // the exact square of the tolerance, though not beyond its float square.
      {"tol squared without rounding", {{0, 0}, {1, 0.1f}, {2, 0}}, false, 0.1f, false},
  };
  for (const Case& c : cases) {
    const CubicBspline spline = Make_Spline(c.points, c.loop);
    EXPECT_EQ(spline.Within_Tolerance(c.tol), c.flat) << c.what;
  }
}

TEST(WithinTolerance, MatchesTheSinglePrecisionAlgorithm) {
  std::mt19937 random(17);
  std::uniform_real_distribution<float> tol(0, 2);
  for (const RandomSpline& s : Random_Splines(41, 40)) {
    // Scale down so that some polygons pass and some fail.
    Points small = s.points;
    for (Point& p : small) {
      for (float& x : p) x *= 1e-3f;
    }
    const CubicBspline spline = Make_Spline(small, s.loop, small[0].size());
    for (int k = 0; k < 10; k++) {
      const float t = tol(random);
      EXPECT_EQ(spline.Within_Tolerance(t), ReferencePolygon(small, s.loop).Flat(t));
    }
  }
}

// ---- RefineTolerance ----

TEST(RefineTolerance, StepsNeededForTheSquareAndTheEditorStart) {
  // The square's largest deviation after steps 1 to 4 is about 17.7, 4.42,
  // 1.10 and 0.28; each tolerance below sits on one side of those.
  struct Case {
    const Points& points;
    float tol;
    int expected;
  };
  const Case cases[] = {
      {kSquare, 20, 8},    {kSquare, 17, 16},     {kSquare, 4.5f, 16},
      {kSquare, 4.4f, 32}, {kSquare, 1.2f, 32},   {kSquare, 1.0f, 64},
      {kSquare, 0.5f, 64}, {kSquare, 0.25f, 128}, {kEditorStart, 0.5f, 128},
  };
  for (const Case& c : cases) {
    const CubicBspline source = Make_Spline(c.points, true);
    CubicBspline target(2, true);
    source.RefineTolerance(target, c.tol);
    EXPECT_EQ(target.N(), c.expected) << "tol " << c.tol;
    EXPECT_TRUE(target.Within_Tolerance(c.tol));
  }
}

TEST(RefineTolerance, DeviationShrinksFourfoldPerStep) {
  CubicBspline square = Make_Spline(kSquare, true);
  const double expected[] = {17.68, 4.42, 1.10, 0.28};
  for (double deviation : expected) {
    square.Refine(square);
    EXPECT_NEAR(Largest_Deviation(Points_Of(square), true), deviation, 0.01);
  }
}

TEST(RefineTolerance, AlwaysSubdividesAtLeastOnce) {
  const CubicBspline flat = Make_Spline({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, false);
  ASSERT_TRUE(flat.Within_Tolerance(0.5f));
  CubicBspline target(2, false);
  flat.RefineTolerance(target, 0.5f);
  EXPECT_EQ(target.N(), 5);
  const CubicBspline closed = Make_Spline({{5, 5}, {6, 6}}, true);
  closed.RefineTolerance(target, 1e9f);
  EXPECT_EQ(target.N(), 4);
  EXPECT_TRUE(target.Loop());
}

// Whether a refined polygon is where RefineTolerance stops: flat within tol,
// and every second difference at most 8 tol long.
bool Done_Refining(const CubicBspline& spline, float tol) {
  return spline.Within_Tolerance(tol) &&
         ReferencePolygon(Points_Of(spline), spline.Loop()).BendsWithin(tol);
}

// RefineTolerance against its definition, Refine until Done_Refining, into
// targets of every kind: empty, of another shape, of the
// result's own shape, whose rows may be reused, and of the result's count
// with another dimension or closed flag, whose rows must not be.
TEST(RefineTolerance, EqualsRefiningStepByStep) {
  for (const RandomSpline& s : Random_Splines(51, 24)) {
    const uint16_t d = s.points[0].size();
    const CubicBspline source = Make_Spline(s.points, s.loop, d);
    for (float tol : {50.0f, 5.0f, 0.5f}) {
      CubicBspline expected(d, s.loop);
      source.Refine(expected);
      for (int step = 1; step < 32 && !Done_Refining(expected, tol); step++) {
        expected.Refine(expected);
      }
      CubicBspline same_shape = expected;
      const std::vector<float> zeros(d, 0.0f);
      for (uint16_t i = 0; i < same_shape.N(); i++) same_shape.Set_Control(zeros.data(), i);
      CubicBspline with_spare_entry = same_shape;
      with_spare_entry.Append_Control(zeros.data());
      with_spare_entry.Delete_Control(0);
      CubicBspline other_shape = Make_Spline({{1, 2, 3}}, !s.loop, 3);
      const uint16_t other_d = d == 1 ? 2 : d - 1;  // rows too short for the result, but one
      CubicBspline other_dimension =
          Spline_From_Parts(Points(expected.N(), Point(other_d)), s.loop, other_d);
      CubicBspline other_flag = Spline_From_Parts(Points(expected.N(), Point(d)), !s.loop, d);
      CubicBspline empty(d, !s.loop);
      for (CubicBspline* target :
           {&same_shape, &with_spare_entry, &other_shape, &other_dimension, &other_flag, &empty}) {
        source.RefineTolerance(*target, tol);
        EXPECT_EQ(target->D(), d);
        EXPECT_EQ(target->Loop(), s.loop);
        EXPECT_EQ(Points_Of(*target), Points_Of(expected)) << "tol " << tol;
      }
    }
  }
}

// Where refining until flat already leaves every second difference within
// 8 tol, RefineTolerance gives that very polygon, bit for bit: the editor's
// start at every press of 'r', and random polygons in the editor's window.
TEST(RefineTolerance, SameAsRefiningUntilFlatWhereTheBendsAreWithinBounds) {
  std::vector<CubicBspline> sources;
  CubicBspline start = Make_Spline(kEditorStart, true);
  for (int presses = 0; presses <= 6; presses++) {
    sources.push_back(start);
    start.Refine(start);
  }
  std::mt19937 random(26);
  std::uniform_real_distribution<float> x(0, 800), y(0, 600);
  for (int k = 0; k < 200; k++) {
    Points P(4 + random() % 27);
    for (Point& p : P) p = {x(random), y(random)};
    sources.push_back(Make_Spline(P, true));
  }
  for (const CubicBspline& source : sources) {
    CubicBspline until_flat(2, true);
    source.Refine(until_flat);
    for (int step = 1; step < 32 && !until_flat.Within_Tolerance(0.5f); step++) {
      until_flat.Refine(until_flat);
    }
    ASSERT_TRUE(Done_Refining(until_flat, 0.5f)) << source.N() << " points";
    CubicBspline refined(2, true);
    source.RefineTolerance(refined, 0.5f);
    EXPECT_EQ(Points_Of(refined), Points_Of(until_flat)) << source.N() << " points";
  }
}

TEST(RefineTolerance, IntoItselfGivesTheSameAsIntoAnother) {
  CubicBspline spline = Make_Spline(kEditorStart, true);
  CubicBspline other(3, false);
  spline.RefineTolerance(other, 0.5f);
  spline.RefineTolerance(spline, 0.5f);
  EXPECT_EQ(Points_Of(spline), Points_Of(other));
}

// Tolerances that can never be met must still end, with the same curve.
// (NaN is not one of them: it passes every polygon, see below.)
TEST(RefineTolerance, EndsForUnreachableTolerances) {
  const CubicBspline source = Make_Spline(kEditorStart, true);
  for (float tol : {0.0f, 1e-30f}) {
    CubicBspline target(2, true);
    source.RefineTolerance(target, tol);
    ASSERT_GE(target.N(), 8);
    ASSERT_LE(target.N(), 65535);
    const float scale = static_cast<float>(target.N()) / source.N();  // a power of two
    for (float t : {0.0f, 0.3f, 1.5f, 3.99f}) {
      const Point before = Evaluate(source, t), after = Evaluate(target, t * scale);
      for (int j = 0; j < 2; j++) EXPECT_NEAR(after[j], before[j], 0.05) << "tol " << tol;
    }
  }
}

// ---- NaN and negative tolerances ----

// A point fails the flatness test only when tol * tol is smaller than its
// squared distance. So a negative tolerance acts as its magnitude, and a NaN
// one, whose square compares false with everything, passes every polygon:
// RefineTolerance then stops after its one obligatory step.
TEST(ToleranceSignAndNaN, WithinToleranceAndRefineTolerance) {
  const CubicBspline at_half = Make_Spline({{0, 0}, {1, 0.5f}, {2, 0}}, false);
  const CubicBspline beyond_half = Make_Spline({{0, 0}, {1, 0.51f}, {2, 0}}, false);
  const CubicBspline square = Make_Spline(kSquare, true);
  const auto refined = [&square](float tol) {
    CubicBspline target(2, true);
    square.RefineTolerance(target, tol);
    return target;
  };
  CubicBspline one_step(2, true);
  square.Refine(one_step);
  struct Case {
    float tol;
    bool at_half_flat;      // the middle point lies exactly 0.5 from the chord
    bool beyond_half_flat;  // it lies 0.51 from the chord
    int square_points;      // after RefineTolerance of the square of side 100
  };
  const Case cases[] = {
      {0.5f, true, false, 64}, {-0.5f, true, false, 64}, {-0.6f, true, true, 64},
      {-4.5f, true, true, 16}, {-20.0f, true, true, 8},  {-kInfinity, true, true, 8},
      {kNaN, true, true, 8},   {-kNaN, true, true, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at_half.Within_Tolerance(c.tol), c.at_half_flat) << "tol " << c.tol;
    EXPECT_EQ(beyond_half.Within_Tolerance(c.tol), c.beyond_half_flat) << "tol " << c.tol;
    const CubicBspline result = refined(c.tol);
    EXPECT_EQ(result.N(), c.square_points) << "tol " << c.tol;
    if (c.square_points == one_step.N()) {
      EXPECT_EQ(Points_Of(result), Points_Of(one_step)) << "tol " << c.tol;
    }
    if (std::signbit(c.tol) && !std::isnan(c.tol)) {
      EXPECT_EQ(Points_Of(result), Points_Of(refined(-c.tol))) << "tol " << c.tol;
    }
  }
}

TEST(RefineTolerance, OpenTriangleWithZeroToleranceEndsAfter32Steps) {
  // An open polygon of three points keeps three points at every step, and
  // this one is never flat: each step maps it onto the same shape with x
  // halved and y quartered, exactly in float. After k steps it is
  // (-2^-k, -12 4^-k), (0, 6 4^-k), (2^-k, -12 4^-k).
  const CubicBspline source = Make_Spline({{-1, -12}, {0, 6}, {1, -12}}, false);
  CubicBspline target(2, false);
  source.RefineTolerance(target, 0.0f);
  const int steps = CubicBspline::kMaxRefineSteps;
  const float x = std::ldexp(1.0f, -steps), y = std::ldexp(1.0f, -2 * steps);
  EXPECT_EQ(Points_Of(target), (Points{{-x, -12 * y}, {0, 6 * y}, {x, -12 * y}}));
}

// `count` points one pixel apart, alternately at y = 0 and y = 100: a polygon
// that a few steps do not make flat within 0.5.
Points Zigzag(int count) {
  Points zigzag;
  for (int i = 0; i < count; i++) zigzag.push_back({float(i), float((i % 2) * 100)});
  return zigzag;
}

TEST(RefineTolerance, StopsBeforeTheCountLimit) {
  // A zigzag of 20000 points is never flat within 0.5: 40000 points is as far
  // as it can go, since the next step would make 80000.
  const CubicBspline source = Spline_From_Parts(Zigzag(20000), true);
  CubicBspline target(2, true);
  source.RefineTolerance(target, 0.5f);
  EXPECT_EQ(target.N(), 40000);
  EXPECT_FALSE(target.Within_Tolerance(0.5f));
}

TEST(RefineTolerance, TakesAStepToExactlyTheCountLimit) {
  // 65535 points fit: open zigzags get there in a first step (32769 points)
  // or in a second one (16386, then 32769), and stop there.
  for (int count : {32769, 16386}) {
    const CubicBspline source = Spline_From_Parts(Zigzag(count), false);
    CubicBspline target(2, false);
    source.RefineTolerance(target, 0.5f);
    EXPECT_EQ(target.N(), 65535) << count << " points";
    EXPECT_FALSE(target.Loop());
  }
}

TEST(RefineTolerance, CopiesTheSourceWhenNoStepFits) {
  const Points zigzag = Zigzag(32768);
  const CubicBspline source = Spline_From_Parts(zigzag, true);
  CubicBspline target = Make_Spline({{1, 2, 3}}, false, 3);
  source.RefineTolerance(target, 0.5f);
  EXPECT_EQ(target.D(), 2);
  EXPECT_TRUE(target.Loop());
  EXPECT_EQ(Points_Of(target), zigzag);
}

}  // namespace
