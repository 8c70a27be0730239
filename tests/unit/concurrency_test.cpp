// Const operations on one spline, and queries of one SegmentIndex, from
// several threads at once: the library keeps no state of its own between or
// during calls (no static scratch, no cache, and an index never changes once
// built), so every thread gets what a lone caller gets.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <bspline/cubic_bspline.h>
#include <bspline/segment_index.h>
#include "spline_test_support.h"

namespace {

// What one thread computes from the shared spline: refinements to a few
// tolerances, flatness tests and curve points, all through const operations.
struct Results {
  std::vector<Points> refined;
  std::vector<bool> flat;
  Points curve;
  std::vector<double> lengths;
  Points nearest;  // t, the point and the distance of each query
  Points bounds;

  bool operator==(const Results& other) const {
    return refined == other.refined && flat == other.flat && curve == other.curve &&
           lengths == other.lengths && nearest == other.nearest && bounds == other.bounds;
  }
};

Results Compute(const CubicBspline& spline, const SegmentIndex& index) {
  Results results;
  for (float tol : {4.0f, 0.5f, 0.1f, 0.02f}) {
    CubicBspline target(1, false);
    spline.RefineTolerance(target, tol);
    results.refined.push_back(Points_Of(target));
    spline.Refine(target);
    results.flat.push_back(target.Within_Tolerance(tol));
  }
  for (int k = 0; k < 400; k++) {
    Point point(spline.D());
    spline.EvaluatePoint(k * 0.01f, point.data());
    results.curve.push_back(point);
  }
  for (float tolerance : {1e-3f, 1e-6f, 1e-9f})
    results.lengths.push_back(spline.Arc_Length(tolerance));
  for (int k = 0; k < 50; k++) {
    const float p[2] = {16.0f * k, 300.0f + 5.0f * k};
    Point found(spline.D() + 2);
    found[spline.D() + 1] = index.Nearest(p, found.data(), &found[spline.D()]);
    results.nearest.push_back(found);
    found[spline.D() + 1] = spline.Nearest(p, found.data(), &found[spline.D()]);
    results.nearest.push_back(found);
  }
  Point low(spline.D()), high(spline.D());
  spline.Bounds(low.data(), high.data());
  results.bounds = {low, high};
  return results;
}

TEST(Concurrency, ConstOperationsOnOneSplineFromSeveralThreads) {
  const CubicBspline shared = Make_Spline({{200, 150}, {200, 450}, {600, 150}, {600, 450}}, true);
  const SegmentIndex index(shared);
  const Results alone = Compute(shared, index);
  constexpr int kThreads = 4, kRounds = 20;
  std::vector<std::vector<Results>> results(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; i++) {
    // Many rounds, so that the threads overlap whatever their start-up costs.
    threads.emplace_back([&shared, &index, &results, i] {
      for (int round = 0; round < kRounds; round++) results[i].push_back(Compute(shared, index));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; i++) {
    for (int round = 0; round < kRounds; round++) {
      EXPECT_TRUE(results[i][round] == alone) << "thread " << i << ", round " << round;
    }
  }
}

}  // namespace
