// Exact bounds against dense sampling of the de Boor curve refined by
// golden-section search; Bezier segments against the curve at many
// parameters; the SVG path's segments; and the refused calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

#include <bspline/cubic_bspline.h>
#include "geometry_reference.h"
#include "spline_test_support.h"

namespace {

using geometry::Polygon;

// Bezier_Segments fills a buffer that the caller sizes: four points of D floats for each segment,
// segment after segment. The tests below index by that layout, so coordinate j of point k in
// segment i is at 4 * D * i + k * D + j.
std::vector<float> Bezier_Of(const CubicBspline& spline) {
  std::vector<float> out(4 * static_cast<size_t>(spline.D()) * spline.Segment_Count());
  spline.Bezier_Segments(out.data());
  return out;
}

// The cubic Bezier curve of four points at u, by de Casteljau's recursion in double.
std::vector<double> De_Casteljau(const float* points, size_t d, double u) {
  std::vector<double> out(d);
  for (size_t j = 0; j < d; j++) {
    double b[4];
    for (int k = 0; k < 4; k++) b[k] = points[k * d + j];
    // Each pass blends neighbours in place and leaves one value fewer. Going up in k matters,
    // because b[k + 1] must still hold the previous level's value. With 0, 0, 0, 8 and u = 0.5 the
    // passes give 0, 0, 4, then 0, 2, then 1, which is 8 u^3.
    for (int level = 3; level > 0; level--) {
      for (int k = 0; k < level; k++) b[k] = (1 - u) * b[k] + u * b[k + 1];
    }
    out[j] = b[0];
  }
  return out;
}

TEST(Bounds, AreTheCurvesExtremesNotThePolygons) {
  // The closed square of side 100: the curve reaches x = 575 / 6 at the
  // middle of its right-hand segment, well inside the control points.
  const CubicBspline square = Make_Spline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  float low[2], high[2];
  square.Bounds(low, high);
  // That segment's control points have x = 0, 100, 100, 0, and the cubic B-spline weights at its
  // middle are 1/48, 23/48, 23/48, 1/48, so x = 4600 / 48 = 575 / 6. The opposite side gives 200 /
  // 48 = 25 / 6. The comparison is exact, so a result one float away fails.
  EXPECT_EQ(high[0], 575.0f / 6);
  EXPECT_EQ(high[1], 575.0f / 6);
  EXPECT_EQ(low[0], 25.0f / 6);
  EXPECT_EQ(low[1], 25.0f / 6);
}

TEST(Bounds, MatchDenseSamplingOfTheCurve) {
  for (const Polygon& shape : geometry::Shapes()) {
    SCOPED_TRACE(shape.what);
    const CubicBspline spline = Make_Spline(shape.points, shape.loop, shape.D());
    const geometry::Curve curve(shape);
    Point low(shape.D()), high(shape.D());
    spline.Bounds(low.data(), high.data());
    // The allowed error grows with the shape's scale, because float rounding is relative to the
    // size of the coordinates.
    const double scale = geometry::Scale(shape);
    for (size_t j = 0; j < shape.D(); j++) {
      EXPECT_NEAR(low[j], geometry::Lowest(curve, j), 1e-7 * scale) << j;
      EXPECT_NEAR(high[j], geometry::Highest(curve, j), 1e-7 * scale) << j;
    }
  }
}

TEST(Bezier, SegmentsAreTheCurveAtEveryParameter) {
  for (const Polygon& shape : geometry::Shapes()) {
    SCOPED_TRACE(shape.what);
    const CubicBspline spline = Make_Spline(shape.points, shape.loop, shape.D());
    const geometry::Curve curve(shape);
    const std::vector<float> bezier = Bezier_Of(spline);
    const size_t d = shape.D();
    // This has to stop the test on a mismatch: the loop below takes its count from the reference
    // curve but indexes a buffer sized by the spline's own count.
    ASSERT_EQ(spline.Segment_Count(), curve.End());
    const double scale = geometry::Scale(shape);
    for (int i = 0; i < curve.End(); i++) {
      const float* segment = &bezier[4 * d * i];
      // Both ends are included, and k / 32 is exact in double, so the parameter itself adds no
      // rounding error.
      for (int k = 0; k <= 32; k++) {
        const double u = k / 32.0;
        const std::vector<double> truth = curve.Point(i + u);
        const std::vector<double> got = De_Casteljau(segment, d, u);
        for (size_t j = 0; j < d; j++) EXPECT_NEAR(got[j], truth[j], 1.2e-7 * scale);
      }
      // Each segment starts where the one before ends, bit for bit.
      const int next = (i + 1) % curve.End();
      // On an open shape the last segment has next == 0 but no successor, so it is skipped. On a
      // closed one the same wrap checks that the last segment ends where the first begins.
      if (shape.loop || next != 0) {
        for (size_t j = 0; j < d; j++) EXPECT_EQ(segment[3 * d + j], bezier[4 * d * next + j]);
      }
    }
  }
}

// The path's commands and numbers, parsed back.
struct Parsed_Path {
  // Parallel to numbers: entry i of each belongs to the same command, and Z keeps an empty list so
  // that the indices stay aligned.
  std::vector<char> commands;
  std::vector<std::vector<float>> numbers;  // per command
};

Parsed_Path Parse(const std::string& path) {
  Parsed_Path parsed;
  std::istringstream in(path);
  // Words are split at white space, so a command letter must stand apart from its coordinates, and
  // each x,y pair must be one word. A command has to come first, since pairs go to the latest
  // list.
  for (std::string word; in >> word;) {
    if (word == "M" || word == "C" || word == "Z") {
      parsed.commands.push_back(word[0]);
      parsed.numbers.emplace_back();
      continue;
    }
    const size_t comma = word.find(',');
    // A missing comma is recorded as a failure but parsing goes on: npos + 1 wraps to 0, so both
    // conversions below read the whole word.
    EXPECT_NE(comma, std::string::npos) << word;
    parsed.numbers.back().push_back(std::strtof(word.substr(0, comma).c_str(), nullptr));
    parsed.numbers.back().push_back(std::strtof(word.substr(comma + 1).c_str(), nullptr));
  }
  return parsed;
}

TEST(SvgPath, HasAMoveOneCurvePerSegmentAndACloseWhenClosed) {
  for (bool loop : {false, true}) {
    const CubicBspline spline = Make_Spline(geometry::Random_Points(9, 2, 11, 500), loop);
    const Parsed_Path path = Parse(spline.Svg_Path());
    const std::vector<float> bezier = Bezier_Of(spline);
    const size_t segments = spline.Segment_Count();
    // Checked with ASSERT because the indices below rely on this count.
    ASSERT_EQ(path.commands.size(), 1 + segments + (loop ? 1 : 0));
    EXPECT_EQ(path.commands[0], 'M');
    EXPECT_EQ(path.numbers[0], (std::vector<float>{bezier[0], bezier[1]}));
    // A C command leaves out its segment's first point, which is where the path already stands. Of
    // the 8 floats per segment it carries the last 6: for s = 1, floats 10 to 15.
    for (size_t s = 0; s < segments; s++) {
      EXPECT_EQ(path.commands[1 + s], 'C');
      // The numbers read back as the Bezier points' floats exactly.
      EXPECT_EQ(path.numbers[1 + s], std::vector<float>(&bezier[8 * s + 2], &bezier[8 * s + 8]));
    }
    EXPECT_EQ(path.commands.back() == 'Z', loop);
  }
}

TEST(Geometry, RefusedCallsWriteNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::string what;
    CubicBspline spline;
    std::string bounds, bezier, svg;  // the problems reported, empty when accepted
  };
  // The three operations refuse different things: only the path needs two dimensions and finite
  // points, while all three need at least one segment.
  const Case cases[] = {
      {"closed, empty", CubicBspline(2, true), "No curve", "No curve", "No curve"},
      {"open, 3 points", Make_Spline({{0, 0}, {1, 1}, {2, 0}}, false), "No curve", "No curve",
       "No curve"},
      {"three dimensions", Make_Spline({{0, 0, 0}, {1, 1, 1}, {2, 0, 2}}, true, 3), "", "",
       "Dimension not 2"},
      {"NaN", Make_Spline({{0, 0}, {nan, 1}, {2, 0}}, true), "", "", "Control point not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Large enough for the biggest accepted case, three closed segments in three dimensions, which
    // takes 4 * 3 * 3 = 36 floats. The 7s mark what has not been written.
    std::vector<float> low(3, 7.0f), high(3, 7.0f), bezier(64, 7.0f);
    auto expected = [](const char* operation, const std::string& problem) {
      return problem.empty() ? "(nothing thrown)"
                             : "CubicBspline::" + std::string(operation) + " - " + problem;
    };
    EXPECT_EQ(Message_Thrown_By([&] { c.spline.Bounds(low.data(), high.data()); }),
              expected("Bounds", c.bounds));
    EXPECT_EQ(Message_Thrown_By([&] { c.spline.Bezier_Segments(bezier.data()); }),
              expected("Bezier_Segments", c.bezier));
    EXPECT_EQ(Message_Thrown_By([&] { c.spline.Svg_Path(); }), expected("Svg_Path", c.svg));
    // An accepted call overwrites its output, so the 7s are compared only after a refusal.
    if (!c.bounds.empty()) {
      EXPECT_EQ(low, std::vector<float>(3, 7.0f));
      EXPECT_EQ(high, std::vector<float>(3, 7.0f));
    }
    if (!c.bezier.empty()) {
      EXPECT_EQ(bezier, std::vector<float>(64, 7.0f));
    }
  }
}

}  // namespace
