// Const operations on one spline from several threads at once: the library
// keeps no state of its own between or during calls (no static scratch, no
// cache), so every thread gets what a lone caller gets.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "spline_test_support.h"

namespace {

// What one thread computes from the shared spline: refinements to a few
// tolerances, flatness tests and curve points, all through const operations.
struct Results {
  std::vector<Points> refined;
  std::vector<bool> flat;
  Points curve;

  bool operator==(const Results& other) const {
    return refined == other.refined && flat == other.flat && curve == other.curve;
  }
};

Results Compute(const CubicBspline& spline) {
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
  return results;
}

TEST(Concurrency, ConstOperationsOnOneSplineFromSeveralThreads) {
  const CubicBspline shared = Make_Spline({{200, 150}, {200, 450}, {600, 150}, {600, 450}}, true);
  const Results alone = Compute(shared);
  constexpr int kThreads = 4, kRounds = 20;
  std::vector<std::vector<Results>> results(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; i++) {
    // Many rounds, so that the threads overlap whatever their start-up costs.
    threads.emplace_back([&shared, &results, i] {
      for (int round = 0; round < kRounds; round++) results[i].push_back(Compute(shared));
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
