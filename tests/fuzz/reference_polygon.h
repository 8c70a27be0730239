// A plain model of a cubic B-spline control polygon, kept beside the library's
// CubicBspline by the fuzzer: what the polygon should hold after each edit and
// what each operation should give or refuse.
//
// Points live in one flat std::vector (point i is coords[i*d .. i*d + d - 1]).
// Subdivision and the flatness test follow the library's documented float
// arithmetic step for step, so their results are exact and are compared bit
// for bit. Evaluation is done differently, in double through the explicit
// basis, and is compared within a rounding bound.
#ifndef TESTS_FUZZ_REFERENCE_POLYGON_H
#define TESTS_FUZZ_REFERENCE_POLYGON_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ReferencePolygon {
 public:
  static constexpr std::size_t kMaxPoints = 65535;
  static constexpr int kMaxRefineSteps = 32;

  ReferencePolygon(uint16_t d, bool loop) : d_(d), loop_(loop) {}

  uint16_t D() const { return d_; }
  bool Loop() const { return loop_; }
  std::size_t Count() const { return count_; }
  const float* Point(std::size_t i) const { return coords_.data() + i * d_; }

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

  // Coordinate j of the curve point (or of its first derivative) at t, which
  // must be in the domain, computed in double. *bound receives a generous
  // rounding bound for a float implementation, *finite_inputs whether every
  // control point involved is finite, and *moderate_inputs whether they all
  // lie within +-1e30 (so no float product can overflow).
  struct Expected {
    double value;
    double bound;
    bool finite_inputs;
    bool moderate_inputs;
  };
  Expected Evaluate(float t, uint16_t j, bool derivative) const;

 private:
  uint16_t d_;
  bool loop_;
  // Kept apart from coords_: a polygon of dimension 0 has points but no coordinates.
  std::size_t count_ = 0;
  std::vector<float> coords_;
};

#endif
