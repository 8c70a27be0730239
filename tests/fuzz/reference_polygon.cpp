#include "reference_polygon.h"

#include <cmath>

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

bool ReferencePolygon::BendsWithin(float tol) const {
  const double limit = 64.0 * static_cast<double>(tol) * static_cast<double>(tol);
  const std::size_t n = count_;
  const std::size_t tested = loop_ ? n : (n < 2 ? 0 : n - 2);
  for (std::size_t s = 0; s < tested; s++) {
    const float* a = Point(s % n);
    const float* b = Point((s + 1) % n);
    const float* e = Point((s + 2) % n);
    double bend2 = 0.0;
    for (uint16_t j = 0; j < d_; j++) {
      const double bend = static_cast<double>(a[j]) - 2.0 * static_cast<double>(b[j]) + e[j];
      bend2 = bend * bend + bend2;
    }
    if (limit < bend2) return false;
  }
  return true;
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

ReferencePolygon::Expected ReferencePolygon::Evaluate(float t, uint16_t j, bool derivative) const {
  const double segment = std::floor(static_cast<double>(t));
  const double u = static_cast<double>(t) - segment;
  const double v = 1.0 - u;
  // The uniform cubic B-spline basis and its derivative, in closed form.
  const double point_basis[4] = {v * v * v / 6.0, (3.0 * u * u * u - 6.0 * u * u + 4.0) / 6.0,
                                 (-3.0 * u * u * u + 3.0 * u * u + 3.0 * u + 1.0) / 6.0,
                                 u * u * u / 6.0};
  const double slope_basis[4] = {-v * v / 2.0, (3.0 * u * u - 4.0 * u) / 2.0,
                                 (-3.0 * u * u + 2.0 * u + 1.0) / 2.0, u * u / 2.0};
  const double* basis = derivative ? slope_basis : point_basis;

  Expected expected{0.0, 1e-35, true, true};
  const auto first = static_cast<uint64_t>(segment);
  double magnitude = 0.0;
  for (uint64_t k = 0; k < 4; k++) {
    const uint64_t index = loop_ ? (first + k) % count_ : first + k;
    const float coordinate = Point(static_cast<std::size_t>(index))[j];
    if (!std::isfinite(coordinate)) {
      expected.finite_inputs = false;
      continue;
    }
    if (std::fabs(coordinate) > 1e30f) expected.moderate_inputs = false;
    expected.value += coordinate * basis[k];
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
