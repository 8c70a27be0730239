// The tests' reference model of the uniform cubic B-spline: a plain control
// polygon, which the unit tests compare the library's CubicBspline with and
// the fuzzer keeps beside one through every edit (tests/unit/, tests/fuzz/).
//
// Points live in one flat std::vector (point i is coords[i*d .. i*d + d - 1]).
// Two kinds of arithmetic, for two kinds of comparison:
// - Float*, Refined, Flat, BendsWithin, RefinedToTolerance: the library's
//   documented float arithmetic spelled out operation by operation, so that
//   its results are compared bit for bit whatever its inner loops look like.
//   This file is compiled with -ffp-contract=off whatever the build's flags
//   (tests/reference/CMakeLists.txt), so it never fuses a multiply-add, and a
//   library that does fails the comparisons.
// - DeBoor*, Evaluate: an independent double-precision evaluation by de
//   Boor's recursion on the knots 0, 1, 2, ..., which shares no formula with
//   the library; it judges whether the library computes the right curve at
//   all, within a rounding bound.
// (bench/flat_spline.h is another thing: the benchmarks' speed limit.)
#ifndef TESTS_REFERENCE_REFERENCE_POLYGON_H
#define TESTS_REFERENCE_REFERENCE_POLYGON_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ReferencePolygon {
 public:
  static constexpr std::size_t kMaxPoints = 65535;
  static constexpr int kMaxRefineSteps = 32;

  ReferencePolygon(uint16_t d, bool loop) : d_(d), loop_(loop) {}
  // The polygon of these points, each of the first one's dimension.
  ReferencePolygon(const std::vector<std::vector<float>>& points, bool loop);

  uint16_t D() const { return d_; }
  bool Loop() const { return loop_; }
  std::size_t Count() const { return count_; }
  const float* Point(std::size_t i) const { return coords_.data() + i * d_; }
  // Every point, as the unit tests hold them.
  std::vector<std::vector<float>> Points() const;

  void Append(const float* p);
  void Set(std::size_t i, const float* p);
  void Erase(std::size_t i);
  void Clear();

  // The number of points one subdivision step gives (may exceed kMaxPoints).
  std::size_t RefinedCount() const;
  // One subdivision step: edge midpoints interleaved with moved vertices.
  ReferencePolygon Refined() const;
  // Every tested point within tol of the line through its neighbours.
  bool Flat(float tol) const;
  // The largest squared length of a second difference P[s] - 2 P[s+1] +
  // P[s+2] at the points that Flat tests, in double (0 when none is tested).
  double LargestSquaredBend() const;
  // Every second difference at the tested points at most 8 tol long.
  bool BendsWithin(float tol) const;
  // Subdivide at least once, then until flat with every second difference
  // within 8 tol, never past kMaxPoints nor
  // kMaxRefineSteps steps; a copy of this polygon when no step fits.
  // Nothing when a step taken would give more than `budget` points (a budget
  // of kMaxPoints or more never stops it).
  std::optional<ReferencePolygon> RefinedToTolerance(float tol, std::size_t budget) const;

  // Whether t is a parameter the curve accepts: t >= 0 and below 2^31, and
  // below Count() - 3 on an open polygon, on a non-empty polygon when closed.
  bool InDomain(float t) const;

  // The curve point and its first derivative at t (in the domain), in the
  // library's float arithmetic through the explicit basis.
  std::vector<float> FloatPoint(float t) const;
  std::vector<float> FloatDerivative(float t) const;

  // The curve point and its first derivative at t (in the domain, or the
  // end of an open curve as a limit; any double, not only a float), by de
  // Boor's recursion in double.
  std::vector<double> DeBoorPoint(double t) const;
  std::vector<double> DeBoorDerivative(double t) const;

  // Coordinate j of the curve point (or of its first derivative) at t, which
  // must be in the domain, by de Boor's recursion in double. *bound receives
  // a generous rounding bound for a float implementation, *finite_inputs
  // whether every control point involved is finite, and *moderate_inputs
  // whether they all lie within +-1e30 (so no float product can overflow).
  struct Expected {
    double value;
    double bound;
    bool finite_inputs;
    bool moderate_inputs;
  };
  Expected Evaluate(float t, uint16_t j, bool derivative) const;

 private:
  // The index of control point k (0 to 3) of the segment that starts at
  // point `first`: wrapped around on a closed polygon.
  std::size_t SegmentIndex(uint64_t first, uint64_t k) const;
  // The segment's four control points blended with the weights w, divided by 6.
  std::vector<float> FloatBlend(float t, const float w[4]) const;
  // Coordinate j of the point (or derivative) at t, by de Boor's recursion.
  double DeBoorCoordinate(double t, uint16_t j, bool derivative) const;

  uint16_t d_;
  bool loop_;
  // Kept apart from coords_: a polygon of dimension 0 has points but no coordinates.
  std::size_t count_ = 0;
  std::vector<float> coords_;
};

#endif
