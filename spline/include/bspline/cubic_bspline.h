// A uniform cubic B-spline of any dimension, open or closed.
//
// The control polygon is `n` points of `d` single-precision coordinates each.
// Segment i of the curve, i <= t < i + 1, is shaped by the control points
// i .. i + 3 (indices modulo n on a closed spline); the knot spacing is 1.
//
// Invariants:
//   * the object owns its storage: one heap row of exactly `d` floats per
//     point and an array of row pointers; points go in and out only by copying;
//   * at most 65535 points (the count is 16 bits); operations that would pass
//     the limit throw and change nothing;
//   * every operation that rebuilds the polygon computes the new storage
//     completely before releasing the old one, so a spline may be its own
//     refinement target, and an allocation failure (std::bad_alloc, which
//     propagates) leaves the object as it was.
//
// Errors are raised as `throw new GenericException(...)` with messages of the
// form "CubicBspline::Operation - Problem"; the catcher deletes the object.
// Every throwing operation tests before it writes anything, so the spline and
// the caller's buffers are unchanged when it throws.
//
// Tolerances, targets, threads and copies:
//   * a negative tolerance acts as its magnitude;
//   * a NaN tolerance counts as within, so RefineTolerance takes exactly one step;
//   * Refine and RefineTolerance give the target this spline's dimension and closed flag;
//   * threads may run const operations on one spline at once, and use distinct splines freely;
//   * copies are deep, and there are no move operations: moving a spline copies it.
//
// The curve's own geometry (interpolation, arc length, nearest point, bounds,
// Bezier segments) works in every dimension, open and closed. Where a curve is
// needed, "the curve" is t in [0, N()] closed (one turn) and [0, N() - 3] open,
// the end included as a limit; a spline without one (closed with no points,
// open with fewer than four) throws "CubicBspline::Operation - No curve".
// Those operations compute in double from the float coordinates, with + - * /
// and sqrt only, so their results are bit-identical wherever the curve
// operations' are (docs/bit_identical.md).
#ifndef SPLINE_CUBIC_BSPLINE_H
#define SPLINE_CUBIC_BSPLINE_H

#include <cstdint>
#include <string>

#include "export.h"
#include "generic_exception.h"

class BSPLINE_API CubicBspline {
 public:
  // The largest number of control points a polygon can hold.
  static constexpr uint16_t kMaxControls = 65535;

  // An empty polygon of dimension `d`; `loop` true makes the curve closed.
  CubicBspline(uint16_t d, bool loop);
  // A deep copy of `n` caller rows of `d` floats each (rows may be null when n is 0).
  CubicBspline(uint16_t d, uint16_t n, float** rows, bool loop);
  CubicBspline(const CubicBspline& other);
  ~CubicBspline();
  // Deep copy of another polygon: dimension, points and closed flag.
  // Self-assignment changes nothing.
  CubicBspline& operator=(const CubicBspline& other);

  // ---- Control polygon (cubic_bspline.cpp) ----

  uint16_t N() const { return n; }
  bool Loop() const { return loop; }
  uint16_t D() const { return d; }

  // Copies the d coordinates of point i into out[0 .. d-1].
  // Throws "CubicBspline::C - Index out of range" when i >= N().
  void C(uint16_t i, float* out) const;
  // Overwrites point i with p[0 .. d-1].
  // Throws "CubicBspline::Set_Control - Posn out of range" when i >= N().
  void Set_Control(const float* p, uint16_t i);
  // Adds a copy of p[0 .. d-1] after the last point.
  // Throws "CubicBspline::Append_Control - Too many control points" when the
  // polygon already holds kMaxControls points.
  void Append_Control(const float* p);
  // Removes point i; later points move down by one.
  // Throws "CubicBspline::Delete_Control - Posn out of range" when i >= N().
  void Delete_Control(uint16_t i);
  // Releases every row and the row array; the polygon is then empty (N() is 0),
  // with its dimension and closed flag kept.
  void Free_Controls();
  // Replaces the rows by a deep copy of N() caller rows of D() floats each.
  void Copy_Controls(float** rows);

  // ---- Curve operations (cubic_bspline_curve.cpp) ----

  // Writes the curve point at parameter t into out[0 .. d-1]. The domain is
  // t >= 0 on a closed spline with at least one point (the curve is periodic
  // with period N()), and 0 <= t < N() - 3 on an open one. Throws
  // "CubicBspline::EvaluatePoint - Parameter value out of range" outside it,
  // and for NaN, infinite or negative t or t >= 2^31.
  void EvaluatePoint(float t, float* out) const;
  // Writes dC/dt at t into out[0 .. d-1]; same domain and message as EvaluatePoint.
  void EvaluateDerivative(float t, float* out) const;
  // Replaces target (which may be *this) by one step of subdivision: 2n points
  // when closed, 2n - 3 when open (none for an open polygon of fewer than two
  // points). The result at parameter 2t is this curve at t.
  // Throws "CubicBspline::Refine - Too many control points" when the result
  // would pass kMaxControls.
  void Refine(CubicBspline& target) const;
  // The count one Refine step gives: 2n closed, 2n - 3 open, never negative.
  // Refine throws when it is above kMaxControls.
  int32_t Refined_Count() const;
  // True when every tested point lies within distance tol of the line through
  // its two neighbours (all points of a closed polygon, the inner ones of an
  // open polygon); a triple whose outer points coincide is not tested.
  // It measures the distance from the whole line, not from the segment
  // between the neighbours: points that fold back along one line pass with
  // distance 0. So it does not bound how far the curve strays from the
  // polygon, or from the polyline through its points; RefineTolerance does.
  bool Within_Tolerance(float tol) const;
  // Subdivides into target (which may be *this) at least once and then until
  // Within_Tolerance(tol) holds and every second difference P[a] - 2 P[b] +
  // P[e] at the points Within_Tolerance tests has length at most 8 |tol|.
  //
  // The guarantee, in the units of the coordinates: the polyline through the
  // target's curve points at the knots, t = 0, 1, 2, ... (or at i - 0.001,
  // as the editor draws them), lies within |tol| of the curve and the curve
  // within |tol| of it. On top of that comes float rounding: the steps and
  // the evaluation round each coordinate a few times, a few units in the
  // last place of the polygon's largest coordinate (one unit is 6e-5 for
  // coordinates near 1000).
  //
  // Each step doubles the points of a closed polygon (2n - 3 open) and
  // divides the second differences by four, so a polygon needs about
  // log4(max |second difference| / (8 |tol|)) steps and ends with about
  // n sqrt(max |second difference| / (8 |tol|)) points, or more where the
  // flatness test asks for it. The editor's four start points, at tolerance
  // 0.5, end with 128 points.
  //
  // Never throws for the count limit: it stops before a step that would pass
  // it, after kMaxRefineSteps steps, or, when even the first step cannot
  // fit, leaves target a copy of this spline; the guarantee then does not
  // hold. A tolerance of 0, or one below the coordinates' precision, is in
  // general never met, and ends at those limits too. The target always
  // describes this spline's curve.
  void RefineTolerance(CubicBspline& target, float tol) const;
  static constexpr int kMaxRefineSteps = 32;

  // ---- Curves through points (cubic_bspline_interpolate.cpp) ----

  // The most points Interpolate takes: closed, one control point per point;
  // open, two more.
  static constexpr uint16_t kMaxInterpolatedClosed = 65535;
  static constexpr uint16_t kMaxInterpolatedOpen = 65533;

  // Replaces target (which may be *this) by the spline whose curve passes
  // through this polygon's points, point i at t = i, with this spline's
  // dimension and closed flag:
  //   * closed: the periodic cubic interpolant, N() control points;
  //   * open: natural ends (second derivative 0 at both ends), N() + 2
  //     control points; the last point is the curve's limit at the end of
  //     its domain, t = N() - 1.
  // An O(n) solve (cyclic tridiagonal when closed) in double, rounded to
  // float once at the end: the curve passes through each point to float
  // rounding (a few units in the last place of the largest coordinate).
  // Non-finite coordinates give non-finite control points.
  // Throws "CubicBspline::Interpolate - Too few points" for a closed polygon
  // of fewer than 3 points or an open one of fewer than 2, and
  // "CubicBspline::Interpolate - Too many points" for an open one of more
  // than kMaxInterpolatedOpen.
  void Interpolate(CubicBspline& target) const;

  // ---- Measures (cubic_bspline_measure.cpp) ----

  static constexpr float kArcLengthTolerance = 1e-6f;

  // The length of the whole curve, in the units of the coordinates, to the
  // relative tolerance given; see the two-parameter form.
  double Arc_Length(float tolerance = kArcLengthTolerance) const;
  // The length of the curve from t0 to t1, 0 <= t0 <= t1 <= the curve's end
  // (N() closed, N() - 3 open; the end counts as a limit).
  //
  // Adaptive Gauss-Legendre quadrature of the speed |C'(t)| per segment.
  // Each segment is first cut where its speed is least (the minima of
  // |C'|^2, from a cubic), so that the speed's kinks, at a cusp or at a turn
  // of a curve in one dimension, fall on the cuts and the speed is smooth on
  // each piece. A piece's 5-point value is compared with the sum over its
  // two halves, and the piece is accepted when they differ by at most its
  // share (in proportion to its parameter width) of tolerance times the
  // length; otherwise its halves go on alone.
  // The bound: the error so estimated is at most tolerance times the length
  // (the rule is exact for a speed polynomial of degree 9, and the estimate
  // holds where the speed is smooth at the scale of the pieces, as it is
  // between the cuts). Tolerances below 1e-12 act as 1e-12; no piece is
  // split below 2^-30 of a segment, nor more than 4096 times between two
  // cuts, which only rounding noise reaches (coordinates of very different
  // magnitudes in one segment), and past which the estimate is not met.
  // NaN or infinite coordinates give a NaN or infinite length.
  // Throws "CubicBspline::Arc_Length - No curve" without a curve,
  // "CubicBspline::Arc_Length - Parameter value out of range" unless
  // 0 <= t0 <= t1 <= the end (NaN fails), and
  // "CubicBspline::Arc_Length - Bad tolerance" unless tolerance > 0 and finite.
  double Arc_Length(float t0, float t1, float tolerance = kArcLengthTolerance) const;

  // The smallest axis-aligned box holding the curve: low[j] and high[j] are
  // the least and greatest coordinate j over the curve, each rounded to the
  // nearest float, from the roots of each segment's derivative (a quadratic
  // per coordinate, solved with sqrt) and the segments' ends, not from the
  // control points. NaN or infinite coordinates may give NaN bounds.
  // Throws "CubicBspline::Bounds - No curve" without a curve.
  void Bounds(float* low, float* high) const;

  // ---- The nearest point (segment_index.cpp) ----

  // The point of the curve nearest to p[0 .. d-1]: writes it into
  // point[0 .. d-1] and its parameter into *t, and returns its distance.
  // Global: every segment is examined whose Bezier hull could hold a point
  // as near as the best so far, and on each the minima of the squared
  // distance (a polynomial of degree 6, smooth at cusps and self-crossings)
  // are found in double from the roots of its derivative. *t is the nearest
  // float to the parameter of the exact nearest point, the lowest of those
  // that tie (distances within 1e-12 of the coordinates' scale), in [0, N())
  // closed and [0, N() - 3] open (the end as a limit); the point is the one
  // the library evaluates at *t, and the distance its distance from p. So
  // the distance is the exact least distance to float rounding, cusps, loops
  // and folded polygons included. This call scans every segment, an O(n)
  // pass; for many queries on one spline build a SegmentIndex once
  // (segment_index.h), which answers the same bit for bit. Non-finite curve
  // points are never nearest; if no point has a finite distance, *t is 0 and
  // the distance not finite.
  // Throws "CubicBspline::Nearest - No curve" without a curve and
  // "CubicBspline::Nearest - Point not finite" for a NaN or infinite p[j].
  float Nearest(const float* p, float* point, float* t) const;

  // ---- Bezier segments (cubic_bspline_bezier.cpp) ----

  // The number of segments of the curve: N() closed, N() - 3 open, never
  // negative (cubic_bspline_curve.cpp).
  int32_t Segment_Count() const;
  // Writes the four cubic Bezier control points of each segment, segment by
  // segment, d floats each: out[(4 s + k) d + j] is coordinate j of point k
  // of segment s; 4 d Segment_Count() floats in all. Each is the exact
  // Bezier point rounded to the nearest float, and point 3 of a segment is
  // point 0 of the next bit for bit.
  // Throws "CubicBspline::Bezier_Segments - No curve" without a curve.
  void Bezier_Segments(float* out) const;
  // The curve as an SVG path: "M x,y" at the start, then one
  // "C x1,y1 x2,y2 x,y" per segment from Bezier_Segments, and "Z" when
  // closed; numbers in the shortest form that reads back as the same float.
  // Throws "CubicBspline::Svg_Path - Dimension not 2" unless D() is 2,
  // "CubicBspline::Svg_Path - No curve" without a curve and
  // "CubicBspline::Svg_Path - Control point not finite" for a NaN or
  // infinite coordinate, which SVG cannot write.
  std::string Svg_Path() const;

 private:
  friend class SegmentIndex;
  // True when the spline has a curve: a closed one with points, an open one
  // with at least four.
  bool Has_Curve() const;
  // The four control points of segment i (0 <= i < Segment_Count()), wrapped.
  void Segment_Points(int32_t i, const float* p[4]) const;
  // EvaluatePoint for t on the curve, with the end of an open curve as the
  // limit of its last segment (no range test).
  void Curve_Point(float t, float* out) const;
  // The segment index of t, after the range test (which throws).
  int32_t Segment_Of(float t) const;
  // out = (w[0] P[i] + w[1] P[i+1] + w[2] P[i+2] + w[3] P[i+3]) / 6, indices wrapped.
  void Blend(int32_t i, const float w[4], float* out) const;
  // Makes this spline the polygon of `count` points of `dimension` floats
  // stored one after another at `points`. Rows of the same shape are
  // overwritten in place; otherwise new rows are built before the old go.
  void Take_Points(const float* points, uint16_t count, uint16_t dimension, bool closed);
  // Releases the current storage and takes `rows`, built completely by the
  // caller, with their count, dimension and closed flag.
  void Replace_Rows(float** rows, uint16_t count, uint16_t dimension, bool closed);

  uint16_t d;  // coordinates per point
  uint16_t n;  // number of points
  float** c;   // c[i] is point i, a row of d floats; null when no storage is held
  bool loop;   // closed curve
};

#endif
