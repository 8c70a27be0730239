// An index of a spline's segments for nearest-point queries.
//
// It holds a copy of the spline, taken when it is built, and a tree of
// boxes over its segments: each leaf is the box of a segment's Bezier
// control points, which holds the segment (a Bezier curve lies in the hull
// of its control points); each inner node holds its two children, consecutive runs of segments.
// A query descends nearest box first and skips every box farther than the
// best point so far; at a leaf it also skips a segment whose chord, less how
// far the segment may stray from it, is farther. So it examines the few
// segments near the point.
//
// The index is the spline as it was: an edit of the spline does not reach
// it, and a query after an edit answers for the old curve; build a new
// index after editing. It is never changed once built, so any number of
// threads may query one index at once. Building costs one pass over the
// segments, O(n) in time and memory.
#ifndef SPLINE_SEGMENT_INDEX_H
#define SPLINE_SEGMENT_INDEX_H

#include <cstdint>
#include <vector>

#include "cubic_bspline.h"
#include "export.h"

class BSPLINE_API SegmentIndex {
 public:
  // Indexes a copy of `spline`.
  // Throws "CubicBspline::Nearest - No curve" when it has no curve.
  explicit SegmentIndex(const CubicBspline& spline);

  // The spline the index was built from (its copy).
  const CubicBspline& Spline() const { return spline; }

  // CubicBspline::Nearest of the indexed spline: the same result bit for
  // bit, and the same errors.
  float Nearest(const float* p, float* point, float* t) const;

 private:
  // The box of node k is boxes[2 d k .. 2 d k + 2 d - 1]: low corner, then high.
  const double* Box(int32_t k) const {
    return boxes.data() + 2 * static_cast<size_t>(spline.D()) * k;
  }
  // The squared distance from p (in double) to the box of node k; 0 inside it.
  double Box_Distance2(int32_t k, const double* p) const;
  // Builds the node for segments first .. last - 1 and its subtree, numbering
  // them from `nodes` on, which it advances; returns the node's number.
  // bezier is scratch for one segment's Bezier points.
  int32_t Build(int32_t first, int32_t last, double* bezier, int32_t& nodes);

  CubicBspline spline;
  // Per node: the segments first .. last - 1 it covers, and its second
  // child (the first follows it directly); -1 for a leaf.
  std::vector<int32_t> first;
  std::vector<int32_t> second;
  std::vector<double> boxes;
  // Per segment: the ends of its chord (2 d doubles) and how far the
  // segment may lie from it.
  std::vector<double> chords;
  std::vector<double> slacks;
  // The largest finite magnitude of the spline's coordinates.
  double scale = 0.0;
};

#endif
