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

}  // namespace segment_polynomial

#endif
