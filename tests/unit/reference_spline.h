// Two reference models of the uniform cubic B-spline for the unit tests.
//
// Literal_*: the algorithms spelled out plainly over std::vector points in
// single precision, operation by operation, so the library's results can be
// compared to the last bit whatever its inner loops look like. The tests are
// built with -ffp-contract=off whatever the library's flags
// (tests/unit/CMakeLists.txt), so this reference never fuses a multiply-add,
// and a library that does fails the comparisons.
//
// De_Boor_*: an independent double-precision evaluation by de Boor's
// recursion on the knots 0, 1, 2, ..., which shares no formula with the
// library; it judges whether the library computes the right curve at all.
#ifndef TESTS_UNIT_REFERENCE_SPLINE_H
#define TESTS_UNIT_REFERENCE_SPLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "spline_test_support.h"

namespace reference {

// The four control points of the segment of t (t inside the domain).
inline std::vector<const Point*> Segment_Points(const Points& P, bool loop, int32_t i) {
  const int32_t n = static_cast<int32_t>(P.size());
  std::vector<const Point*> segment;
  segment.reserve(4);
  for (int32_t k = 0; k < 4; k++) segment.push_back(&P[loop ? (i % n + k) % n : i + k]);
  return segment;
}

inline Point Literal_Blend(const Points& P, bool loop, int32_t i, const float w[4]) {
  const size_t d = P[0].size();
  Point out(d, 0.0f);
  std::vector<const Point*> segment = Segment_Points(P, loop, i);
  for (int k = 0; k < 4; k++) {
    for (size_t j = 0; j < d; j++) out[j] = out[j] + (*segment[k])[j] * w[k];
  }
  for (size_t j = 0; j < d; j++) out[j] = out[j] / 6.0f;
  return out;
}

inline Point Literal_Point(const Points& P, bool loop, float t) {
  const int32_t i = static_cast<int32_t>(std::floor(t));
  const float u = t - static_cast<float>(i);
  const float u2 = u * u;
  const float u3 = u * u2;
  const float w[4] = {-u3 + 3 * u2 - 3 * u + 1, 3 * u3 - 6 * u2 + 4, -3 * u3 + 3 * u2 + 3 * u + 1,
                      u3};
  return Literal_Blend(P, loop, i, w);
}

inline Point Literal_Derivative(const Points& P, bool loop, float t) {
  const int32_t i = static_cast<int32_t>(std::floor(t));
  const float u = t - static_cast<float>(i);
  const float u2 = u * u;
  const float w[4] = {-3 * u2 + 6 * u - 3, 9 * u2 - 12 * u, -9 * u2 + 6 * u + 3, 3 * u2};
  return Literal_Blend(P, loop, i, w);
}

inline Points Literal_Refine(const Points& P, bool loop) {
  const int32_t n = static_cast<int32_t>(P.size());
  const int32_t m = loop ? 2 * n : 2 * n - 3;
  Points out;
  for (int32_t s = 0; 2 * s < m; s++) {
    const Point& a = P[s % n];
    const Point& b = P[(s + 1) % n];
    const Point& e = P[(s + 2) % n];
    Point mid(a.size()), vertex(a.size());
    for (size_t j = 0; j < a.size(); j++) mid[j] = (a[j] + b[j]) * 0.5f;
    out.push_back(mid);
    if (2 * s + 1 < m) {
      for (size_t j = 0; j < a.size(); j++) vertex[j] = (6 * b[j] + a[j] + e[j]) * 0.125f;
      out.push_back(vertex);
    }
  }
  return out;
}

inline bool Literal_Within_Tolerance(const Points& P, bool loop, float tol) {
  const int32_t n = static_cast<int32_t>(P.size());
  const int32_t count = loop ? n : n - 2;
  for (int32_t s = 0; s < count; s++) {
    const Point& a = P[s % n];
    const Point& b = P[(s + 1) % n];
    const Point& e = P[(s + 2) % n];
    const size_t d = a.size();
    Point offset(d), chord(d), foot(d);
    float dot = 0, len2 = 0;
    for (size_t j = 0; j < d; j++) {
      offset[j] = b[j] - a[j];
      chord[j] = e[j] - a[j];
      dot = offset[j] * chord[j] + dot;
      len2 = chord[j] * chord[j] + len2;
    }
    if (len2 == 0) continue;
    float dist2 = 0;
    for (size_t j = 0; j < d; j++) {
      foot[j] = (dot * chord[j]) / len2 + a[j];
      dist2 = (b[j] - foot[j]) * (b[j] - foot[j]) + dist2;
    }
    if (static_cast<double>(tol) * tol < dist2) return false;
  }
  return true;
}

// The largest squared length of a second difference P[a] - 2 P[b] + P[e] at
// the middle points that Literal_Within_Tolerance tests, in double.
inline double Largest_Squared_Bend(const Points& P, bool loop) {
  const int32_t n = static_cast<int32_t>(P.size());
  double largest = 0;
  for (int32_t s = 0; s < (loop ? n : n - 2); s++) {
    const Point& a = P[s % n];
    const Point& b = P[(s + 1) % n];
    const Point& e = P[(s + 2) % n];
    double bend2 = 0;
    for (size_t j = 0; j < a.size(); j++) {
      const double bend = static_cast<double>(a[j]) - 2.0 * b[j] + e[j];
      bend2 += bend * bend;
    }
    largest = std::max(largest, bend2);
  }
  return largest;
}

// de Boor's recursion for a uniform B-spline of the given degree on the
// degree + 1 control points `q` of one knot span, at local parameter u.
inline std::vector<double> De_Boor(std::vector<std::vector<double>> q, int degree, double u) {
  const double x = degree + u;  // knots t_j = j; the span is [degree, degree + 1)
  for (int r = 1; r <= degree; r++) {
    for (int j = degree; j >= r; j--) {
      const double alpha = (x - j) / (degree + 1 - r);
      for (size_t k = 0; k < q[j].size(); k++)
        q[j][k] = (1 - alpha) * q[j - 1][k] + alpha * q[j][k];
    }
  }
  return q[degree];
}

// The curve point at t, in double from the float coordinates; t may be any
// double inside the domain, not only a float.
inline std::vector<double> De_Boor_Point(const Points& P, bool loop, double t) {
  const int32_t i = static_cast<int32_t>(std::floor(t));
  std::vector<std::vector<double>> q;
  for (const Point* p : Segment_Points(P, loop, i)) q.emplace_back(p->begin(), p->end());
  return De_Boor(q, 3, t - i);
}

// The derivative of a uniform cubic B-spline is the uniform quadratic
// B-spline of the differences of its control points.
inline std::vector<double> De_Boor_Derivative(const Points& P, bool loop, float t) {
  const int32_t i = static_cast<int32_t>(std::floor(t));
  std::vector<const Point*> segment = Segment_Points(P, loop, i);
  std::vector<std::vector<double>> differences;
  for (int k = 0; k < 3; k++) {
    std::vector<double> delta;
    for (size_t j = 0; j < segment[k]->size(); j++) {
      delta.push_back(static_cast<double>((*segment[k + 1])[j]) - (*segment[k])[j]);
    }
    differences.push_back(delta);
  }
  return De_Boor(differences, 2, static_cast<double>(t) - i);
}

}  // namespace reference

#endif
