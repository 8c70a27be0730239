// Coverage-guided fuzz target for the curve's geometry: Interpolate,
// Arc_Length, Bounds, Bezier_Segments, Svg_Path, Nearest and SegmentIndex
// (clang's libFuzzer, under the sanitizers of the fuzz preset).
//
// Input layout (make_geometry_seeds.py writes it): one byte for the
// dimension (low three bits, modulo 5) and the closed flag (bit 3), one for
// the count (modulo 48), the points' coordinates (FuzzInput::Value, which
// favours NaN, infinities and extremes), then operations, each an opcode
// byte and its operands (Session::Step). Every call must throw exactly when
// its documented conditions say, with the documented message, and then
// leave the spline and the caller's buffers untouched; calls that succeed
// are checked against what holds of any curve: the interpolant passes
// through its points, a length lies between the chord and the Bezier
// polygon, every evaluated point lies within the bounds and no nearer than
// the nearest point, the Bezier segments join and start at the knots, the
// SVG path has one C per segment, and the index answers as the scan does.
// Those checks apply to moderate coordinates (finite, at most 1e15 in
// magnitude), where float rounding has a bound; on others only the errors
// and the absence of crashes, hangs and sanitizer reports are checked.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>
#include <bspline/generic_exception.h>
#include <bspline/segment_index.h>
#include "fuzz_checks.h"
#include "fuzz_input.h"

namespace {

const char* g_operation = "setup";

void Expect_Thrown(const std::string& thrown, const std::string& expected) {
  if (thrown != expected) {
    const std::string detail = "'" + thrown + "', expected '" + expected + "'";
    Fail("wrong error:", detail.c_str());
  }
}

constexpr float kSentinel = -7.25f;

std::vector<float> Points_Of(const CubicBspline& spline) {
  std::vector<float> points(static_cast<size_t>(spline.N()) * spline.D());
  for (uint16_t i = 0; i < spline.N(); i++) spline.C(i, points.data() + i * spline.D());
  return points;
}

// The largest magnitude of the coordinates, infinity when one is not finite.
double Largest(const std::vector<float>& values) {
  double largest = 0.0;
  for (float x : values) {
    if (!std::isfinite(x)) return INFINITY;
    largest = std::fmax(largest, std::fabs(static_cast<double>(x)));
  }
  return largest;
}

constexpr double kModerate = 1e15;

double Distance(const float* a, const float* b, uint16_t d) {
  double sum = 0.0;
  for (uint16_t j = 0; j < d; j++) {
    const double gap = static_cast<double>(a[j]) - b[j];
    sum += gap * gap;
  }
  return std::sqrt(sum);
}

class Session {
 public:
  explicit Session(FuzzInput& in) : in_(in), spline_(0, false) {
    const uint8_t shape = in_.Byte();
    const auto d = static_cast<uint16_t>((shape & 7) % 5);
    spline_ = CubicBspline(d, (shape & 8) != 0);
    const int count = in_.Byte() % 48;
    std::vector<float> point(d);
    for (int i = 0; i < count; i++) {
      for (float& x : point) x = in_.Value();
      spline_.Append_Control(point.data());
    }
  }

  void Run() {
    while (!in_.Done()) Step();
  }

 private:
  uint16_t D() const { return spline_.D(); }
  int32_t Segments() const { return spline_.Segment_Count(); }
  float End() const { return static_cast<float>(Segments()); }

  void Step() {
    switch (in_.Byte() % 7) {
      case 0:
        return Interpolate();
      case 1:
        return Arc_Length();
      case 2:
        return Bounds();
      case 3:
        return Bezier();
      case 4:
        return Nearest();
      case 5:
        return Edit();
      default:
        return Resample();
    }
  }

  // Moves one point, or makes the polygon the curve's interpolant.
  void Edit() {
    g_operation = "edit";
    const uint16_t i = in_.Index(spline_.N());
    std::vector<float> point(D());
    for (float& x : point) x = in_.Value();
    if (i < spline_.N()) spline_.Set_Control(point.data(), i);
  }

  // Refines once, to vary the counts beyond the input's.
  void Resample() {
    g_operation = "refine";
    if (spline_.Refined_Count() <= 1024) spline_.Refine(spline_);
  }

  void Interpolate() {
    g_operation = "interpolate";
    const std::vector<float> before = Points_Of(spline_);
    const int32_t n = spline_.N();
    const bool loop = spline_.Loop();
    CubicBspline target(3, !loop);
    const float mark[3] = {kSentinel, kSentinel, kSentinel};
    target.Append_Control(mark);
    const std::string thrown = Thrown([&] { spline_.Interpolate(target); });
    if (n < (loop ? 3 : 2)) {
      Expect_Thrown(thrown, "CubicBspline::Interpolate - Too few points");
      EXPECT(target.N() == 1 && target.D() == 3 && target.Loop() == !loop);
      return;
    }
    Expect_Thrown(thrown, "");
    EXPECT(target.N() == (loop ? n : n + 2) && target.D() == D() && target.Loop() == loop);
    const double largest = Largest(before);
    if (!(largest <= kModerate)) return;
    // Control points are at most a few times the points, so the rounding
    // of the solve and of the evaluation stays within this.
    const double bound = 1e-5 * largest + 1e-30;
    std::vector<float> at(D());
    for (int32_t i = 0; i < n; i++) {
      if (i < target.Segment_Count()) {
        target.EvaluatePoint(static_cast<float>(i), at.data());
      } else {
        float t = 0.0f;  // the end of an open curve: its limit, found by Nearest
        target.Nearest(before.data() + static_cast<size_t>(i) * D(), at.data(), &t);
      }
      if (Distance(at.data(), before.data() + static_cast<size_t>(i) * D(), D()) >
          bound * std::sqrt(D() + 1.0))
        Fail("the interpolant misses a point");
    }
  }

  void Arc_Length() {
    g_operation = "arc length";
    const float t0 = in_.Parameter(spline_.N() + 3);
    const float t1 = (in_.Byte() & 1) ? End() : in_.Parameter(spline_.N() + 3);
    const float tolerance = (in_.Byte() & 1) ? 1e-6f : in_.Value();
    double length = -1.0;
    const std::string thrown = Thrown([&] { length = spline_.Arc_Length(t0, t1, tolerance); });
    if (Segments() == 0) return Expect_Thrown(thrown, "CubicBspline::Arc_Length - No curve");
    if (!(t0 >= 0.0f && t0 <= t1 && t1 <= End()))
      return Expect_Thrown(thrown, "CubicBspline::Arc_Length - Parameter value out of range");
    if (!(tolerance > 0.0f && std::isfinite(tolerance)))
      return Expect_Thrown(thrown, "CubicBspline::Arc_Length - Bad tolerance");
    Expect_Thrown(thrown, "");
    const std::vector<float> points = Points_Of(spline_);
    if (!(Largest(points) <= kModerate)) return;
    EXPECT(length >= 0.0);
    // Between the chord and the length of the Bezier control polygons of
    // the segments it covers, up to the tolerance and float rounding.
    std::vector<float> a(D()), b(D());
    Point_At(t0, a.data());
    Point_At(t1, b.data());
    // The Bezier points and the ends are floats: below the normal range
    // their rounding is absolute, up to half the smallest subnormal each.
    const double rounding =
        1e-5 * Largest(points) +
        4.0 * D() * static_cast<double>(std::numeric_limits<float>::denorm_min());
    const double slack = rounding * (Segments() + 1);
    const double relative = std::fmax(static_cast<double>(tolerance), 1e-12);
    EXPECT(Distance(a.data(), b.data(), D()) <= length * (1 + relative) + slack);
    EXPECT(length <= Bezier_Polygon_Length(t0, t1) * (1 + relative) + slack);
  }

  void Point_At(float t, float* out) const {
    if (t < End()) {
      spline_.EvaluatePoint(t, out);
    } else {
      std::vector<float> bezier(4 * static_cast<size_t>(D()) * Segments());
      spline_.Bezier_Segments(bezier.data());
      std::copy(bezier.end() - D(), bezier.end(), out);
    }
  }

  double Bezier_Polygon_Length(float t0, float t1) const {
    std::vector<float> bezier(4 * static_cast<size_t>(D()) * Segments());
    spline_.Bezier_Segments(bezier.data());
    double length = 0.0;
    const auto first = static_cast<int32_t>(t0);
    for (int32_t s = first; s < Segments() && static_cast<float>(s) < t1; s++) {
      const float* b = bezier.data() + 4 * static_cast<size_t>(D()) * s;
      for (int k = 0; k < 3; k++) length += Distance(b + k * D(), b + (k + 1) * D(), D());
    }
    return length;
  }

  void Bounds() {
    g_operation = "bounds";
    std::vector<float> low(D() + 1, kSentinel), high(D() + 1, kSentinel);
    const std::string thrown = Thrown([&] { spline_.Bounds(low.data(), high.data()); });
    EXPECT(low[D()] == kSentinel && high[D()] == kSentinel);
    if (Segments() == 0) {
      Expect_Thrown(thrown, "CubicBspline::Bounds - No curve");
      EXPECT(low[0] == kSentinel && high[0] == kSentinel);
      return;
    }
    Expect_Thrown(thrown, "");
    const double largest = Largest(Points_Of(spline_));
    if (!(largest <= kModerate)) return;
    const double slack = 1e-6 * largest + 1e-30;
    std::vector<float> at(D());
    for (int k = 0; k < 16 * Segments(); k++) {
      spline_.EvaluatePoint(static_cast<float>(k) / 16.0f, at.data());
      for (uint16_t j = 0; j < D(); j++) {
        EXPECT(low[j] <= high[j]);
        EXPECT(at[j] >= low[j] - slack && at[j] <= high[j] + slack);
      }
    }
  }

  void Bezier() {
    g_operation = "bezier";
    const size_t size = 4 * static_cast<size_t>(D()) * Segments();
    std::vector<float> bezier(size + 1, kSentinel);
    const std::string thrown = Thrown([&] { spline_.Bezier_Segments(bezier.data()); });
    EXPECT(bezier[size] == kSentinel);
    std::string path;
    const std::string svg_thrown = Thrown([&] { path = spline_.Svg_Path(); });
    const std::vector<float> points = Points_Of(spline_);
    if (D() != 2) {
      Expect_Thrown(svg_thrown, "CubicBspline::Svg_Path - Dimension not 2");
    } else if (Segments() == 0) {
      Expect_Thrown(svg_thrown, "CubicBspline::Svg_Path - No curve");
    } else if (!(Largest(points) < INFINITY)) {
      Expect_Thrown(svg_thrown, "CubicBspline::Svg_Path - Control point not finite");
    } else {
      Expect_Thrown(svg_thrown, "");
      size_t curves = 0;
      for (size_t k = 0; k < path.size(); k++) curves += path[k] == 'C' ? 1 : 0;
      EXPECT(curves == static_cast<size_t>(Segments()));
      EXPECT(path.rfind("M ", 0) == 0);
      EXPECT((path.size() >= 2 && path.compare(path.size() - 2, 2, " Z") == 0) == spline_.Loop());
    }
    if (Segments() == 0) return Expect_Thrown(thrown, "CubicBspline::Bezier_Segments - No curve");
    Expect_Thrown(thrown, "");
    const size_t stride = 4 * static_cast<size_t>(D());
    for (int32_t s = 0; s + 1 < Segments(); s++) {
      for (uint16_t j = 0; j < D(); j++) {
        EXPECT(Same(bezier[s * stride + 3 * D() + j], bezier[(s + 1) * stride + j]));
      }
    }
    const double largest = Largest(points);
    if (!(largest <= kModerate)) return;
    std::vector<float> at(D());
    for (int32_t s = 0; s < Segments(); s++) {
      spline_.EvaluatePoint(static_cast<float>(s), at.data());
      const double gap = Distance(at.data(), bezier.data() + s * stride, D());
      EXPECT(gap <= 1e-6 * largest * std::sqrt(D()) + 1e-30);
    }
  }

  void Nearest() {
    g_operation = "nearest";
    std::vector<float> p(D());
    for (float& x : p) x = (in_.Byte() & 1) ? in_.Value() : static_cast<float>(in_.Word()) / 64.0f;
    std::vector<float> point(D() + 1, kSentinel);
    float t = kSentinel;
    float distance = 0.0f;
    const std::string thrown =
        Thrown([&] { distance = spline_.Nearest(p.data(), point.data(), &t); });
    bool finite = true;
    for (float x : p) finite = finite && std::isfinite(x);
    EXPECT(point[D()] == kSentinel);
    if (Segments() == 0 || !finite) {
      Expect_Thrown(thrown, Segments() == 0 ? "CubicBspline::Nearest - No curve"
                                            : "CubicBspline::Nearest - Point not finite");
      EXPECT(t == kSentinel && (D() == 0 || point[0] == kSentinel));
      if (Segments() == 0) {
        Expect_Thrown(Thrown([&] { SegmentIndex index(spline_); }),
                      "CubicBspline::Nearest - No curve");
      }
      return;
    }
    Expect_Thrown(thrown, "");
    // The index answers as the scan does, bit for bit.
    const SegmentIndex index(spline_);
    std::vector<float> indexed(D() + 1, kSentinel);
    float indexed_t = kSentinel;
    const float indexed_distance = index.Nearest(p.data(), indexed.data(), &indexed_t);
    EXPECT(Same(indexed_t, t) && Same(indexed_distance, distance));
    for (uint16_t j = 0; j < D(); j++) EXPECT(Same(indexed[j], point[j]));
    EXPECT(t >= 0.0f && (spline_.Loop() ? t < End() : t <= End()));
    const std::vector<float> points = Points_Of(spline_);
    const double largest = std::fmax(Largest(points), Largest(p));
    if (!(largest <= kModerate)) return;
    const double slack = 1e-5 * largest + 1e-30;
    std::vector<float> at(D());
    Point_At(t, at.data());
    // The library's own point at t; at the end of an open curve its limit,
    // which the last Bezier point gives to rounding.
    for (uint16_t j = 0; j < D(); j++) {
      if (t < End()) {
        EXPECT(Same(at[j], point[j]));
      } else {
        EXPECT(std::fabs(static_cast<double>(at[j]) - point[j]) <= 1e-6 * largest + 1e-30);
      }
    }
    EXPECT(std::fabs(Distance(at.data(), p.data(), D()) - distance) <= 1e-6 * distance + 1e-30);
    for (int k = 0; k < 16 * Segments(); k++) {
      spline_.EvaluatePoint(static_cast<float>(k) / 16.0f, at.data());
      if (Distance(at.data(), p.data(), D()) < distance - slack) Fail("a sampled point is nearer");
    }
  }

  FuzzInput& in_;
  CubicBspline spline_;
};

}  // namespace

void Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "geometry fuzzer: %s %s\n  in %s\n", what, detail, g_operation);
  std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  g_operation = "setup";
  FuzzInput in(data, size);
  Run_Session<Session>(in);
  return 0;
}
