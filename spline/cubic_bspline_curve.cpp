// Curve operations: evaluation, subdivision, flatness and refinement.
//
// All arithmetic is single precision: every intermediate value is stored as
// a float, and sums accumulate in the order written. Results are therefore
// the same bit for bit on every machine whose float operations each round
// once to IEEE-754 single precision, in the order written. The build makes
// sure of that (spline/CMakeLists.txt): -ffp-contract=off everywhere, so no
// multiply-add is fused behind our back, and SSE math on 32-bit x86, whose
// x87 unit would keep intermediates in 80 bits; float_arithmetic_check.h
// refuses the flags that would break it. tests/golden/ holds the results,
// compared in every build of the test command and in cross builds for
// aarch64 and 32-bit x86 run under qemu, and for Windows under wine;
// docs/bit_identical.md lists the compilers and machines checked.
#include <algorithm>
#include <cstddef>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "float_arithmetic_check.h"
#include "row_storage.h"

namespace {

const char kParameterOutOfRange[] = "CubicBspline::EvaluatePoint - Parameter value out of range";

// Weights of the four control points of a segment at local parameter u,
// six times the uniform cubic basis functions (they sum to 6).
void Point_Weights(float u, float w[4]) {
  const float u2 = u * u;
  const float u3 = u * u2;
  w[0] = -u3 + 3.0f * u2 - 3.0f * u + 1.0f;
  w[1] = 3.0f * u3 - 6.0f * u2 + 4.0f;
  w[2] = -3.0f * u3 + 3.0f * u2 + 3.0f * u + 1.0f;
  w[3] = u3;
}

// Derivatives of Point_Weights with respect to u (they sum to 0).
void Derivative_Weights(float u, float w[4]) {
  const float u2 = u * u;
  w[0] = -3.0f * u2 + 6.0f * u - 3.0f;
  w[1] = 9.0f * u2 - 12.0f * u;
  w[2] = -9.0f * u2 + 6.0f * u + 3.0f;
  w[3] = 3.0f * u2;
}

// Loops over the coordinates of a point take the dimension as a template
// argument, so that the editor's two-dimensional points get loops of fixed
// length that the compiler unrolls; kAnyDimension takes it from d at run time.
constexpr int kAnyDimension = 0;

template <int kDimension>
int Dimension(uint16_t d) {
  return kDimension == kAnyDimension ? d : kDimension;
}

// out = (w[0] p[0] + w[1] p[1] + w[2] p[2] + w[3] p[3]) / 6. Each coordinate
// accumulates from 0 in the order of k, in a local so that it stays in a
// register, and is divided by 6 last. out is a caller's buffer and never
// overlaps a row (no pointer into the storage is handed out): __restrict
// tells the compiler so.
template <int kDimension>
void Weighted_Sum(const float* const p[4], const float w[4], uint16_t d, float* __restrict out) {
  const int dimension = Dimension<kDimension>(d);
  for (int j = 0; j < dimension; j++) {
    float sum = 0.0f;
    for (int k = 0; k < 4; k++) sum = sum + p[k][j] * w[k];
    out[j] = sum / 6.0f;
  }
}

// The index after k on a polygon of count points, wrapping to 0: the same
// as (k + 1) % count for 0 <= k < count, without a division in the loops.
int32_t Wrapped_Next(int32_t k, int32_t count) { return k + 1 == count ? 0 : k + 1; }

// The number of points one subdivision step makes of `count`: 2 count when
// closed, 2 count - 3 when open, and none of an open polygon of fewer than 2.
int32_t Subdivided_Count(int32_t count, bool loop) {
  if (loop) return 2 * count;
  return count < 2 ? 0 : 2 * count - 3;
}

// The curve operations read polygons in two forms: the spline's own rows,
// and RefineTolerance's scratch, one flat array with a point every `stride`
// floats. P[i] is point i in either.
struct Row_Points {
  const float* const* rows;
  const float* operator[](int32_t i) const { return rows[i]; }
};

struct Flat_Points {
  const float* data;
  size_t stride;
  const float* operator[](int32_t i) const { return data + static_cast<size_t>(i) * stride; }
};

// Hands out the points of a flat array in index order, as row_storage::Rows
// hands out new rows.
class Flat_Builder {
 public:
  Flat_Builder(float* data, size_t stride) : data_(data), stride_(stride) {}
  float* Next() { return data_ + stride_ * next_++; }

 private:
  float* data_;
  size_t stride_;
  size_t next_ = 0;
};

// Builds the m points of one subdivision step of the count points P into out.
// New point 2s is the midpoint of edge P[s]P[s+1]; new point 2s + 1 is P[s+1]
// moved to (P[s] + 6 P[s+1] + P[s+2]) / 8. Indices wrap on a closed polygon;
// on an open one the points that would need a wrap are never built.
template <int kDimension, class Points, class Builder>
void Subdivide(const Points& P, int32_t count, int32_t m, uint16_t d, Builder& out) {
  const int dimension = Dimension<kDimension>(d);
  for (int32_t s = 0; 2 * s < m; s++) {  // s < count throughout
    const int32_t next = Wrapped_Next(s, count);
    const float* a = P[s];
    const float* b = P[next];
    const float* e = P[Wrapped_Next(next, count)];
    float* midpoint = out.Next();
    for (int j = 0; j < dimension; j++) midpoint[j] = (a[j] + b[j]) * 0.5f;
    if (2 * s + 1 < m) {
      float* vertex = out.Next();
      for (int j = 0; j < dimension; j++) vertex[j] = (6.0f * b[j] + a[j] + e[j]) * 0.125f;
    }
  }
}

// The squared distance of b from the line through a and e; 0 when a and e
// coincide, as then there is no line to measure from and b is not tested.
// (The float result converts to double exactly.)
template <int kDimension>
double Squared_Deviation(const float* a, const float* b, const float* e, uint16_t d) {
  const int dimension = Dimension<kDimension>(d);
  float dot = 0.0f;
  float len2 = 0.0f;
  for (int j = 0; j < dimension; j++) {
    const float offset = b[j] - a[j];
    const float chord = e[j] - a[j];
    dot = offset * chord + dot;
    len2 = chord * chord + len2;
  }
  if (len2 == 0.0f) return 0.0f;
  float dist2 = 0.0f;
  for (int j = 0; j < dimension; j++) {
    // The chord is recomputed rather than kept in scratch storage: the same
    // float subtraction gives the same value, and nothing is allocated.
    const float chord = e[j] - a[j];
    const float foot = (dot * chord) / len2 + a[j];
    const float off = b[j] - foot;
    dist2 = off * off + dist2;
  }
  return dist2;
}

// The length of the second difference P[a] - 2 P[b] + P[e], squared, in
// double from the float coordinates, so that no rounding of the difference
// itself enters the bound it is compared with. It is the curve's second
// derivative at the knot of P[b]. Unlike the deviation it measures a triple
// whose outer points coincide: there the curve turns back on itself.
template <int kDimension>
double Squared_Bend(const float* a, const float* b, const float* e, uint16_t d) {
  const int dimension = Dimension<kDimension>(d);
  double bend2 = 0.0;
  for (int j = 0; j < dimension; j++) {
    const double bend = static_cast<double>(a[j]) - 2.0 * static_cast<double>(b[j]) + e[j];
    bend2 = bend * bend + bend2;
  }
  return bend2;
}

// A squared measure of the triple a, b, e of points of d coordinates.
using Triple_Measure = double (*)(const float* a, const float* b, const float* e, uint16_t d);

// True when kSquared of each of the first `tested` triples P[s], P[s + 1],
// P[s + 2] of the count points P (wrapped) is at most limit; the first that
// is not ends the test. limit is never negative, so a measure of 0 always
// passes; a NaN limit (a NaN tolerance) compares false with every measure,
// so then every triple passes.
template <Triple_Measure kSquared, class Points>
bool Triples_Within(const Points& P, int32_t count, int32_t tested, uint16_t d, double limit) {
  for (int32_t s = 0; s < tested; s++) {  // s < count throughout
    const int32_t next = Wrapped_Next(s, count);
    if (limit < kSquared(P[s], P[next], P[Wrapped_Next(next, count)], d)) return false;
  }
  return true;
}

// The two operations above for any dimension, with the fixed-length loops of
// two-dimensional points where they apply.
template <class Points, class Builder>
void Subdivide_Points(const Points& P, int32_t count, int32_t m, uint16_t d, Builder& out) {
  if (d == 2) {
    Subdivide<2>(P, count, m, d, out);
  } else {
    Subdivide<kAnyDimension>(P, count, m, d, out);
  }
}

// The flatness test of the count points P, closed or open, against tol.
template <class Points>
bool Points_Within(const Points& P, int32_t count, bool loop, uint16_t d, float tol) {
  // tol * tol is kept in double, unrounded, so the limit is exact.
  const double limit = static_cast<double>(tol) * static_cast<double>(tol);
  const int32_t tested = loop ? count : count - 2;
  if (d == 2) return Triples_Within<Squared_Deviation<2>>(P, count, tested, d, limit);
  return Triples_Within<Squared_Deviation<kAnyDimension>>(P, count, tested, d, limit);
}

// True when the polyline through the curve's points at the knots lies within
// tol of the curve: on each segment between two knots the curve leaves its
// chord by at most an eighth of its largest second derivative there, which
// is the larger of the second differences at the segment's two knots. So
// every second difference within 8 tol is enough, and the bound is sharp.
template <class Points>
bool Polyline_Within(const Points& P, int32_t count, bool loop, uint16_t d, float tol) {
  // (8 tol)^2 in double: exact, as the square of a float and a power of two.
  const double limit = 64.0 * static_cast<double>(tol) * static_cast<double>(tol);
  const int32_t tested = loop ? count : count - 2;
  if (d == 2) return Triples_Within<Squared_Bend<2>>(P, count, tested, d, limit);
  return Triples_Within<Squared_Bend<kAnyDimension>>(P, count, tested, d, limit);
}

}  // namespace

// Segment_Of and Blend are inline: only the two evaluations below use them,
// and inlining saves calls and stack round trips on every point.
inline int32_t CubicBspline::Segment_Of(float t) const {
  // Written so that NaN fails too. 2^31 bounds the integer part to int32.
  if (!(t >= 0.0f && t < 2147483648.0f)) throw new GenericException(kParameterOutOfRange);
  // The floor of t; for t in [0, 2^31) the conversion, which truncates, gives
  // it without a call to floorf.
  const int32_t i = static_cast<int32_t>(t);
  const int32_t count = n;
  if (loop ? count == 0 : i > count - 4) throw new GenericException(kParameterOutOfRange);
  return i;
}

inline void CubicBspline::Blend(int32_t i, const float w[4], float* out) const {
  // Control point k of segment i is P[(i + k) mod n]. A segment that ends
  // before the last point needs no wrap (every segment of an open spline, all
  // but the last three of a closed one); the others reduce i first so that the
  // sum cannot overflow for a huge parameter on a closed spline.
  const int32_t count = n;
  const float* p[4];
  if (i < count - 3) {
    for (int32_t k = 0; k < 4; k++) p[k] = c[i + k];
  } else {
    const int32_t first = i % count;
    for (int32_t k = 0; k < 4; k++) p[k] = c[(first + k) % count];
  }
  if (d == 2) {
    Weighted_Sum<2>(p, w, d, out);
  } else {
    Weighted_Sum<kAnyDimension>(p, w, d, out);
  }
}

void CubicBspline::EvaluatePoint(float t, float* out) const {
  const int32_t i = Segment_Of(t);
  float w[4];
  Point_Weights(t - static_cast<float>(i), w);
  Blend(i, w, out);
}

void CubicBspline::EvaluateDerivative(float t, float* out) const {
  const int32_t i = Segment_Of(t);
  float w[4];
  Derivative_Weights(t - static_cast<float>(i), w);
  Blend(i, w, out);
}

int32_t CubicBspline::Refined_Count() const { return Subdivided_Count(n, loop); }

void CubicBspline::Refine(CubicBspline& target) const {
  const int32_t m = Refined_Count();
  if (m > kMaxControls) {
    throw new GenericException("CubicBspline::Refine - Too many control points");
  }
  row_storage::Rows rows(d, static_cast<uint32_t>(m));
  Subdivide_Points(Row_Points{c}, n, m, d, rows);
  // Every read of this spline is done: the target may be this very object.
  target.Replace_Rows(rows.Release(), static_cast<uint16_t>(m), d, loop);
}

bool CubicBspline::Within_Tolerance(float tol) const {
  return Points_Within(Row_Points{c}, n, loop, d, tol);
}

void CubicBspline::RefineTolerance(CubicBspline& target, float tol) const {
  int32_t count = Refined_Count();
  if (count > kMaxControls) {
    target = *this;  // no step fits: the same curve, unsubdivided
    return;
  }
  // The steps run in two flat scratch arrays, and only the last polygon
  // becomes rows of the target: the same float operations in the same order
  // as Refine step by step, without a heap block per point per step.
  const size_t stride = d;
  std::vector<float> current(static_cast<size_t>(count) * stride);
  Flat_Builder first(current.data(), stride);
  Subdivide_Points(Row_Points{c}, n, count, d, first);
  // Flat within tol is not enough: points that fold back along one line
  // all lie on it, however far the curve turns beyond them. So the second
  // differences must be within bounds too; they are tested only once the
  // polygon is flat, which is where the loop would otherwise stop.
  // Stop at the count limit and after a fixed number of steps: with a
  // tolerance of 0, or on an open polygon of three points, the polygon may
  // never become flat. (A NaN tolerance passes every polygon at once.)
  for (int steps = 1; steps < kMaxRefineSteps; steps++) {
    const Flat_Points points{current.data(), stride};
    const int32_t m = Subdivided_Count(count, loop);
    if (m > kMaxControls || (Points_Within(points, count, loop, d, tol) &&
                             Polyline_Within(points, count, loop, d, tol))) {
      break;
    }
    // A fresh array each step: a closed polygon doubles at every step, so
    // growing one array in place would reallocate all the same, and
    // resize's out-of-line code would be exported by the shared library.
    std::vector<float> next(static_cast<size_t>(m) * stride);
    Flat_Builder builder(next.data(), stride);
    Subdivide_Points(points, count, m, d, builder);
    current.swap(next);
    count = m;
  }
  // Every read of this spline is done: the target may be this very object.
  target.Take_Points(current.data(), static_cast<uint16_t>(count), d, loop);
}

void CubicBspline::Take_Points(const float* points, uint16_t count, uint16_t dimension,
                               bool closed) {
  const Flat_Points P{points, dimension};
  if (c != nullptr && n == count && d == dimension) {
    // The same shape: the rows already held take the new coordinates.
    for (uint16_t i = 0; i < count; i++) std::copy(P[i], P[i] + dimension, c[i]);
    loop = closed;
    return;
  }
  row_storage::Rows rows(dimension, count);
  for (uint16_t i = 0; i < count; i++) std::copy(P[i], P[i] + dimension, rows.Next());
  Replace_Rows(rows.Release(), count, dimension, closed);
}

int32_t CubicBspline::Segment_Count() const {
  const int32_t count = n;
  if (loop) return count;
  return count < 4 ? 0 : count - 3;
}

bool CubicBspline::Has_Curve() const { return Segment_Count() > 0; }

void CubicBspline::Segment_Points(int32_t i, const float* p[4]) const {
  const int32_t count = n;
  for (int32_t k = 0; k < 4; k++) p[k] = c[(i + k) % count];
}

void CubicBspline::Curve_Point(float t, float* out) const {
  // The end of an open curve is the last segment at u = 1, whose weights
  // (0, 1, 4, 1) Point_Weights gives exactly.
  const int32_t last = Segment_Count() - 1;
  const bool at_end = !loop && t >= static_cast<float>(last + 1);
  const int32_t i = at_end ? last : static_cast<int32_t>(t);
  float w[4];
  Point_Weights(at_end ? 1.0f : t - static_cast<float>(i), w);
  Blend(i, w, out);
}
