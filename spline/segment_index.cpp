// The nearest point of the curve: SegmentIndex, and CubicBspline::Nearest,
// which scans the segments with the same bounds and the same examination of
// each segment, and so finds the same point.
//
// On one segment the squared distance D(u) = |C(u) - p|^2 is a polynomial
// of degree 6, smooth also where the curve has a cusp or crosses itself; its
// minima on [0, 1] are at the ends or where D'(u) / 2 = (C - p).C' (degree
// 5) changes sign from negative to positive. Those roots are isolated by the
// roots of the derivatives in turn (between two roots of D'' the function D'
// is monotone), down to a quadratic, and found by bisection. The search
// compares the exact distances in double, which makes it independent of the
// order segments are examined in, and so of the index; the winner's
// parameter is rounded to float, and the library's own point there is what
// Nearest returns, with its distance.
#include <bspline/segment_index.h>

#include <algorithm>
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

// Distances this close, relative to the coordinates' scale, count as
// equal: far below what a float result can resolve (6e-8 of the scale), far
// above the double rounding of the distances and bounds (1e-16 of it).
constexpr double kTie = 1e-12;

// ---- One segment ----

// The power forms of the segment's coordinates relative to p: coordinate j
// of C(u) - p is a[4 j] + a[4 j + 1] u + a[4 j + 2] u^2 + a[4 j + 3] u^3.
void Relative_Power_Form(const float* const P[4], size_t d, const double* p, double* a) {
  for (size_t j = 0; j < d; j++) {
    segment_polynomial::Power_Form(P[0][j], P[1][j], P[2][j], P[3][j], p[j], a + 4 * j);
  }
}

// The coefficients of D'(u) / 2 = (C(u) - p).C'(u) from those power forms.
void Distance_Slope(const double* a, size_t d, double e[6]) {
  for (int k = 0; k < 6; k++) e[k] = 0.0;
  for (size_t j = 0; j < d; j++) {
    const double* c = a + 4 * j;
    e[0] = e[0] + c[0] * c[1];
    e[1] = e[1] + (2.0 * c[0] * c[2] + c[1] * c[1]);
    e[2] = e[2] + 3.0 * (c[0] * c[3] + c[1] * c[2]);
    e[3] = e[3] + (4.0 * c[1] * c[3] + 2.0 * c[2] * c[2]);
    e[4] = e[4] + 5.0 * c[2] * c[3];
    e[5] = e[5] + 3.0 * c[3] * c[3];
  }
}

// D(u) of the segment with control points P, p in double, in the B-spline
// basis (segment_polynomial::Point_Value).
double Distance2_At(const float* const P[4], size_t d, const double* p, double u) {
  double sum = 0.0;
  for (size_t j = 0; j < d; j++) {
    const double v = segment_polynomial::Point_Value(P[0][j] - p[j], P[1][j] - p[j], P[2][j] - p[j],
                                                     P[3][j] - p[j], u);
    sum = sum + v * v;
  }
  return sum;
}

// ---- Lower bounds of a segment's distance ----

// The Bezier control points of a segment in double, coordinate j of point
// k at b[k d + j]: the segment lies in their convex hull.
void Bezier_Points(const float* const P[4], size_t d, double* b) {
  for (size_t j = 0; j < d; j++) {
    const double p0 = P[0][j], p1 = P[1][j], p2 = P[2][j], p3 = P[3][j];
    b[j] = (p0 + 4.0 * p1 + p2) / 6.0;
    b[d + j] = (2.0 * p1 + p2) / 3.0;
    b[2 * d + j] = (p1 + 2.0 * p2) / 3.0;
    b[3 * d + j] = (p1 + 4.0 * p2 + p3) / 6.0;
  }
}

// The box of a segment's Bezier points b, low corner then high: it holds
// the segment. NaN coordinates give a NaN box, which never prunes.
void Segment_Box(const double* b, size_t d, double* box) {
  for (size_t j = 0; j < d; j++) {
    double low = b[j], high = b[j];
    bool nan = std::isnan(b[j]);
    for (int k = 1; k < 4; k++) {
      low = std::fmin(low, b[k * d + j]);
      high = std::fmax(high, b[k * d + j]);
      nan = nan || std::isnan(b[k * d + j]);
    }
    box[j] = nan ? NAN : low;
    box[d + j] = nan ? NAN : high;
  }
}

// The squared distance from p to a box; 0 inside it, NaN for a NaN box.
double Box_Distance2(const double* box, size_t d, const double* p) {
  double sum = 0.0;
  for (size_t j = 0; j < d; j++) {
    double gap = 0.0;
    if (p[j] < box[j]) gap = box[j] - p[j];
    if (p[j] > box[d + j]) gap = p[j] - box[d + j];
    if (std::isnan(box[j])) gap = NAN;
    sum = sum + gap * gap;
  }
  return sum;
}

// The distance from p to the chord from b0 to b3, points of d coordinates.
double Chord_Distance(const double* b0, const double* b3, size_t d, const double* p) {
  double along = 0.0, length2 = 0.0;
  for (size_t j = 0; j < d; j++) {
    const double v = b3[j] - b0[j];
    along = along + (p[j] - b0[j]) * v;
    length2 = length2 + v * v;
  }
  double s = length2 > 0.0 ? along / length2 : 0.0;
  s = s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
  double sum = 0.0;
  for (size_t j = 0; j < d; j++) {
    const double gap = p[j] - (b0[j] + s * (b3[j] - b0[j]));
    sum = sum + gap * gap;
  }
  return std::sqrt(sum);
}

// A short segment's box is far larger than the segment is far from its
// chord, so a leaf has a second, tighter bound. The hull lies within
// h = Chord_Slack of the chord b0 b3, h the larger distance of b1 and b2
// from it (the distance from a convex set is convex, so over the hull it is
// greatest at a corner): no point of the segment is nearer to p than the
// chord's distance less h.
double Chord_Slack(const double* b, size_t d) {
  return std::fmax(Chord_Distance(b, b + 3 * d, d, b + d),
                   Chord_Distance(b, b + 3 * d, d, b + 2 * d));
}

// The square of that bound; NaN (which never prunes) for NaN points.
double Chord_Bound2(const double* b0, const double* b3, double slack, size_t d, const double* p) {
  const double gap = Chord_Distance(b0, b3, d, p) - slack;
  if (std::isnan(gap) || std::isnan(slack)) return NAN;
  return gap > 0.0 ? gap * gap : 0.0;
}

// The largest finite magnitude of the segment's control coordinates.
double Largest_Coordinate(const float* const P[4], size_t d) {
  double largest = 0.0;
  for (int k = 0; k < 4; k++) {
    for (size_t j = 0; j < d; j++) {
      const double size = std::fabs(static_cast<double>(P[k][j]));
      if (size <= std::numeric_limits<double>::max()) largest = std::fmax(largest, size);
    }
  }
  return largest;
}

// ---- The search ----

// A point of the curve offered as the nearest: its squared distance in
// double and its float parameter.
struct Candidate {
  double distance2;
  float t;
};

// The query: p in double, the least squared distance so far and the
// candidates near it. `evaluate(t, out)` is the spline's Curve_Point; scale
// is the largest magnitude of the spline's coordinates, to which the tie
// margin is relative.
template <class Evaluate>
class Search {
 public:
  Search(const float* query, size_t d, int32_t count, bool loop, double scale, Evaluate evaluate)
      : d_(d),
        count_(count),
        loop_(loop),
        evaluate_(std::move(evaluate)),
        p_(query, query + d),
        a_(4 * static_cast<size_t>(d)) {
    double size = scale;
    for (double x : p_) size = std::fmax(size, std::fabs(x));
    margin_ = kTie * size;
  }

  const double* P() const { return p_.data(); }
  // True when a segment whose squared distance is at least bound2 cannot
  // hold the nearest point, nor one that ties with it.
  bool Prunes(double bound2) const { return bound2 > limit_; }

  // Offers the ends of segment i and the minima of its distance between.
  void Examine(int32_t i, const float* const P[4]) {
    Relative_Power_Form(P, d_, p_.data(), a_.data());
    double e[6];
    Distance_Slope(a_.data(), d_, e);
    double minima[kMaxDegree];
    const int count = segment_polynomial::Unit_Roots(e, 5, true, minima);
    Offer(i, P, 0.0);
    for (int k = 0; k < count; k++) Offer(i, P, minima[k]);
    Offer(i, P, 1.0);
  }

  // Writes the result as Nearest returns it: the lowest parameter among
  // the candidates that tie with the least distance, the library's point
  // there, and that point's distance.
  float Finish(float* point, float* t) const {
    float chosen = 0.0f;
    bool found = false;
    for (const Candidate& c : near_) {
      if (c.distance2 <= limit_ && (!found || c.t < chosen)) {
        chosen = c.t;
        found = true;
      }
    }
    *t = chosen;
    evaluate_(chosen, point);
    double sum = 0.0;
    for (size_t j = 0; j < d_; j++) {
      const double gap = static_cast<double>(point[j]) - p_[j];
      sum = sum + gap * gap;
    }
    return static_cast<float>(std::sqrt(sum));
  }

 private:
  // The squared distances that tie with the best: within the margin of its distance.
  void Set_Best(double distance2) {
    best_ = distance2;
    const double limit = std::sqrt(distance2) + margin_;
    limit_ = limit * limit;
  }

  // The float parameter of u on segment i; the end of a closed curve is its start.
  float Parameter(int32_t i, double u) const {
    const auto t = static_cast<float>(static_cast<double>(i) + u);
    return loop_ && t >= static_cast<float>(count_) ? 0.0f : t;
  }

  void Offer(int32_t i, const float* const P[4], double u) {
    const double distance2 = Distance2_At(P, d_, p_.data(), u);
    // NaN and infinite distances are never nearest.
    if (!(distance2 <= limit_) || std::isinf(distance2)) return;
    if (distance2 < best_) {
      Set_Best(distance2);
      // Drop what no longer ties, so that the list stays short.
      near_.erase(std::remove_if(near_.begin(), near_.end(),
                                 [this](const Candidate& c) { return c.distance2 > limit_; }),
                  near_.end());
    }
    near_.push_back({distance2, Parameter(i, u)});
  }

  size_t d_;
  int32_t count_;
  bool loop_;
  Evaluate evaluate_;
  std::vector<double> p_;
  std::vector<double> a_;  // the power forms of the segment examined
  double margin_ = 0.0;    // in distance
  double best_ = kInfinity;
  double limit_ = kInfinity;
  std::vector<Candidate> near_;
};

// A node of the index waiting to be visited, with its box's squared distance.
struct Pending {
  int32_t node;
  double distance2;
};

void Check_Point(const float* p, size_t d) {
  for (size_t j = 0; j < d; j++) {
    if (!std::isfinite(p[j]))
      throw new GenericException("CubicBspline::Nearest - Point not finite");
  }
}

}  // namespace

// The tree of S segments has 2 S - 1 nodes, and every array gets its size
// here: a vector of doubles or ints grown in place would have its
// out-of-line code exported by the shared library.
SegmentIndex::SegmentIndex(const CubicBspline& source) : spline(source) {
  if (!spline.Has_Curve()) throw new GenericException(kNoCurve);
  const auto segments = static_cast<size_t>(spline.Segment_Count());
  const size_t d = spline.D();
  first = std::vector<int32_t>(2 * segments - 1);
  second = std::vector<int32_t>(2 * segments - 1);
  boxes = std::vector<double>((2 * segments - 1) * 2 * d);
  chords = std::vector<double>(2 * segments * d);
  slacks = std::vector<double>(segments);
  std::vector<double> bezier(4 * d);
  int32_t nodes = 0;
  Build(0, static_cast<int32_t>(segments), bezier.data(), nodes);
}

int32_t SegmentIndex::Build(int32_t first_segment, int32_t last_segment, double* bezier,
                            int32_t& nodes) {
  const int32_t node = nodes++;
  const size_t d = spline.D();
  first[node] = first_segment;
  second[node] = -1;
  double* box = boxes.data() + 2 * d * node;
  if (last_segment - first_segment == 1) {
    const float* P[4];
    spline.Segment_Points(first_segment, P);
    Bezier_Points(P, d, bezier);
    Segment_Box(bezier, d, box);
    double* chord = chords.data() + 2 * d * first_segment;
    std::copy(bezier, bezier + d, chord);
    std::copy(bezier + 3 * d, bezier + 4 * d, chord + d);
    slacks[first_segment] = Chord_Slack(bezier, d);
    scale = std::fmax(scale, Largest_Coordinate(P, d));
    return node;
  }
  const int32_t middle = first_segment + (last_segment - first_segment) / 2;
  const int32_t left = Build(first_segment, middle, bezier, nodes);
  const int32_t right = Build(middle, last_segment, bezier, nodes);
  second[node] = right;
  const double* a = Box(left);
  const double* b = Box(right);
  for (size_t j = 0; j < 2 * d; j++) {
    // fmin and fmax would drop a NaN; a NaN child makes a NaN box.
    const bool nan = std::isnan(a[j]) || std::isnan(b[j]);
    box[j] = nan ? NAN : (j < d ? std::fmin(a[j], b[j]) : std::fmax(a[j], b[j]));
  }
  return node;
}

double SegmentIndex::Box_Distance2(int32_t k, const double* p) const {
  return ::Box_Distance2(Box(k), spline.D(), p);
}

float SegmentIndex::Nearest(const float* p, float* point, float* t) const {
  const size_t d = spline.D();
  Check_Point(p, d);
  auto evaluate = [this](float at, float* out) { spline.Curve_Point(at, out); };
  Search<decltype(evaluate)> search(p, d, spline.N(), spline.Loop(), scale, evaluate);
  // Depth-first, the nearer child first, skipping what the best so far prunes.
  std::vector<Pending> stack;
  stack.push_back({0, Box_Distance2(0, search.P())});
  while (!stack.empty()) {
    const auto [node, distance2] = stack.back();
    stack.pop_back();
    if (search.Prunes(distance2)) continue;
    if (second[node] < 0) {
      const int32_t i = first[node];
      const double* chord = chords.data() + 2 * static_cast<size_t>(d) * i;
      if (search.Prunes(Chord_Bound2(chord, chord + d, slacks[i], d, search.P()))) continue;
      const float* P[4];
      spline.Segment_Points(i, P);
      search.Examine(i, P);
      continue;
    }
    const int32_t a = node + 1;
    const int32_t b = second[node];
    const double da = Box_Distance2(a, search.P());
    const double db = Box_Distance2(b, search.P());
    const bool b_first = db < da;
    stack.push_back({b_first ? a : b, b_first ? da : db});
    stack.push_back({b_first ? b : a, b_first ? db : da});
  }
  return search.Finish(point, t);
}

float CubicBspline::Nearest(const float* p, float* point, float* t) const {
  if (!Has_Curve()) throw new GenericException(kNoCurve);
  const size_t dimension = d;
  Check_Point(p, dimension);
  // Every segment's chord bound first, and the scale; the segment of the
  // least bound goes first, so that the best distance is small from the
  // start and prunes the rest.
  const int32_t segments = Segment_Count();
  std::vector<double> bounds(segments);
  std::vector<double> bezier(4 * dimension);
  const std::vector<double> q(p, p + dimension);
  double scale = 0.0;
  int32_t nearest = 0;
  for (int32_t i = 0; i < segments; i++) {
    const float* P[4];
    Segment_Points(i, P);
    Bezier_Points(P, dimension, bezier.data());
    const double* b = bezier.data();
    bounds[i] = Chord_Bound2(b, b + 3 * dimension, Chord_Slack(b, dimension), dimension, q.data());
    scale = std::fmax(scale, Largest_Coordinate(P, dimension));
    if (bounds[i] < bounds[nearest]) nearest = i;
  }
  auto evaluate = [this](float at, float* out) { Curve_Point(at, out); };
  Search<decltype(evaluate)> search(p, dimension, n, loop, scale, evaluate);
  for (int32_t k = -1; k < segments; k++) {
    const int32_t i = k < 0 ? nearest : k;
    if ((k >= 0 && i == nearest) || search.Prunes(bounds[i])) continue;
    const float* P[4];
    Segment_Points(i, P);
    search.Examine(i, P);
  }
  return search.Finish(point, t);
}
