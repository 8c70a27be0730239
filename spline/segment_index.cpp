// The nearest point of the curve: SegmentIndex, and CubicBspline::Nearest,
// which scans the segments in order with the same boxes and the same
// examination of each segment, and so finds the same point.
//
// On one segment the squared distance D(u) = |C(u) - p|^2 is a polynomial
// of degree 6, smooth also where the curve has a cusp or crosses itself; its
// minima on [0, 1] are at the ends or where D'(u) = 2 (C - p).C' (degree 5)
// changes sign from negative to positive. Those roots are isolated by the
// roots of the derivatives in turn (between two roots of D'' the function
// D' is monotone), down to a quadratic, and found by bisection. Each
// candidate becomes a float parameter, and the library's own point there
// is what is measured, so the distance returned is that of a point the
// library evaluates.
#include <bspline/segment_index.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "float_arithmetic_check.h"
#include "segment_polynomial.h"

namespace {

using segment_polynomial::kMaxDegree;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
const char kNoCurve[] = "CubicBspline::Nearest - No curve";

// ---- One segment ----

// The coefficients of D'(u) / 2 = (C(u) - p).C'(u) for the segment with
// control points P, p given in double.
void Distance_Slope(const float* const P[4], uint16_t d, const double* p, double e[6]) {
  for (int k = 0; k < 6; k++) e[k] = 0.0;
  for (uint16_t j = 0; j < d; j++) {
    double a[4];
    segment_polynomial::Power_Form(P[0][j], P[1][j], P[2][j], P[3][j], p[j], a);
    e[0] = e[0] + a[0] * a[1];
    e[1] = e[1] + (2.0 * a[0] * a[2] + a[1] * a[1]);
    e[2] = e[2] + 3.0 * (a[0] * a[3] + a[1] * a[2]);
    e[3] = e[3] + (4.0 * a[1] * a[3] + 2.0 * a[2] * a[2]);
    e[4] = e[4] + 5.0 * a[2] * a[3];
    e[5] = e[5] + 3.0 * a[3] * a[3];
  }
}

// The box of a segment's Bezier control points, which holds the segment,
// widened by more than the rounding of a float evaluation of it (each
// coordinate a sum of four products with weights up to 6, divided by 6: a
// few units in the last place of the largest control coordinate), and by
// the smallest normal float for results that underflow.
void Segment_Box(const float* const P[4], uint16_t d, double* box) {
  constexpr double kRounding = 1.0 / (1 << 17);
  constexpr double kSmallest = 1.1754943508222875e-38;  // FLT_MIN
  for (uint16_t j = 0; j < d; j++) {
    const double p0 = P[0][j], p1 = P[1][j], p2 = P[2][j], p3 = P[3][j];
    const double bezier[4] = {(p0 + 4.0 * p1 + p2) / 6.0, (2.0 * p1 + p2) / 3.0,
                              (p1 + 2.0 * p2) / 3.0, (p1 + 4.0 * p2 + p3) / 6.0};
    double low = bezier[0], high = bezier[0], largest = 0.0;
    for (int k = 0; k < 4; k++) {
      low = bezier[k] < low ? bezier[k] : low;
      high = bezier[k] > high ? bezier[k] : high;
      const double size = std::fabs(static_cast<double>(P[k][j]));
      largest = size > largest ? size : largest;
    }
    const double margin = largest * kRounding + kSmallest;
    box[j] = low - margin;
    box[d + j] = high + margin;
  }
}

double Box_Distance2(const double* box, uint16_t d, const double* p) {
  double sum = 0.0;
  for (uint16_t j = 0; j < d; j++) {
    double gap = 0.0;
    if (p[j] < box[j]) gap = box[j] - p[j];
    if (p[j] > box[d + j]) gap = p[j] - box[d + j];
    // A NaN box gives a NaN distance, which never prunes.
    if (std::isnan(box[j]) || std::isnan(box[d + j])) gap = std::nan("");
    sum = sum + gap * gap;
  }
  return sum;
}

// The best point so far: the lowest squared distance, and the lowest
// parameter among equals.
struct Best {
  double distance2 = kInfinity;
  float t = 0.0f;
  bool found = false;

  void Offer(double candidate2, float candidate_t) {
    if (candidate2 < distance2 || (found && candidate2 == distance2 && candidate_t < t)) {
      distance2 = candidate2;
      t = candidate_t;
      found = true;
    }
  }
};

// The query: p in double, a buffer for curve points, and the best so far.
// `evaluate(t, out)` is the spline's Curve_Point.
template <class Evaluate>
class Search {
 public:
  Search(const float* query, uint16_t d, int32_t count, bool loop, Evaluate evaluate)
      : d_(d), count_(count), loop_(loop), evaluate_(std::move(evaluate)), p_(query, query + d),
        point_(d) {}

  const double* P() const { return p_.data(); }
  bool Prunes(double box_distance2) const { return box_distance2 > best_.distance2; }

  // Offers the ends of segment i and the minima of the distance inside it.
  void Examine(int32_t i, const float* const P[4]) {
    double e[6];
    Distance_Slope(P, d_, p_.data(), e);
    double minima[kMaxDegree];
    const int count = segment_polynomial::Unit_Roots(e, 5, true, minima);
    Offer(i, 0.0);
    for (int k = 0; k < count; k++) Offer(i, minima[k]);
    Offer(i, 1.0);
  }

  // Writes the result as Nearest returns it.
  float Finish(float* point, float* t) {
    *t = best_.t;
    evaluate_(best_.t, point);
    if (best_.found) return static_cast<float>(std::sqrt(best_.distance2));
    return static_cast<float>(std::sqrt(Distance2(point)));
  }

 private:
  // The float parameter of u on segment i; the end of a closed curve is its start.
  float Parameter(int32_t i, double u) const {
    const auto t = static_cast<float>(static_cast<double>(i) + u);
    return loop_ && t >= static_cast<float>(count_) ? 0.0f : t;
  }

  double Distance2(const float* point) const {
    double sum = 0.0;
    for (uint16_t j = 0; j < d_; j++) {
      const double gap = static_cast<double>(point[j]) - p_[j];
      sum = sum + gap * gap;
    }
    return sum;
  }

  void Offer(int32_t i, double u) {
    const float t = Parameter(i, u);
    evaluate_(t, point_.data());
    best_.Offer(Distance2(point_.data()), t);
  }

  uint16_t d_;
  int32_t count_;
  bool loop_;
  Evaluate evaluate_;
  std::vector<double> p_;
  std::vector<float> point_;
  Best best_;
};

void Check_Point(const float* p, uint16_t d) {
  for (uint16_t j = 0; j < d; j++) {
    if (!std::isfinite(p[j])) throw new GenericException("CubicBspline::Nearest - Point not finite");
  }
}

}  // namespace

SegmentIndex::SegmentIndex(const CubicBspline& source) : spline(source) {
  if (!spline.Has_Curve()) throw new GenericException(kNoCurve);
  const int32_t segments = spline.Segment_Count();
  first.reserve(2 * static_cast<size_t>(segments));
  second.reserve(2 * static_cast<size_t>(segments));
  boxes.reserve(4 * static_cast<size_t>(segments) * spline.D());
  Build(0, segments);
}

int32_t SegmentIndex::Build(int32_t first_segment, int32_t last_segment) {
  const auto node = static_cast<int32_t>(first.size());
  const uint16_t d = spline.D();
  first.push_back(first_segment);
  second.push_back(-1);
  boxes.resize(boxes.size() + 2 * static_cast<size_t>(d));
  if (last_segment - first_segment == 1) {
    const float* P[4];
    spline.Segment_Points(first_segment, P);
    Segment_Box(P, d, &boxes[2 * static_cast<size_t>(d) * node]);
    return node;
  }
  const int32_t middle = first_segment + (last_segment - first_segment) / 2;
  const int32_t left = Build(first_segment, middle);
  const int32_t right = Build(middle, last_segment);
  second[node] = right;
  // The vector may have grown: take the pointers only now.
  double* box = &boxes[2 * static_cast<size_t>(d) * node];
  const double* a = Box(left);
  const double* b = Box(right);
  for (uint16_t j = 0; j < d; j++) {
    box[j] = a[j] < b[j] ? a[j] : b[j];
    box[d + j] = a[d + j] > b[d + j] ? a[d + j] : b[d + j];
    if (std::isnan(a[j]) || std::isnan(b[j])) box[j] = a[j] + b[j];
    if (std::isnan(a[d + j]) || std::isnan(b[d + j])) box[d + j] = a[d + j] + b[d + j];
  }
  return node;
}

double SegmentIndex::Box_Distance2(int32_t k, const double* p) const {
  return ::Box_Distance2(Box(k), spline.D(), p);
}

float SegmentIndex::Nearest(const float* p, float* point, float* t) const {
  Check_Point(p, spline.D());
  auto evaluate = [this](float at, float* out) { spline.Curve_Point(at, out); };
  Search<decltype(evaluate)> search(p, spline.D(), spline.N(), spline.Loop(), evaluate);
  // Depth-first, the nearer child first (the earlier one on a tie, so that
  // low parameters come first), skipping what the best so far prunes.
  std::vector<std::pair<int32_t, double>> stack = {{0, Box_Distance2(0, search.P())}};
  while (!stack.empty()) {
    const auto [node, distance2] = stack.back();
    stack.pop_back();
    if (search.Prunes(distance2)) continue;
    if (second[node] < 0) {
      const float* P[4];
      spline.Segment_Points(first[node], P);
      search.Examine(first[node], P);
      continue;
    }
    const int32_t a = node + 1;
    const int32_t b = second[node];
    const double da = Box_Distance2(a, search.P());
    const double db = Box_Distance2(b, search.P());
    if (db < da) {
      stack.emplace_back(a, da);
      stack.emplace_back(b, db);
    } else {
      stack.emplace_back(b, db);
      stack.emplace_back(a, da);
    }
  }
  return search.Finish(point, t);
}

float CubicBspline::Nearest(const float* p, float* point, float* t) const {
  if (!Has_Curve()) throw new GenericException(kNoCurve);
  Check_Point(p, d);
  auto evaluate = [this](float at, float* out) { Curve_Point(at, out); };
  Search<decltype(evaluate)> search(p, d, n, loop, evaluate);
  std::vector<double> box(2 * static_cast<size_t>(d));
  const int32_t segments = Segment_Count();
  for (int32_t i = 0; i < segments; i++) {
    const float* P[4];
    Segment_Points(i, P);
    Segment_Box(P, d, box.data());
    if (!search.Prunes(::Box_Distance2(box.data(), d, search.P()))) search.Examine(i, P);
  }
  return search.Finish(point, t);
}
