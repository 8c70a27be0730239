// The SplineWidget in a real window, without the program around it: what it
// draws, read back from the window system once the window is on the screen
// and drawn, and what its keys do to the edited spline.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "spline_test_support.h"
#include "spline_widget.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;

// The widget, counting its draws. A GenericException thrown while drawing is
// kept here rather than left to unwind through the toolkit's event loop.
class Counting_Widget : public SplineWidget {
 public:
  using SplineWidget::SplineWidget;
  void draw() override {
    try {
      SplineWidget::draw();
    } catch (GenericException* error) {
      thrown = error->message;
      delete error;
    }
    draws++;
  }
  int draws = 0;
  std::string thrown;
};

// The window's pixels as the X server holds them, three bytes per pixel.
struct Picture {
  std::vector<unsigned char> rgb = std::vector<unsigned char>(std::size_t{kWidth} * kHeight * 3);

  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
  }
  bool Is(int x, int y, int r, int g, int b) const {
    const unsigned char* p = At(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
  }
  bool Black(int x, int y) const { return Is(x, y, 0, 0, 0); }
  bool White(int x, int y) const { return Is(x, y, 255, 255, 255); }
  bool Red(int x, int y) const { return Is(x, y, 255, 0, 0); }
  // The number of pixels in [left, right) x [top, bottom) for which `is` holds.
  template <class Test>
  int Count(int left, int top, int right, int bottom, Test is) const {
    int count = 0;
    for (int y = top; y < bottom; y++) {
      for (int x = left; x < right; x++) count += is(x, y) ? 1 : 0;
    }
    return count;
  }
  int Black_In(int left, int top, int right, int bottom) const {
    return Count(left, top, right, bottom, [this](int x, int y) { return Black(x, y); });
  }
  int Red_In(int left, int top, int right, int bottom) const {
    return Count(left, top, right, bottom, [this](int x, int y) { return Red(x, y); });
  }
};

// A window at the screen's origin covered by the widget, as in the editor.
class Widget_Window {
 public:
  explicit Widget_Window(CubicBspline* spline) : window_(0, 0, kWidth, kHeight, "widget test") {
    window_.begin();
    widget = new Counting_Widget(0, 0, kWidth, kHeight, "SplineWidget", spline);
    window_.end();
  }
  ~Widget_Window() {
    window_.hide();
    Fl::check();
  }

  // Shows the window, waits until it is on the screen, has the widget draw
  // itself anew and reads back what it drew. Drawing into a window that is
  // not on the screen yet is lost, so a draw counts only after that.
  // wait_for_expose is FLTK's own wait for the first expose event, the same
  // on every platform (X11, Wayland, Windows, macOS); a window that never
  // appears leaves it to the test's time limit.
  ::testing::AssertionResult Draw(Picture* picture) {
    window_.show();
    window_.wait_for_expose();
    const int before = widget->draws;
    widget->redraw();
    if (!Wait_Until([&] { return widget->draws > before; })) {
      return ::testing::AssertionFailure() << "the widget was not drawn";
    }
    // XGetImage, under fl_read_image, is answered only after the server has
    // carried out every drawing request sent before it.
    window_.make_current();
    fl_read_image(picture->rgb.data(), 0, 0, kWidth, kHeight);
    return ::testing::AssertionSuccess();
  }

  // Presses `key` on the widget as the toolkit delivers it; returns what handle returns.
  int Press(int key) {
    Fl::e_keysym = key;
    return widget->handle(FL_KEYBOARD);
  }

  Counting_Widget* widget;

 private:
  // Runs the event loop until `done` holds, for at most 20 seconds.
  template <class Condition>
  static bool Wait_Until(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Fl::wait(0.05);
    }
    return true;
  }

  Fl_Window window_;
};

// An open straight line of `count` points along y = 300: flat, so the refined
// copy the widget strokes is one subdivision step, 2 count - 3 points.
CubicBspline Open_Line(int count) {
  Points points;
  for (int i = 0; i < count; i++) points.push_back({10.0f + 0.04f * i, 300.0f});
  return Spline_From_Parts(points, false);
}

// A closed square of side `side` with its top-left corner at (left, top).
CubicBspline Square(float left, float top, float side) {
  return Spline_From_Parts(
      {{left, top}, {left + side, top}, {left + side, top + side}, {left, top + side}}, true);
}

TEST(SplineWidget, MarksAreComposedWhateverTheWidgetsSize) {
  if (std::string(BSPLINE_TEST_DRAWING) != "cairo")
    GTEST_SKIP() << "checked where FLTK draws through Cairo";
  // The prototypes are drawn into images of their own: a widget too small
  // to hold them composes as well, and so does it once it has grown.
  CubicBspline square = Square(2, 2, 12);
  Widget_Window window(&square);
  window.widget->resize(0, 0, 20, 20);
  Picture picture;
  ASSERT_TRUE(window.Draw(&picture));
  EXPECT_TRUE(window.widget->Marks_Composed()) << "at 20 x 20 pixels";
  window.widget->resize(0, 0, kWidth, kHeight);
  ASSERT_TRUE(window.Draw(&picture));
  EXPECT_TRUE(window.widget->Marks_Composed()) << "at full size";
}

TEST(SplineWidget, DrawsLongOpenSplines) {
  // From 2^15 on, i - 0.001 rounds to i in float. 16388 points refine to
  // 32773, whose last segment would end at 32770, outside the open domain.
  for (int count : {4, 16388, 20000}) {
    CubicBspline line = Open_Line(count);
    Widget_Window window(&line);
    Picture picture;
    ASSERT_TRUE(window.Draw(&picture)) << count << " points";
    EXPECT_EQ(window.widget->thrown, "") << count << " points";
    // The curve lies under the markers of its dense points; the refined copy
    // shows that the widget got to it.
    EXPECT_EQ(window.widget->Refined().N(), 2 * count - 3);
    EXPECT_EQ(line.N(), count);  // drawing leaves the edited spline alone
  }
}

TEST(SplineWidget, TheEditorsToleranceIsHalfAPixel) {
  // A square of side 64 is flat within 1 pixel after three steps, within 0.5
  // only after four: the refined copy tells which tolerance the widget used.
  CubicBspline square = Square(300, 200, 64);
  CubicBspline within_half(2, true), within_one(2, true);
  square.RefineTolerance(within_half, 0.5f);
  square.RefineTolerance(within_one, 1.0f);
  ASSERT_NE(within_half.N(), within_one.N());
  Widget_Window window(&square);
  Picture picture;
  ASSERT_TRUE(window.Draw(&picture));
  EXPECT_EQ(window.widget->Refined().N(), within_half.N());
}

TEST(SplineWidget, FewerThanFourPointsShowNoCurve) {
  for (bool loop : {true, false}) {
    CubicBspline triangle = Spline_From_Parts({{200, 150}, {600, 150}, {400, 450}}, loop);
    Widget_Window window(&triangle);
    Picture picture;
    ASSERT_TRUE(window.Draw(&picture)) << "loop " << loop;
    EXPECT_EQ(window.widget->thrown, "") << "loop " << loop;
    EXPECT_EQ(picture.Black_In(0, 0, kWidth, kHeight), 0) << "loop " << loop;
    EXPECT_GT(picture.Red_In(0, 0, kWidth, kHeight), 0) << "loop " << loop;
    EXPECT_EQ(window.widget->Refined().N(), 0) << "refined, loop " << loop;
  }
}

TEST(SplineWidget, PointsAreDrawnAtTheFloorOfNegativeCoordinates) {
  // The same three points (no curve) twice, the second time moved 40 pixels
  // left and up, where two of them get negative coordinates: (-0.5, 299.5)
  // and (299.5, -0.5). With floor every pixel moves by exactly 40; truncation
  // would put those two one pixel right of or below where they belong.
  const float shift = 40;
  const Points points = {{39.5f, 339.5f}, {240.5f, 240.5f}, {339.5f, 39.5f}};
  Points moved = points;
  for (Point& p : moved) {
    p[0] -= shift;
    p[1] -= shift;
  }
  CubicBspline original = Spline_From_Parts(points, true);
  CubicBspline shifted = Spline_From_Parts(moved, true);
  Widget_Window window(&original);
  Picture before, after;
  ASSERT_TRUE(window.Draw(&before));
  window.widget->Set_Spline(&shifted);
  ASSERT_TRUE(window.Draw(&after));
  const int s = static_cast<int>(shift);
  // Compared away from the top and left border, where the circles cut by the
  // window's edge meet it: GDI+ (under wine) sets a pixel or two there
  // differently from the same circle inside the window. A point drawn one
  // pixel off still moves its circle, number and edges well inside.
  const int border = 2;
  const int differing = after.Count(border, border, kWidth - s, kHeight - s, [&](int x, int y) {
    return !std::equal(after.At(x, y), after.At(x, y) + 3, before.At(x + s, y + s));
  });
  EXPECT_EQ(differing, 0);
  // The circles around the negative coordinates are partly inside the window.
  EXPECT_GT(after.Red_In(0, 290, 5, 310), 0);
  EXPECT_GT(after.Red_In(290, 0, 310, 5), 0);
}

TEST(SplineWidget, SetSplineShowsTheOtherSplinesCurve) {
  CubicBspline first = Square(50, 50, 100);
  CubicBspline second = Square(500, 350, 100);
  Widget_Window window(&first);
  Picture picture;
  ASSERT_TRUE(window.Draw(&picture));  // the refined copy now holds the first curve
  ASSERT_GT(picture.Black_In(0, 0, 300, 300), 0);
  EXPECT_EQ(window.widget->Nearest_Control(53, 46), 0);
  window.widget->Set_Spline(&second);
  EXPECT_EQ(window.widget->Nearest_Control(53, 46), -1);
  EXPECT_EQ(window.widget->Nearest_Control(503, 346), 0);
  ASSERT_TRUE(window.Draw(&picture));
  EXPECT_EQ(picture.Black_In(0, 0, 300, 300), 0) << "the first curve is still drawn";
  EXPECT_GT(picture.Black_In(450, 300, kWidth, kHeight), 0) << "the second curve is not drawn";
  // The first spline is left as it was.
  ASSERT_EQ(first.N(), 4);
  float p[2];
  first.C(0, p);
  EXPECT_EQ(p[0], 50.0f);
  EXPECT_EQ(p[1], 50.0f);
}

TEST(SplineWidget, ARedrawWithoutAnEditKeepsTheRefinedCurve) {
  // Moving a point behind the widget's back sets no refine_pending: a redraw
  // then shows the moved control point but strokes the curve refined before.
  CubicBspline square = Square(200, 150, 300);
  Widget_Window window(&square);
  Picture before, after;
  ASSERT_TRUE(window.Draw(&before));
  const float moved[2] = {650, 550};
  square.Set_Control(moved, 2);
  ASSERT_TRUE(window.Draw(&after));
  EXPECT_GT(after.Red_In(640, 540, 660, 560), 0) << "the redraw did not show the moved point";
  ASSERT_GT(before.Black_In(0, 0, kWidth, kHeight), 0);
  // Black or white in both pictures (not under a marker, edge or number): the same.
  const int differing = after.Count(0, 0, kWidth, kHeight, [&](int x, int y) {
    const bool canvas =
        (before.Black(x, y) || before.White(x, y)) && (after.Black(x, y) || after.White(x, y));
    return canvas && before.Black(x, y) != after.Black(x, y);
  });
  EXPECT_EQ(differing, 0);
}

TEST(SplineWidget, RSubdividesUpToTheCountLimit) {
  // A closed polygon of 4 points doubles with each press up to 4 * 2^13 =
  // 32768 points at the 13th; a 14th would make 65536, past the limit.
  CubicBspline closed = Square(200, 150, 300);
  Widget_Window window(&closed);
  for (int press = 1; press <= 14; press++) {
    EXPECT_EQ(window.Press('r'), 1);
    EXPECT_EQ(closed.N(), press <= 13 ? 4 << press : 32768) << "press " << press;
  }
  // An open polygon of 32769 points subdivides to 65535, the limit itself.
  CubicBspline open = Open_Line(32769);
  window.widget->Set_Spline(&open);
  window.Press('r');
  EXPECT_EQ(open.N(), 65535);
  window.Press('r');
  EXPECT_EQ(open.N(), 65535);
}

// ---- Picking and 'r' against the exact polygon ----

// Presses a mouse button at (x, y), drags to (to_x, to_y) and releases it, as
// the toolkit delivers the events to the widget.
void Press_And_Drag(SplineWidget* widget, int x, int y, int to_x, int to_y) {
  Fl::e_x = x;
  Fl::e_y = y;
  widget->handle(FL_PUSH);
  Fl::e_x = to_x;
  Fl::e_y = to_y;
  widget->handle(FL_DRAG);
  widget->handle(FL_RELEASE);
}

TEST(SplineWidget, APressPicksByTheExactDistanceStrictlyUnderTenPixels) {
  // After 'r' control points sit at fractional coordinates, like A here. The
  // pick measures from them, not from the pixel they are drawn in: the rows
  // on A come out the other way if the point is truncated or rounded first.
  // No pointer position, in whole pixels, is exactly 10 pixels from a point
  // with a fractional coordinate, so the rim is tried on B, in whole pixels.
  const Points polygon = {{300.5f, 200.5f}, {500, 400}, {700, 100}, {100, 500}};
  const int kA = 0, kB = 1, kNone = -1;
  struct Case {
    int x, y;
    int picked;
    const char* where;
  };
  // clang-format off
  const Case cases[] = {
      {310, 200, kA,    "9.5 px right of A, 10 px from it truncated"},
      {291, 201, kA,    "9.5 px left of A, 10 px from it rounded"},
      {291, 196, kNone, "10.5 px from A, 9.8 px from it truncated"},
      {506, 408, kNone, "exactly 10 px from B"},
      {506, 407, kB,    "9.2 px from B"},
  };
  // clang-format on
  const int drop = 50;  // drags to (50, 50), far from every point
  for (const Case& c : cases) {
    CubicBspline spline = Spline_From_Parts(polygon, true);
    Widget_Window window(&spline);
    Press_And_Drag(window.widget, c.x, c.y, drop, drop);
    Points expected = polygon;
    if (c.picked != kNone) expected[c.picked] = {drop, drop};
    EXPECT_EQ(Points_Of(spline), expected) << "press at " << c.x << ", " << c.y << ": " << c.where;
  }
}

// Equal dimension, closed flag, count and coordinates, to the bit.
::testing::AssertionResult Same_Bits(const CubicBspline& actual, const CubicBspline& expected) {
  if (actual.D() != expected.D() || actual.Loop() != expected.Loop() ||
      actual.N() != expected.N()) {
    return ::testing::AssertionFailure() << actual.N() << " points, expected " << expected.N();
  }
  const Points a = Points_Of(actual), e = Points_Of(expected);
  for (size_t i = 0; i < a.size(); i++) {
    if (std::memcmp(a[i].data(), e[i].data(), a[i].size() * sizeof(float)) != 0) {
      return ::testing::AssertionFailure() << "point " << i << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(SplineWidget, AfterRTheRefinedCopyIsTheRefinementOfTheNewPolygon) {
  // While the polygon needs two or more steps to be flat, the refinement of
  // its subdivision is the same spline to the bit: one step further, one step
  // fewer. The editor's start needs five; after five presses of 'r' the
  // polygon is flat already, and RefineTolerance still subdivides once, so
  // the refinement of the new polygon has twice the points of the old one's,
  // which draws the same curve.
  CubicBspline spline = Spline_From_Parts({{200, 150}, {200, 450}, {600, 150}, {600, 450}}, true);
  Widget_Window window(&spline);
  Picture picture;
  ASSERT_TRUE(window.Draw(&picture));
  bool a_stale_copy_would_differ = false;
  for (int press = 1; press <= 6; press++) {
    const CubicBspline before = window.widget->Refined();
    ASSERT_EQ(window.Press('r'), 1);
    ASSERT_TRUE(window.Draw(&picture)) << "press " << press;
    CubicBspline expected(2, true);
    spline.RefineTolerance(expected, 0.5f);
    EXPECT_TRUE(Same_Bits(window.widget->Refined(), expected)) << "press " << press;
    if (!Same_Bits(before, expected)) a_stale_copy_would_differ = true;
  }
  EXPECT_TRUE(a_stale_copy_would_differ) << "the presses never told a stale copy from a new one";
}

}  // namespace
