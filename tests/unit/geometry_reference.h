// Independent truths for the curve's geometry (interpolation, arc length,
// nearest point, bounds, Bezier segments): the curve by de Boor's recursion
// in double (tests/reference/reference_polygon.h), measured by dense sampling refined with
// golden-section search, and lengths by a dense composite rule. Nothing here shares a formula with
// the library's algorithms; and a set of test polygons with the shapes that break them: random,
// folded onto a line, looped and cusped.
#ifndef TESTS_UNIT_GEOMETRY_REFERENCE_H
#define TESTS_UNIT_GEOMETRY_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "reference_polygon.h"
#include "spline_test_support.h"

namespace geometry {

using Vector = std::vector<double>;

struct Polygon {
  std::string what;
  Points points;
  bool loop;
  uint16_t D() const { return static_cast<uint16_t>(points[0].size()); }
};

// The true curve of a polygon, for t in [0, End()], the end as a limit.
class Curve {
 public:
  explicit Curve(const Polygon& polygon)
      : reference_(polygon.points, polygon.loop),
        end_(polygon.loop ? static_cast<int>(polygon.points.size())
                          : static_cast<int>(polygon.points.size()) - 3) {}

  int End() const { return end_; }
  Vector Point(double t) const { return reference_.DeBoorPoint(t); }
  double Speed(double t) const {
    double sum = 0;
    for (double v : reference_.DeBoorDerivative(t)) sum += v * v;
    return std::sqrt(sum);
  }

 private:
  ReferencePolygon reference_;
  int end_;
};

inline double Distance(const Vector& a, const Vector& b) {
  double sum = 0;
  for (size_t j = 0; j < a.size(); j++) sum += (a[j] - b[j]) * (a[j] - b[j]);
  return std::sqrt(sum);
}

inline Vector To_Double(const float* p, size_t d) { return Vector(p, p + d); }

// The arc length from t0 to t1: the speed |C'(t)|, by de Boor's recursion
// on the differences of the control points (the derivative of a uniform
// cubic B-spline is the uniform quadratic B-spline of those), integrated by
// the composite midpoint rule at 20000 steps per unit of parameter.
// Accurate to about 1e-9 relative, also where the speed has a kink (a
// turn of a one-dimensional curve, a cusp), which the rule only samples.
inline double Length(const Curve& curve, double t0, double t1) {
  const int steps = std::max(16, static_cast<int>(20000 * (t1 - t0)));
  const double h = (t1 - t0) / steps;
  double length = 0;
  for (int k = 0; k < steps; k++) length += curve.Speed(t0 + (k + 0.5) * h);
  return length * h;
}

// The minimum of f on [low, high] by golden-section search, from a bracket
// around the best of dense samples.
inline double Golden_Minimum(const std::function<double(double)>& f, double low, double high) {
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double a = low, b = high;
  for (int k = 0; k < 200 && b - a > 1e-15; k++) {
    const double c = b - ratio * (b - a), e = a + ratio * (b - a);
    if (f(c) < f(e)) {
      b = e;
    } else {
      a = c;
    }
  }
  return f(0.5 * (a + b));
}

// The least value of f over [0, end]: every local minimum of `per_unit`
// samples a unit, refined within its neighbouring samples; the ends too.
inline double Minimum_Over(const std::function<double(double)>& f, int end, int per_unit = 400) {
  const int count = end * per_unit;
  std::vector<double> values(count + 1);
  for (int k = 0; k <= count; k++) values[k] = f(static_cast<double>(k) / per_unit);
  double best = std::min(values[0], values[count]);
  for (int k = 1; k < count; k++) {
    if (values[k] <= values[k - 1] && values[k] <= values[k + 1]) {
      const double low = static_cast<double>(k - 1) / per_unit;
      const double high = static_cast<double>(k + 1) / per_unit;
      best = std::min(best, Golden_Minimum(f, low, high));
    }
  }
  return best;
}

// The distance from p to the curve.
inline double Nearest_Distance(const Curve& curve, const Vector& p) {
  return Minimum_Over([&](double t) { return Distance(curve.Point(t), p); }, curve.End());
}

// The least and greatest coordinate j over the curve.
inline double Lowest(const Curve& curve, size_t j) {
  return Minimum_Over([&](double t) { return curve.Point(t)[j]; }, curve.End());
}
inline double Highest(const Curve& curve, size_t j) {
  return -Minimum_Over([&](double t) { return -curve.Point(t)[j]; }, curve.End());
}

// The largest magnitude of a coordinate: the scale that float rounding
// is relative to.
inline double Scale(const Polygon& polygon) {
  double largest = 0;
  for (const ::Point& p : polygon.points) {
    for (float x : p) largest = std::max(largest, std::fabs(static_cast<double>(x)));
  }
  return largest;
}

// ---- Test polygons ----

inline Points Random_Points(int count, size_t d, unsigned seed, double size) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> coordinate(0.0f, static_cast<float>(size));
  Points points(count, ::Point(d));
  for (::Point& p : points) {
    for (float& x : p) x = coordinate(random);
  }
  return points;
}

// A segment whose derivative vanishes at u = 1/2: p3 = p0 + 5 (p1 - p2)
// makes C'(1/2) = (-0.75 p0 - 3.75 p1 + 3.75 p2 + 0.75 p3) / 6 zero.
inline Points Cusp_Points() { return {{0, 0}, {100, 200}, {200, 200}, {-500, 0}, {-300, -100}}; }

// Random, folded, looped and cusped polygons, open and closed, in one to
// three dimensions.
inline std::vector<Polygon> Shapes() {
  std::vector<Polygon> shapes = {
      {"editor start", {{200, 150}, {200, 450}, {600, 150}, {600, 450}}, true},
      {"folded onto a line", {{100, 300}, {700, 300}, {300, 300}, {500, 300}}, true},
      {"folded, open", {{100, 300}, {700, 300}, {300, 300}, {500, 300}, {150, 300}}, false},
      {"loop", {{0, 0}, {300, 0}, {0, 200}, {0, -100}, {300, 200}, {400, 0}}, false},
      {"cusp", Cusp_Points(), false},
      {"cusp, closed", Cusp_Points(), true},
      {"three points, closed", {{0, 0}, {50, 80}, {90, 10}}, true},
      {"one dimension", {{5}, {-40}, {30}, {12}, {-7}, {60}}, false},
      {"one dimension, closed", {{5}, {-40}, {30}, {12}}, true},
      {"repeated points", {{10, 10}, {10, 10}, {10, 10}, {80, 40}, {80, 40}}, true},
  };
  for (unsigned seed = 1; seed <= 4; seed++) {
    const size_t d = 1 + seed % 3;
    shapes.push_back({"random " + std::to_string(seed),
                      Random_Points(5 + 4 * static_cast<int>(seed), d, seed, 800), seed % 2 == 0});
  }
  return shapes;
}

}  // namespace geometry

#endif
