#include "reference_polygon.h"

#include <algorithm>
#include <cmath>

namespace {

// de Boor's recursion for a uniform B-spline of the given degree on the
// degree + 1 coefficients q of one knot span, at local parameter u (the
// knots are t_j = j, the span [degree, degree + 1)).
double DeBoor(double q[4], int degree, double u) {
  const double x = degree + u;
  for (int r = 1; r <= degree; r++) {
    for (int j = degree; j >= r; j--) {
      const double alpha = (x - j) / (degree + 1 - r);
      q[j] = (1 - alpha) * q[j - 1] + alpha * q[j];
    }
  }
  return q[degree];
}

}  // namespace

ReferencePolygon::ReferencePolygon(const std::vector<std::vector<float>>& points, bool loop)
    : d_(points.empty() ? 0 : static_cast<uint16_t>(points[0].size())), loop_(loop) {
  for (const std::vector<float>& p : points) Append(p.data());
}

std::vector<std::vector<float>> ReferencePolygon::Points() const {
  std::vector<std::vector<float>> points;
  for (std::size_t i = 0; i < count_; i++) points.emplace_back(Point(i), Point(i) + d_);
  return points;
}

void ReferencePolygon::Append(const float* p) {
  coords_.insert(coords_.end(), p, p + d_);
  count_++;
}

void ReferencePolygon::Set(std::size_t i, const float* p) {
  for (uint16_t j = 0; j < d_; j++) coords_[i * d_ + j] = p[j];
}

void ReferencePolygon::Erase(std::size_t i) {
  const auto first = coords_.begin() + static_cast<std::ptrdiff_t>(i * d_);
  coords_.erase(first, first + d_);
  count_--;
}

void ReferencePolygon::Clear() {
  coords_.clear();
  count_ = 0;
}

std::size_t ReferencePolygon::RefinedCount() const {
  if (loop_) return 2 * count_;
  return count_ < 2 ? 0 : 2 * count_ - 3;
}

ReferencePolygon ReferencePolygon::Refined() const {
  // Walk the edges: each gives its midpoint, followed by the new position of
  // its end vertex when that vertex has a next neighbour (always, when closed).
  ReferencePolygon out(d_, loop_);
  const std::size_t n = count_;
  const std::size_t edges = loop_ ? n : (n < 2 ? 0 : n - 1);
  std::vector<float> point(d_);
  for (std::size_t k = 0; k < edges; k++) {
    const float* a = Point(k);
    const float* b = Point((k + 1) % n);
    for (uint16_t j = 0; j < d_; j++) point[j] = (a[j] + b[j]) * 0.5f;
    out.Append(point.data());
    const bool has_next = loop_ || k + 2 < n;
    if (!has_next) continue;
    const float* e = Point((k + 2) % n);
    for (uint16_t j = 0; j < d_; j++) point[j] = (6.0f * b[j] + a[j] + e[j]) * 0.125f;
    out.Append(point.data());
  }
  return out;
}

bool ReferencePolygon::Flat(float tol) const {
  const double limit = static_cast<double>(tol) * static_cast<double>(tol);
  const std::size_t n = count_;
  const std::size_t tested = loop_ ? n : (n < 2 ? 0 : n - 2);
  std::vector<float> offset(d_), chord(d_), foot(d_);
  for (std::size_t s = 0; s < tested; s++) {
    const float* a = Point(s % n);
    const float* b = Point((s + 1) % n);
    const float* e = Point((s + 2) % n);
    float dot = 0.0f;
    float len2 = 0.0f;
    for (uint16_t j = 0; j < d_; j++) {
      offset[j] = b[j] - a[j];
      chord[j] = e[j] - a[j];
      dot = offset[j] * chord[j] + dot;
      len2 = chord[j] * chord[j] + len2;
    }
    if (len2 == 0.0f) continue;
    float dist2 = 0.0f;
    for (uint16_t j = 0; j < d_; j++) {
      foot[j] = (dot * chord[j]) / len2 + a[j];
      const float gap = b[j] - foot[j];
      dist2 = gap * gap + dist2;
    }
    if (limit < dist2) return false;
  }
  return true;
}

double ReferencePolygon::LargestSquaredBend() const {
  const std::size_t n = count_;
  const std::size_t tested = loop_ ? n : (n < 2 ? 0 : n - 2);
  double largest = 0.0;
  for (std::size_t s = 0; s < tested; s++) {
    const float* a = Point(s % n);
    const float* b = Point((s + 1) % n);
    const float* e = Point((s + 2) % n);
    double bend2 = 0.0;
    for (uint16_t j = 0; j < d_; j++) {
      const double bend = static_cast<double>(a[j]) - 2.0 * static_cast<double>(b[j]) + e[j];
      bend2 = bend * bend + bend2;
    }
    largest = std::max(largest, bend2);  // a NaN bend is passed over, as by a comparison
  }
  return largest;
}

bool ReferencePolygon::BendsWithin(float tol) const {
  const double limit = 64.0 * static_cast<double>(tol) * static_cast<double>(tol);
  return !(limit < LargestSquaredBend());
}

std::optional<ReferencePolygon> ReferencePolygon::RefinedToTolerance(float tol,
                                                                     std::size_t budget) const {
  if (RefinedCount() > kMaxPoints) return *this;
  if (RefinedCount() > budget) return std::nullopt;
  ReferencePolygon result = Refined();
  for (int step = 1; step < kMaxRefineSteps; step++) {
    if (result.RefinedCount() > kMaxPoints || (result.Flat(tol) && result.BendsWithin(tol))) break;
    if (result.RefinedCount() > budget) return std::nullopt;
    result = result.Refined();
  }
  return result;
}

bool ReferencePolygon::InDomain(float t) const {
  const double x = t;  // NaN fails every comparison below
  if (!(x >= 0.0 && x < 2147483648.0)) return false;
  if (loop_) return count_ > 0;
  return x < static_cast<double>(count_) - 3.0;
}

std::size_t ReferencePolygon::SegmentIndex(uint64_t first, uint64_t k) const {
  return static_cast<std::size_t>(loop_ ? (first % count_ + k) % count_ : first + k);
}

std::vector<float> ReferencePolygon::FloatBlend(float t, const float w[4]) const {
  const auto first = static_cast<uint64_t>(std::floor(t));
  std::vector<float> out(d_, 0.0f);
  for (uint64_t k = 0; k < 4; k++) {
    const float* p = Point(SegmentIndex(first, k));
    for (uint16_t j = 0; j < d_; j++) out[j] = out[j] + p[j] * w[k];
  }
  for (uint16_t j = 0; j < d_; j++) out[j] = out[j] / 6.0f;
  return out;
}

std::vector<float> ReferencePolygon::FloatPoint(float t) const {
  const float u = t - std::floor(t);
  const float u2 = u * u;
  const float u3 = u * u2;
  const float w[4] = {-u3 + 3 * u2 - 3 * u + 1, 3 * u3 - 6 * u2 + 4, -3 * u3 + 3 * u2 + 3 * u + 1,
                      u3};
  return FloatBlend(t, w);
}

std::vector<float> ReferencePolygon::FloatDerivative(float t) const {
  const float u = t - std::floor(t);
  const float u2 = u * u;
  const float w[4] = {-3 * u2 + 6 * u - 3, 9 * u2 - 12 * u, -9 * u2 + 6 * u + 3, 3 * u2};
  return FloatBlend(t, w);
}

double ReferencePolygon::DeBoorCoordinate(double t, uint16_t j, bool derivative) const {
  // The end of an open curve, t = Count() - 3, is its last segment at u = 1.
  const double last = static_cast<double>(count_) - 4.0;
  const double segment = loop_ ? std::floor(t) : std::min(std::floor(t), last);
  const auto first = static_cast<uint64_t>(segment);
  double q[4];
  for (uint64_t k = 0; k < 4; k++) q[k] = Point(SegmentIndex(first, k))[j];
  if (!derivative) return DeBoor(q, 3, t - segment);
  // The derivative of a uniform cubic B-spline is the uniform quadratic
  // B-spline of the differences of its control points.
  for (int k = 0; k < 3; k++) q[k] = q[k + 1] - q[k];
  return DeBoor(q, 2, t - segment);
}

std::vector<double> ReferencePolygon::DeBoorPoint(double t) const {
  std::vector<double> out(d_);
  for (uint16_t j = 0; j < d_; j++) out[j] = DeBoorCoordinate(t, j, false);
  return out;
}

std::vector<double> ReferencePolygon::DeBoorDerivative(double t) const {
  std::vector<double> out(d_);
  for (uint16_t j = 0; j < d_; j++) out[j] = DeBoorCoordinate(t, j, true);
  return out;
}

ReferencePolygon::Expected ReferencePolygon::Evaluate(float t, uint16_t j, bool derivative) const {
  Expected expected{DeBoorCoordinate(t, j, derivative), 1e-35, true, true};
  const auto first = static_cast<uint64_t>(std::floor(static_cast<double>(t)));
  double magnitude = 0.0;
  for (uint64_t k = 0; k < 4; k++) {
    const float coordinate = Point(SegmentIndex(first, k))[j];
    if (!std::isfinite(coordinate)) {
      expected.finite_inputs = false;
      continue;
    }
    if (std::fabs(coordinate) > 1e30f) expected.moderate_inputs = false;
    magnitude += std::fabs(coordinate);
  }
  // A float evaluation errs by little: each weight (at most 6, from terms of
  // at most 12) by a few half-units of 1e-6, which is about 3e-7 of each
  // point once divided by 6, and the four products and sums add about 3e-7
  // of the summed magnitudes more. 2e-6 of the summed magnitudes leaves a
  // margin of three, yet a wrong weight or index shows as soon as the
  // control points involved differ by more than that.
  expected.bound += 2e-6 * magnitude;
  return expected;
}
