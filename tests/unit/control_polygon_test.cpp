// Storage and editing of the control polygon.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <bspline/cubic_bspline.h>
#include "spline_test_support.h"

namespace {

const Points kSquare = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
// Exactly representable in float and stored by no test here as a coordinate, so an exact compare
// shows whether a buffer slot was written.
constexpr float kSentinel = -12345.5f;

// A polygon of `count` one-dimensional points 0, 1, 2, ...
CubicBspline Numbered_Polygon(uint32_t count, bool loop) {
  // Each coordinate equals its index, and floats hold integers exactly up to 2^24, so even point
  // 65534 can be compared exactly.
  Points points;
  for (uint32_t i = 0; i < count; i++) points.push_back({static_cast<float>(i)});
  return Spline_From_Parts(points, loop, 1);
}

TEST(ControlPolygon, NewPolygonIsEmptyAndKeepsItsFlags) {
  for (bool loop : {false, true}) {
    CubicBspline spline(3, loop);
    EXPECT_EQ(spline.N(), 0);
    EXPECT_EQ(spline.D(), 3);
    EXPECT_EQ(spline.Loop(), loop);
    float out[3];
    // With N() at 0 even index 0 lies past the end.
    EXPECT_EQ(Message_Thrown_By([&] { spline.C(0, out); }), "CubicBspline::C - Index out of range");
  }
}

TEST(ControlPolygon, AppendsCopiesFromAReusedBuffer) {
  CubicBspline spline(2, true);
  float buffer[2];
  for (const Point& p : kSquare) {
    buffer[0] = p[0];
    buffer[1] = p[1];
    spline.Append_Control(buffer);
  }
  buffer[0] = buffer[1] = 999;  // the polygon kept copies, not the buffer
  EXPECT_EQ(Points_Of(spline), kSquare);
}

TEST(ControlPolygon, CWritesExactlyDFloats) {
  for (uint16_t d : {1, 2, 3, 4}) {
    CubicBspline spline(d, false);
    Point p(d);
    for (uint16_t j = 0; j < d; j++) p[j] = 1.5f * (j + 1);
    spline.Append_Control(p.data());

    // Two guard slots follow the d floats: for d = 1 the buffer has three, of which C may write
    // only out[0].
    std::vector<float> out(d + 2, kSentinel);
    spline.C(0, out.data());
    EXPECT_EQ(Point(out.begin(), out.begin() + d), p);
    EXPECT_EQ(out[d], kSentinel);
    EXPECT_EQ(out[d + 1], kSentinel);
  }
}

TEST(ControlPolygon, BadIndicesThrowAndChangeNothing) {
  struct Case {
    const char* message;
    // One signature for the three calls lets the loop below put each through the same indices and
    // the same check of the points.
    std::function<void(CubicBspline&, uint16_t)> call;
  };
  const Case cases[] = {
      {"CubicBspline::C - Index out of range",
       [](CubicBspline& s, uint16_t i) {
         float out[3] = {kSentinel, kSentinel, kSentinel};
         s.C(i, out);
       }},
      {"CubicBspline::Set_Control - Posn out of range",
       [](CubicBspline& s, uint16_t i) {
         const float p[2] = {7, 7};
         s.Set_Control(p, i);
       }},
      {"CubicBspline::Delete_Control - Posn out of range",
       [](CubicBspline& s, uint16_t i) { s.Delete_Control(i); }},
  };
  for (const Case& c : cases) {
    // With four points, 4 is the first bad index, 5 lies beyond it, and 65535 is the largest
    // uint16_t, where index + 1 kept in 16 bits would wrap to 0.
    for (uint16_t index : {uint16_t{4}, uint16_t{5}, uint16_t{65535}}) {
      // Built anew for every index, so damage done by one call cannot carry over into the next
      // check.
      CubicBspline spline = Make_Spline(kSquare, true);
      EXPECT_EQ(Message_Thrown_By([&] { c.call(spline, index); }), c.message) << index;
      EXPECT_EQ(Points_Of(spline), kSquare) << c.message;
    }
  }
}

TEST(ControlPolygon, CLeavesTheBufferUntouchedWhenItThrows) {
  CubicBspline spline = Make_Spline(kSquare, true);
  float out[3] = {kSentinel, kSentinel, kSentinel};
  // The helper catches the exception, so the test goes on to inspect the buffer; the message
  // itself is checked in BadIndicesThrowAndChangeNothing.
  Message_Thrown_By([&] { spline.C(4, out); });
  for (float v : out) EXPECT_EQ(v, kSentinel);
}

TEST(ControlPolygon, SetControlChangesThatPointOnly) {
  CubicBspline spline = Make_Spline(kSquare, true);
  const float p[2] = {-3.25f, 1e30f};
  spline.Set_Control(p, 2);
  Points expected = kSquare;
  expected[2] = {-3.25f, 1e30f};
  EXPECT_EQ(Points_Of(spline), expected);
}

TEST(ControlPolygon, DeleteKeepsTheOrderOfTheRest) {
  struct Case {
    uint16_t index;
    Points expected;
  };
  // First, inner and last position: deleting 0 moves three points down, deleting 1 moves two, and
  // deleting 3 moves none.
  const Case cases[] = {
      {0, {{100, 0}, {100, 100}, {0, 100}}},
      {1, {{0, 0}, {100, 100}, {0, 100}}},
      {3, {{0, 0}, {100, 0}, {100, 100}}},
  };
  for (const Case& c : cases) {
    CubicBspline spline = Make_Spline(kSquare, false);
    spline.Delete_Control(c.index);
    EXPECT_EQ(Points_Of(spline), c.expected) << c.index;
    EXPECT_FALSE(spline.Loop());
  }
}

TEST(ControlPolygon, DeletingEveryPointThenAppendingWorks) {
  CubicBspline spline = Make_Spline(kSquare, true);
  while (spline.N() > 0) spline.Delete_Control(spline.N() - 1);
  // The loop has brought N() down to 0, so there is no valid position left to delete.
  EXPECT_EQ(Message_Thrown_By([&] { spline.Delete_Control(0); }),
            "CubicBspline::Delete_Control - Posn out of range");
  const float p[2] = {5, 6};
  spline.Append_Control(p);
  EXPECT_EQ(Points_Of(spline), (Points{{5, 6}}));
  EXPECT_TRUE(spline.Loop());
}

TEST(ControlPolygon, AssignmentCopiesDeeply) {
  CubicBspline source = Make_Spline(kSquare, false);
  // Differs from the source in dimension, closed flag and count, so the assignment has to replace
  // all three and cannot keep the old three-float row layout.
  CubicBspline target = Make_Spline({{1, 2, 3}}, true, 3);
  target = source;
  EXPECT_EQ(target.D(), 2);
  EXPECT_EQ(target.Loop(), false);
  EXPECT_EQ(Points_Of(target), kSquare);

  // Writes go in both directions, first to the target and then to the source, since shared rows
  // would show up in the other polygon either way.
  const float p[2] = {42, 43};
  target.Set_Control(p, 0);
  EXPECT_EQ(Points_Of(source), kSquare);
  source.Set_Control(p, 3);
  EXPECT_EQ(Points_Of(target)[3], kSquare[3]);
}

TEST(ControlPolygon, AssigningAnEmptyPolygonEmptiesTheTarget) {
  CubicBspline target = Make_Spline(kSquare, true);
  target = CubicBspline(3, false);
  EXPECT_EQ(target.N(), 0);
  EXPECT_EQ(target.D(), 3);
  EXPECT_FALSE(target.Loop());
}

TEST(ControlPolygon, SelfAssignmentChangesNothing) {
  CubicBspline spline = Make_Spline(kSquare, true);
  // Assigning through a reference avoids the warning compilers may give for a plain `spline =
  // spline`. An assignment that released its own points before reading them would fail here.
  CubicBspline& alias = spline;
  spline = alias;
  EXPECT_EQ(Points_Of(spline), kSquare);
  EXPECT_TRUE(spline.Loop());
}

TEST(ControlPolygon, CopyConstructorCopiesDeeply) {
  CubicBspline source = Make_Spline(kSquare, true);
  CubicBspline copy(source);
  const float p[2] = {9, 9};
  source.Set_Control(p, 0);
  EXPECT_EQ(Points_Of(copy), kSquare);
  EXPECT_TRUE(copy.Loop());
}

// The class has no move operations, so a move copies: the source keeps its
// points, and the two share no storage afterwards. (std::move of a class
// without move operations is what this test exercises, hence the NOLINTs.)
TEST(ControlPolygon, MovingCopiesAndLeavesTheSourceAsItWas) {
  struct Case {
    const char* what;
    // Takes the source by reference, so the caller can still inspect it after the move, and
    // returns the result by value.
    CubicBspline (*move)(CubicBspline& source);
  };
  const Case cases[] = {
      {"move construction",
       [](CubicBspline& source) {
         return CubicBspline(std::move(source));  // NOLINT(performance-move-const-arg)
       }},
      {"move assignment",
       [](CubicBspline& source) {
         // Starts with another dimension, flag and count, so what the checks see in the result
         // must have come from the source.
         CubicBspline target = Make_Spline({{1, 2, 3}}, false, 3);
         target = std::move(source);  // NOLINT(performance-move-const-arg)
         return target;
       }},
  };
  for (const Case& c : cases) {
    CubicBspline source = Make_Spline(kSquare, true);
    CubicBspline moved = c.move(source);
    EXPECT_EQ(Points_Of(source), kSquare) << c.what;
    EXPECT_EQ(Points_Of(moved), kSquare) << c.what;
    EXPECT_TRUE(moved.Loop()) << c.what;
    // Equal points alone would not reveal shared storage; changing the result and reading the
    // source again does.
    const float p[2] = {9, 9};
    moved.Set_Control(p, 0);
    EXPECT_EQ(Points_Of(source), kSquare) << c.what;
  }
}

TEST(ControlPolygon, ConstructorFromPartsCopiesTheRows) {
  float a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  float* rows[2] = {a, b};
  CubicBspline spline(3, 2, rows, true);
  // Changes the first coordinate of the first row and the last of the last row after construction;
  // the polygon must still hold 1 and 6 there.
  a[0] = b[2] = 0;
  EXPECT_EQ(Points_Of(spline), (Points{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_TRUE(spline.Loop());

  // A count of 0 means no row is read, so the row array may be null.
  CubicBspline empty(2, 0, nullptr, false);
  EXPECT_EQ(empty.N(), 0);
}

TEST(ControlPolygon, CopyControlsReplacesTheCoordinates) {
  CubicBspline spline = Make_Spline({{1, 1}, {2, 2}}, false);
  float a[2] = {7, 8}, b[2] = {9, 10};
  float* rows[2] = {a, b};
  // No count is passed: the array must supply N() rows of D() floats, here two rows of two.
  spline.Copy_Controls(rows);
  a[0] = 0;
  EXPECT_EQ(Points_Of(spline), (Points{{7, 8}, {9, 10}}));
}

// After Free_Controls the polygon is empty: nothing may follow a null row array.
TEST(ControlPolygon, EveryCallAfterFreeControlsIsSafe) {
  CubicBspline spline = Make_Spline(kSquare, true);
  spline.Free_Controls();
  // The second call finds the polygon already empty and must be harmless; dimension and closed
  // flag survive both.
  spline.Free_Controls();
  EXPECT_EQ(spline.N(), 0);
  EXPECT_EQ(spline.D(), 2);
  EXPECT_TRUE(spline.Loop());

  // Serves as input and as output buffer below. C and EvaluatePoint must throw before writing to
  // it, or the final append would not store {1, 2}.
  float p[2] = {1, 2};
  EXPECT_EQ(Message_Thrown_By([&] { spline.C(0, p); }), "CubicBspline::C - Index out of range");
  EXPECT_EQ(Message_Thrown_By([&] { spline.Set_Control(p, 0); }),
            "CubicBspline::Set_Control - Posn out of range");
  EXPECT_EQ(Message_Thrown_By([&] { spline.Delete_Control(0); }),
            "CubicBspline::Delete_Control - Posn out of range");
  // A closed spline normally wraps its parameter, but without points there is nothing to wrap
  // around, so even 0 is refused.
  EXPECT_EQ(Message_Thrown_By([&] { spline.EvaluatePoint(0, p); }),
            "CubicBspline::EvaluatePoint - Parameter value out of range");
  // No points means no triple to test, so the polygon counts as flat even at tolerance 0.
  EXPECT_TRUE(spline.Within_Tolerance(0));
  CubicBspline target(2, true);
  spline.Refine(target);
  EXPECT_EQ(target.N(), 0);
  // Null is accepted here only because N() is 0 and no row is read.
  spline.Copy_Controls(nullptr);
  EXPECT_EQ(spline.N(), 0);

  spline.Append_Control(p);
  EXPECT_EQ(Points_Of(spline), (Points{{1, 2}}));
}

TEST(ControlPolygon, AppendStopsAtTheCountLimit) {
  // Filled to the limit in one construction, so the very next append is the one that must be
  // refused.
  CubicBspline spline = Numbered_Polygon(CubicBspline::kMaxControls, true);
  const float p[1] = {-1};
  EXPECT_EQ(Message_Thrown_By([&] { spline.Append_Control(p); }),
            "CubicBspline::Append_Control - Too many control points");
  // Stops the test on a wrong count, because the read of index 65534 below needs all 65535 points.
  ASSERT_EQ(spline.N(), 65535);
  float last;
  spline.C(65534, &last);
  EXPECT_EQ(last, 65534.0f);

  // Deleting the first point shifts the rest down, so 65534 moves to index 65533 and the appended
  // -1 lands at 65534.
  spline.Delete_Control(0);
  spline.Append_Control(p);  // room again after a delete
  EXPECT_EQ(spline.N(), 65535);
  spline.C(65534, &last);
  EXPECT_EQ(last, -1.0f);
}

TEST(ControlPolygon, DimensionZeroHoldsEmptyPoints) {
  CubicBspline spline(0, true);
  // A point of dimension 0 has no floats, so null is valid as input here and as output below,
  // while the points still count towards N().
  spline.Append_Control(nullptr);
  spline.Append_Control(nullptr);
  EXPECT_EQ(spline.N(), 2);
  spline.C(1, nullptr);
  spline.EvaluatePoint(0.5f, nullptr);
  // Refining a closed polygon doubles its count, 2 to 4, even with no coordinates to compute and
  // with source and target being the same object.
  spline.Refine(spline);
  EXPECT_EQ(spline.N(), 4);
  EXPECT_TRUE(spline.Within_Tolerance(0));
}

}  // namespace
