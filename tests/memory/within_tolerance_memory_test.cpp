// Repeated flatness tests that fail must not accumulate memory: the heap in
// use is measured through the counting operator new of allocation_counter.cpp
// before and after many calls.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "allocation_counter.h"

namespace {

// Keeps the compiler from eliding the new/delete pair of the counter's check.
float* volatile g_escaped = nullptr;

TEST(AllocationCounterTest, SeesAllocationsAndReleases) {
  // The measurement below is only worth something if the counter works.
  const AllocationCounter::Usage before = AllocationCounter::Now();
  g_escaped = new float[64];
  const AllocationCounter::Usage during = AllocationCounter::Now();
  delete[] g_escaped;
  const AllocationCounter::Usage after = AllocationCounter::Now();
  EXPECT_EQ(during.blocks, before.blocks + 1);
  EXPECT_GE(during.bytes, before.bytes + 64 * sizeof(float));
  EXPECT_EQ(after.blocks, before.blocks);
  EXPECT_EQ(after.bytes, before.bytes);
}

struct FailingPolygon {
  const char* name;
  uint16_t d;
  bool loop;
  std::vector<std::vector<float>> points;
  float tol;
};

// Polygons whose flatness test fails at the first, a middle or the last tested point.
// clang-format off
const FailingPolygon kFailing[] = {
    {"closed square, first point", 2, true, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0.5f},
    {"open, last point", 2, false, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 3}, {6, 0}}, 0.5f},
    {"closed 3-d, middle point", 3, true, {{0, 0, 0}, {1, 0, 0}, {2, 0, 9}, {3, 0, 0}, {4, 0, 0}}, 1.0f},
    {"open 4-d, tolerance 0", 4, false, {{0, 0, 0, 0}, {1, 1, 1, 1e-3f}, {2, 2, 2, 2}}, 0.0f},
    {"negative tolerance", 2, false, {{0, 0}, {1, 1}, {2, 0}}, -0.5f},
};
// clang-format on

void PrintTo(const FailingPolygon& polygon, std::ostream* out) { *out << polygon.name; }

class WithinToleranceMemoryTest : public testing::TestWithParam<FailingPolygon> {};

TEST_P(WithinToleranceMemoryTest, ManyFailingCallsLeaveHeapUseUnchanged) {
  const FailingPolygon& polygon = GetParam();
  CubicBspline spline(polygon.d, polygon.loop);
  for (const std::vector<float>& point : polygon.points) spline.Append_Control(point.data());
  ASSERT_FALSE(spline.Within_Tolerance(polygon.tol));

  constexpr int kCalls = 20000;
  int failures = 0;
  const AllocationCounter::Usage before = AllocationCounter::Now();
  for (int k = 0; k < kCalls; k++) failures += spline.Within_Tolerance(polygon.tol) ? 0 : 1;
  const AllocationCounter::Usage after = AllocationCounter::Now();

  EXPECT_EQ(failures, kCalls);
  EXPECT_EQ(after.blocks, before.blocks) << "blocks still held after " << kCalls << " calls";
  EXPECT_EQ(after.bytes, before.bytes) << "bytes still held after " << kCalls << " calls";
}

INSTANTIATE_TEST_SUITE_P(Polygons, WithinToleranceMemoryTest, testing::ValuesIn(kFailing),
                         [](const testing::TestParamInfo<FailingPolygon>& case_info) {
                           std::string name;
                           for (const char* c = case_info.param.name; *c != '\0'; c++) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
