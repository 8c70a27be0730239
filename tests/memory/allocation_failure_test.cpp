// Running out of memory: every allocation an operation makes is made to fail
// in turn. std::bad_alloc must come out of the operation, nothing may leak,
// and the splines must be left as they were (new storage is built before the
// old is released).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "allocation_counter.h"

namespace {

CubicBspline Polygon(uint16_t d, bool loop, const std::vector<std::vector<float>>& points) {
  CubicBspline spline(d, loop);
  for (const std::vector<float>& point : points) spline.Append_Control(point.data());
  return spline;
}

// Same dimension, closed flag and points, bit for bit.
::testing::AssertionResult Same(const CubicBspline& actual, const CubicBspline& expected) {
  if (actual.D() != expected.D() || actual.Loop() != expected.Loop() ||
      actual.N() != expected.N()) {
    return ::testing::AssertionFailure() << "d " << actual.D() << " loop " << actual.Loop() << " n "
                                         << actual.N() << ", expected d " << expected.D()
                                         << " loop " << expected.Loop() << " n " << expected.N();
  }
  std::vector<float> a(actual.D()), e(expected.D());
  for (uint16_t i = 0; i < actual.N(); i++) {
    actual.C(i, a.data());
    expected.C(i, e.data());
    if (std::memcmp(a.data(), e.data(), a.size() * sizeof(float)) != 0) {
      return ::testing::AssertionFailure() << "point " << i << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

struct Operation {
  const char* name;
  // Acts on `target`, reading `source`; both are fresh for every attempt.
  std::function<void(CubicBspline& target, const CubicBspline& source)> run;
};

void PrintTo(const Operation& operation, std::ostream* out) { *out << operation.name; }

const float kPoint[3] = {7, 8, 9};

const Operation kOperations[] = {
    {"append", [](CubicBspline& target, const CubicBspline&) { target.Append_Control(kPoint); }},
    {"assign", [](CubicBspline& target, const CubicBspline& source) { target = source; }},
    {"copy_controls",
     [](CubicBspline& target, const CubicBspline&) {
       std::vector<float> row(target.D(), 1.5f);
       std::vector<float*> rows(target.N(), row.data());
       target.Copy_Controls(rows.data());
     }},
    {"refine_into_another",
     [](CubicBspline& target, const CubicBspline& source) { source.Refine(target); }},
    {"refine_into_itself",
     [](CubicBspline& target, const CubicBspline&) { target.Refine(target); }},
    // Every step runs in scratch storage and the target is written last, so a
    // failure in any step leaves the target as it was.
    {"refine_to_tolerance_into_another",
     [](CubicBspline& target, const CubicBspline& source) {
       source.RefineTolerance(target, 0.5f);
     }},
    {"refine_to_tolerance_into_itself",
     [](CubicBspline& target, const CubicBspline&) { target.RefineTolerance(target, 0.5f); }},
    {"copy_construct",
     [](CubicBspline&, const CubicBspline& source) {
       // The copy is the operation under test, not a needless one.
       CubicBspline copy(source);  // NOLINT(performance-unnecessary-copy-initialization)
     }},
    {"construct_from_parts",
     [](CubicBspline&, const CubicBspline&) {
       float a[2] = {1, 2}, b[2] = {3, 4};
       float* rows[3] = {a, b, a};
       CubicBspline made(2, 3, rows, false);
     }},
};

class AllocationFailureTest : public testing::TestWithParam<Operation> {};

TEST_P(AllocationFailureTest, EachFailingAllocationLeavesEverythingAsItWas) {
  const Operation& operation = GetParam();
  const CubicBspline source = Polygon(2, true, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {50, 150}});
  const CubicBspline target_before = Polygon(3, false, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});

  int failures = 0;
  for (std::size_t n = 1;; n++) {
    CubicBspline target = target_before;
    const AllocationCounter::Usage before = AllocationCounter::Now();
    bool threw = false;
    AllocationCounter::Fail_Allocation(n);
    try {
      operation.run(target, source);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    const bool injected = AllocationCounter::Failure_Thrown();
    AllocationCounter::Fail_Allocation(0);
    if (!injected) {
      EXPECT_FALSE(threw);
      break;  // the operation made fewer than n allocations: all have been failed
    }
    failures++;
    ASSERT_TRUE(threw) << "allocation " << n << " failed but no std::bad_alloc came out";
    EXPECT_EQ(AllocationCounter::Now().blocks, before.blocks) << "allocation " << n << " failed";
    EXPECT_TRUE(Same(target, target_before)) << "allocation " << n << " failed";
  }
  EXPECT_GT(failures, 0) << "the operation allocated nothing: the test proves nothing";
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocationFailureTest, testing::ValuesIn(kOperations),
                         [](const testing::TestParamInfo<Operation>& case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
