// A segment of a uniform cubic B-spline as polynomials in its local
// parameter u in [0, 1], in double, for the geometry operations (arc length,
// bounds, the nearest point). Only + - * / and sqrt are used, so the results
// are the same bit for bit wherever double arithmetic rounds each operation
// once, which the library's build ensures as for its float arithmetic.
#ifndef SPLINE_SEGMENT_POLYNOMIAL_H
#define SPLINE_SEGMENT_POLYNOMIAL_H

#include <cmath>
#include <cstddef>

namespace segment_polynomial {

// The power form C(u) = c[0] + c[1] u + c[2] u^2 + c[3] u^3 of one
// coordinate of the segment whose control points have coordinates
// p0 .. p3, relative to `origin` (subtracted first, so that a far origin
// costs no precision in the differences).
inline void Power_Form(double p0, double p1, double p2, double p3, double origin, double c[4]) {
  p0 = p0 - origin;
  p1 = p1 - origin;
  p2 = p2 - origin;
  p3 = p3 - origin;
  c[0] = (p0 + 4.0 * p1 + p2) / 6.0;
  c[1] = (p2 - p0) / 2.0;
  c[2] = (p0 - 2.0 * p1 + p2) / 2.0;
  c[3] = (3.0 * (p1 - p2) + p3 - p0) / 6.0;
}

// The coordinate of the segment at u from its control coordinates p0 .. p3,
// in the B-spline basis, whose weights are never negative: the rounding
// error stays within a few units of the last place of the weighted values,
// where the power form, near u = 1, would cancel its large coefficients.
inline double Point_Value(double p0, double p1, double p2, double p3, double u) {
  const double v = 1.0 - u;
  const double u2 = u * u;
  const double u3 = u2 * u;
  return (v * v * v * p0 + (3.0 * u3 - 6.0 * u2 + 4.0) * p1 + (3.0 * (u + u2 - u3) + 1.0) * p2 +
          u3 * p3) /
         6.0;
}

// dC/du of the coordinate at u, as the quadratic B-spline of the
// differences d0 = p1 - p0, d1 = p2 - p1, d2 = p3 - p2: weights v^2,
// 1 + 2 u v and u^2 (halved), none negative.
inline double Slope_Value(double d0, double d1, double d2, double u) {
  const double v = 1.0 - u;
  return (v * v * d0 + (1.0 + 2.0 * u * v) * d1 + u * u * d2) / 2.0;
}

// c[0] + c[1] u + ... + c[degree] u^degree, by Horner's rule.
inline double Value(const double* c, int degree, double u) {
  double sum = c[degree];
  for (int k = degree - 1; k >= 0; k--) sum = sum * u + c[k];
  return sum;
}

// The roots of c0 + c1 u + c2 u^2 strictly inside (0, 1), ascending, into
// roots; returns how many (0 to 2). The larger root in magnitude comes from
// the formula without cancellation and the other from their product.
inline int Quadratic_Roots(double c0, double c1, double c2, double roots[2]) {
  int count = 0;
  auto add = [&](double r) {
    if (r > 0.0 && r < 1.0) roots[count++] = r;
  };
  if (c2 == 0.0) {
    if (c1 != 0.0) add(-c0 / c1);
    return count;
  }
  const double discriminant = c1 * c1 - 4.0 * c2 * c0;
  if (!(discriminant >= 0.0)) return 0;
  const double root = std::sqrt(discriminant);
  const double q = -0.5 * (c1 >= 0.0 ? c1 + root : c1 - root);
  const double r1 = q / c2;
  if (q == 0.0) {
    add(r1);  // c0 = c1 = 0: a double root at 0
    return count;
  }
  const double r2 = c0 / q;
  add(r1 < r2 ? r1 : r2);
  if (r1 != r2) add(r1 < r2 ? r2 : r1);
  return count;
}

constexpr int kMaxDegree = 5;

// A root of c (degree `degree`) in [low, high], where c(low) has the sign
// `low_negative` says and c(high) the other, by bisection to the last bit.
inline double Bisect(const double* c, int degree, double low, double high, bool low_negative) {
  for (int step = 0; step < 80; step++) {
    const double middle = 0.5 * (low + high);
    if (!(middle > low && middle < high)) break;
    const double value = Value(c, degree, middle);
    if (value == 0.0) return middle;
    if ((value < 0.0) == low_negative) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return 0.5 * (low + high);
}

// The roots of c (degree 1 to kMaxDegree) strictly inside (0, 1), ascending,
// into roots; returns how many. With `rising` only those where c goes from
// negative to positive. Between consecutive roots of the derivative c is
// monotone, so each such interval holds at most one root, found by
// bisection where the ends' signs differ.
inline int Unit_Roots(const double* c, int degree, bool rising, double* roots) {
  if (degree == 1) {
    const double root = c[1] != 0.0 ? -c[0] / c[1] : -1.0;
    if (root > 0.0 && root < 1.0 && (!rising || c[1] > 0.0)) {
      roots[0] = root;
      return 1;
    }
    return 0;
  }
  double derivative[kMaxDegree];
  for (int k = 1; k <= degree; k++) derivative[k - 1] = k * c[k];
  double bounds[kMaxDegree + 1];
  int critical = 0;
  if (degree == 2) {
    const double root = c[2] != 0.0 ? -c[1] / (2.0 * c[2]) : -1.0;
    if (root > 0.0 && root < 1.0) bounds[critical++] = root;
  } else {
    critical = Unit_Roots(derivative, degree - 1, false, bounds);
  }
  int count = 0;
  double low = 0.0;
  double low_value = c[0];
  for (int k = 0; k <= critical; k++) {
    const double high = k < critical ? bounds[k] : 1.0;
    const double high_value = Value(c, degree, high);
    const bool up = low_value < 0.0 && high_value > 0.0;
    const bool down = low_value > 0.0 && high_value < 0.0;
    if (up || (down && !rising)) {
      roots[count++] = Bisect(c, degree, low, high, up);
    } else if (high_value == 0.0 && high < 1.0 && (!rising || low_value < 0.0)) {
      roots[count++] = high;
    }
    low = high;
    low_value = high_value;
  }
  return count;
}

}  // namespace segment_polynomial

#endif
