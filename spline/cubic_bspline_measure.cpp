// Measures of the curve: its arc length and its bounding box.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "float_arithmetic_check.h"
#include "segment_polynomial.h"

namespace {

// ---- Arc length ----

// The speed |C'(u)| of one segment, from the differences of its control
// points, coordinate j's three at d[3 j] (Slope_Value), and the power form
// of C' for locating its minima.
class Speed {
 public:
  Speed(const float* const p[4], size_t d) : d_(3 * d), b_(d_.size()) {
    for (size_t j = 0; j < d; j++) {
      for (int k = 0; k < 3; k++) {
        d_[3 * j + k] = static_cast<double>(p[k + 1][j]) - static_cast<double>(p[k][j]);
      }
      double c[4];
      segment_polynomial::Power_Form(p[0][j], p[1][j], p[2][j], p[3][j], 0.0, c);
      b_[3 * j] = c[1];
      b_[3 * j + 1] = 2.0 * c[2];
      b_[3 * j + 2] = 3.0 * c[3];
    }
  }

  double operator()(double u) const {
    double sum = 0.0;
    for (size_t k = 0; k < d_.size(); k += 3) {
      const double v = segment_polynomial::Slope_Value(d_[k], d_[k + 1], d_[k + 2], u);
      sum = sum + v * v;
    }
    return std::sqrt(sum);
  }

  // Where the speed has a local minimum inside (0, 1), ascending, into
  // minima; returns how many (at most 2). They are the minima of |C'|^2,
  // whose derivative over 2 is C'.C'', a cubic. The speed's kinks, where C'
  // vanishes (a cusp, or a turn of a curve in one dimension), are among them.
  int Slowest(double minima[segment_polynomial::kMaxDegree]) const {
    double e[4] = {0.0, 0.0, 0.0, 0.0};
    for (size_t k = 0; k < b_.size(); k += 3) {
      const double b0 = b_[k], b1 = b_[k + 1], b2 = b_[k + 2];
      e[0] = e[0] + b0 * b1;
      e[1] = e[1] + (2.0 * b0 * b2 + b1 * b1);
      e[2] = e[2] + 3.0 * b1 * b2;
      e[3] = e[3] + 2.0 * b2 * b2;
    }
    return segment_polynomial::Unit_Roots(e, 3, true, minima);
  }

 private:
  std::vector<double> d_;  // differences of the control points
  std::vector<double> b_;  // C'(u) = b[0] + b[1] u + b[2] u^2 per coordinate
};

// 5-point Gauss-Legendre quadrature of f over [a, b]: exact for
// polynomials up to degree 9.
double Gauss(const Speed& f, double a, double b) {
  constexpr double kNode1 = 0.53846931010568309103631442070021;
  constexpr double kNode2 = 0.90617984593866399279762687829939;
  constexpr double kWeight0 = 0.56888888888888888888888888888889;
  constexpr double kWeight1 = 0.47862867049936646804129151483564;
  constexpr double kWeight2 = 0.23692688505618908751426404071992;
  const double middle = 0.5 * (a + b);
  const double half = 0.5 * (b - a);
  const double sum = kWeight0 * f(middle) +
                     kWeight1 * (f(middle - kNode1 * half) + f(middle + kNode1 * half)) +
                     kWeight2 * (f(middle - kNode2 * half) + f(middle + kNode2 * half));
  return sum * half;
}

constexpr int kMaxDepth = 30;              // pieces of 2^-30 of a segment at the least
constexpr int kMaxSplits = 4096;           // per piece between cuts
constexpr double kLeastTolerance = 1e-12;  // below that, double rounding is the error

// The integral of f over [a, b], whose one-piece value is `whole`: accepted
// when the two halves agree with it within share, else each half with half
// the share. A NaN difference counts as agreeing, so that non-finite
// coordinates end the recursion at once. `splits` counts down the halvings
// left to the piece: where rounding noise in the speed exceeds every share
// (coordinates of very different magnitudes in one segment), the halves
// are taken as they are once it runs out, instead of splitting to the
// depth limit everywhere.
double Adaptive(const Speed& f, double a, double b, double whole, double share, int depth,
                int& splits) {
  const double middle = 0.5 * (a + b);
  const double left = Gauss(f, a, middle);
  const double right = Gauss(f, middle, b);
  const double both = left + right;
  if (depth >= kMaxDepth || splits <= 0 || !(std::fabs(both - whole) > share)) return both;
  splits = splits - 1;
  const double first = Adaptive(f, a, middle, left, 0.5 * share, depth + 1, splits);
  return first + Adaptive(f, middle, b, right, 0.5 * share, depth + 1, splits);
}

// The part of segment `segment` from u0 to u1 that the length covers, its
// speed, and its cuts where the speed is least: u0, the minima between, u1;
// then the one-rule value of each part between two cuts. (Plain arrays and
// vectors of this file's own types only: a vector of doubles grown in
// place would have its out-of-line code exported by the shared library.)
struct Piece {
  Piece(int32_t i, double from, double to, const float* const p[4], uint16_t d)
      : segment(i), u0(from), u1(to), speed(p, d) {
    cuts[0] = u0;
    double minima[segment_polynomial::kMaxDegree];
    const int count = speed.Slowest(minima);
    for (int k = 0; k < count; k++) {
      if (minima[k] > u0 && minima[k] < u1) cuts[++parts] = minima[k];
    }
    cuts[++parts] = u1;
    for (int k = 0; k < parts; k++) coarse[k] = Gauss(speed, cuts[k], cuts[k + 1]);
  }

  int32_t segment;
  double u0;
  double u1;
  Speed speed;
  int parts = 0;  // between the cuts: 1 to 3
  double cuts[4] = {};
  double coarse[3] = {};
};

// ---- Bounds ----

// The least and greatest value of one coordinate over the curve, in double;
// NaN as soon as any value is NaN.
struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  bool nan = false;

  void Add(double value) {
    if (std::isnan(value)) nan = true;
    if (value < low) low = value;
    if (value > high) high = value;
  }
};

// The extremes of one coordinate of a segment, control coordinates p, over
// [0, 1]: at the ends and where the derivative c[1] + 2 c[2] u + 3 c[3] u^2
// of its power form vanishes; the values in the B-spline basis.
void Add_Extremes(const double p[4], Range& range) {
  double c[4];
  segment_polynomial::Power_Form(p[0], p[1], p[2], p[3], 0.0, c);
  double u[4] = {0.0, 1.0};
  const int count = 2 + segment_polynomial::Quadratic_Roots(c[1], 2.0 * c[2], 3.0 * c[3], u + 2);
  for (int k = 0; k < count; k++) {
    range.Add(segment_polynomial::Point_Value(p[0], p[1], p[2], p[3], u[k]));
  }
}

}  // namespace

double CubicBspline::Arc_Length(float tolerance) const {
  if (!Has_Curve()) throw new GenericException("CubicBspline::Arc_Length - No curve");
  return Arc_Length(0.0f, static_cast<float>(Segment_Count()), tolerance);
}

double CubicBspline::Arc_Length(float t0, float t1, float tolerance) const {
  if (!Has_Curve()) throw new GenericException("CubicBspline::Arc_Length - No curve");
  const auto end = static_cast<float>(Segment_Count());
  if (!(t0 >= 0.0f && t0 <= t1 && t1 <= end)) {
    throw new GenericException("CubicBspline::Arc_Length - Parameter value out of range");
  }
  if (!(tolerance > 0.0f && tolerance <= FLT_MAX)) {
    throw new GenericException("CubicBspline::Arc_Length - Bad tolerance");
  }
  if (t0 == t1) return 0.0;
  // The segments of [t0, t1]; t1 on a knot ends at u = 1 of the one before.
  const auto first = static_cast<int32_t>(t0);
  auto last = static_cast<int32_t>(t1);
  if (static_cast<float>(last) == t1) last = last - 1;
  std::vector<Piece> pieces;
  pieces.reserve(static_cast<size_t>(last) - static_cast<size_t>(first) + 1);
  double estimate = 0.0;
  for (int32_t i = first; i <= last; i++) {
    const float* p[4];
    Segment_Points(i, p);
    const double u0 = i == first ? static_cast<double>(t0) - i : 0.0;
    const double u1 = i == last ? static_cast<double>(t1) - i : 1.0;
    pieces.emplace_back(i, u0, u1, p, d);
    for (int k = 0; k < pieces.back().parts; k++) estimate = estimate + pieces.back().coarse[k];
  }
  if (!(estimate > 0.0) || std::isinf(estimate)) return estimate;  // 0, NaN or infinite
  const double relative = tolerance < kLeastTolerance ? kLeastTolerance : tolerance;
  const double allowed = relative * estimate;
  const double width = static_cast<double>(t1) - static_cast<double>(t0);
  double length = 0.0;
  for (const Piece& piece : pieces) {
    for (int k = 0; k < piece.parts; k++) {
      const double share = allowed * ((piece.cuts[k + 1] - piece.cuts[k]) / width);
      int splits = kMaxSplits;
      length = length + Adaptive(piece.speed, piece.cuts[k], piece.cuts[k + 1], piece.coarse[k],
                                 share, 0, splits);
    }
  }
  return length;
}

void CubicBspline::Bounds(float* low, float* high) const {
  if (!Has_Curve()) throw new GenericException("CubicBspline::Bounds - No curve");
  std::vector<Range> ranges(d);
  const int32_t segments = Segment_Count();
  for (int32_t i = 0; i < segments; i++) {
    const float* p[4];
    Segment_Points(i, p);
    for (uint16_t j = 0; j < d; j++) {
      const double coordinates[4] = {p[0][j], p[1][j], p[2][j], p[3][j]};
      Add_Extremes(coordinates, ranges[j]);
    }
  }
  for (uint16_t j = 0; j < d; j++) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    low[j] = static_cast<float>(ranges[j].nan ? nan : ranges[j].low);
    high[j] = static_cast<float>(ranges[j].nan ? nan : ranges[j].high);
  }
}
