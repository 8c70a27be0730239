// The benchmarks' speed limit: the curve algorithms of CubicBspline written
// over one contiguous array per polygon, for the closed two-dimensional
// splines the editor draws. It does the same float operations in the same
// order as the model, so its results are bit-identical, but it keeps its
// buffers from call to call and never allocates once they are large enough:
// what the hardware can do when storage costs nothing. It is no reference of
// what is right (the tests' model is tests/reference/reference_polygon.h),
// only of how fast the same arithmetic can go.
#ifndef BENCH_FLAT_SPLINE_H
#define BENCH_FLAT_SPLINE_H

#include <cstdint>
#include <utility>
#include <vector>

#include <bspline/cubic_bspline.h>

class FlatSpline {
 public:
  // The same limits as the model, so both stop refining at the same step.
  static constexpr int32_t kMaxControls = 65535;
  static constexpr int kMaxRefineSteps = 32;

  FlatSpline() = default;
  // A copy of a closed two-dimensional CubicBspline.
  explicit FlatSpline(const CubicBspline& spline) : xy_(2 * static_cast<size_t>(spline.N())) {
    for (uint16_t i = 0; i < spline.N(); i++) spline.C(i, &xy_[2 * static_cast<size_t>(i)]);
  }

  int32_t N() const { return static_cast<int32_t>(xy_.size() / 2); }
  const float* Point(int32_t i) const { return &xy_[2 * static_cast<size_t>(i)]; }
  const std::vector<float>& Coordinates() const { return xy_; }
  void Set_Point(int32_t i, const float p[2]) {
    xy_[2 * static_cast<size_t>(i)] = p[0];
    xy_[2 * static_cast<size_t>(i) + 1] = p[1];
  }

  // One subdivision step into target (not this object); 2n points.
  void Refine(FlatSpline& target) const {
    const int32_t n = N();
    target.xy_.resize(4 * static_cast<size_t>(n));
    float* out = target.xy_.data();
    // The last two edges wrap around to point 0; the others need no wrap.
    for (int32_t s = 0; s + 2 < n; s++)
      Refine_Edge(s, s + 1, s + 2, out + 4 * static_cast<size_t>(s));
    if (n >= 2) Refine_Edge(n - 2, n - 1, 0, out + 4 * static_cast<size_t>(n - 2));
    if (n >= 1) Refine_Edge(n - 1, 0, 1 % n, out + 4 * static_cast<size_t>(n - 1));
  }

  bool Within_Tolerance(float tol) const {
    const double limit = static_cast<double>(tol) * static_cast<double>(tol);
    const int32_t n = N();
    if (n < 3) return true;  // every triple's outer points coincide: nothing is tested
    for (int32_t s = 0; s + 2 < n; s++) {
      if (limit < Deviation2(s, s + 1, s + 2)) return false;
    }
    return !(limit < Deviation2(n - 2, n - 1, 0)) && !(limit < Deviation2(n - 1, 0, 1));
  }

  // True when every second difference P[s] - 2 P[s+1] + P[s+2] is at most
  // 8 tol long, in double, as the model tests it once a polygon is flat.
  bool Bends_Within(float tol) const {
    const double limit = 64.0 * static_cast<double>(tol) * static_cast<double>(tol);
    const int32_t n = N();
    for (int32_t s = 0; s < n; s++) {
      if (limit < Bend2(s, Wrap(s + 1), Wrap(Wrap(s + 1) + 1))) return false;
    }
    return true;
  }

  // Refines into target until flat and every second difference is within
  // 8 tol, with scratch as the second buffer.
  void RefineTolerance(FlatSpline& target, FlatSpline& scratch, float tol) const {
    if (2 * N() > kMaxControls) {
      target.xy_ = xy_;
      return;
    }
    Refine(target);
    for (int steps = 1; steps < kMaxRefineSteps; steps++) {
      if (2 * target.N() > kMaxControls) return;
      if (target.Within_Tolerance(tol) && target.Bends_Within(tol)) return;
      target.Refine(scratch);
      std::swap(target.xy_, scratch.xy_);
    }
  }

  // The caller keeps t within [0, 2^31), where truncation is the floor.
  void EvaluatePoint(float t, float out[2]) const {
    const int32_t i = static_cast<int32_t>(t);
    const float u = t - static_cast<float>(i);
    const float u2 = u * u;
    const float u3 = u * u2;
    const float w0 = -u3 + 3.0f * u2 - 3.0f * u + 1.0f;
    const float w1 = 3.0f * u3 - 6.0f * u2 + 4.0f;
    const float w2 = -3.0f * u3 + 3.0f * u2 + 3.0f * u + 1.0f;
    const float w3 = u3;
    const int32_t n = N();
    const int32_t first = i < n ? i : i % n;
    const float* p0 = Point(first);
    const float* p1 = Point(Wrap(first + 1));
    const float* p2 = Point(Wrap(first + 2));
    const float* p3 = Point(Wrap(first + 3));
    for (int j = 0; j < 2; j++) {
      float sum = 0.0f;
      sum = sum + p0[j] * w0;
      sum = sum + p1[j] * w1;
      sum = sum + p2[j] * w2;
      sum = sum + p3[j] * w3;
      out[j] = sum / 6.0f;
    }
  }

 private:
  int32_t Wrap(int32_t k) const { return k < N() ? k : k - N(); }

  // Edge midpoint of P[a]P[b], then P[b] moved towards its neighbours.
  void Refine_Edge(int32_t a, int32_t b, int32_t e, float out[4]) const {
    const float* pa = Point(a);
    const float* pb = Point(b);
    const float* pe = Point(e);
    for (int j = 0; j < 2; j++) {
      out[j] = (pa[j] + pb[j]) * 0.5f;
      out[2 + j] = (6.0f * pb[j] + pa[j] + pe[j]) * 0.125f;
    }
  }

  // Squared distance of P[b] from the line through P[a] and P[e]; 0 when
  // P[a] and P[e] coincide, as the untested case.
  float Deviation2(int32_t a, int32_t b, int32_t e) const {
    const float* pa = Point(a);
    const float* pb = Point(b);
    const float* pe = Point(e);
    float dot = 0.0f;
    float len2 = 0.0f;
    for (int j = 0; j < 2; j++) {
      const float offset = pb[j] - pa[j];
      const float chord = pe[j] - pa[j];
      dot = offset * chord + dot;
      len2 = chord * chord + len2;
    }
    if (len2 == 0.0f) return 0.0f;
    float dist2 = 0.0f;
    for (int j = 0; j < 2; j++) {
      const float chord = pe[j] - pa[j];
      const float foot = (dot * chord) / len2 + pa[j];
      const float off = pb[j] - foot;
      dist2 = off * off + dist2;
    }
    return dist2;
  }

  // The squared length of P[a] - 2 P[b] + P[e], in double.
  double Bend2(int32_t a, int32_t b, int32_t e) const {
    double bend2 = 0.0;
    for (int j = 0; j < 2; j++) {
      const double bend = static_cast<double>(Point(a)[j]) - 2.0 * Point(b)[j] + Point(e)[j];
      bend2 = bend * bend + bend2;
    }
    return bend2;
  }

  std::vector<float> xy_;  // x0 y0 x1 y1 ...
};

#endif
