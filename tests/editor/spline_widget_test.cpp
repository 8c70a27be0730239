// The widget drawing splines the program itself never shows: a long open
// spline and one set through Set_Spline.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <string>

#include <bspline/cubic_bspline.h>
#include "spline_widget.h"

namespace {

// Shows `spline` in a fresh window and lets the toolkit draw it once.
// Returns the message of a GenericException thrown while drawing, if any.
std::string Draw_In_A_Window(CubicBspline* spline) {
  Fl_Window window(800, 600, "widget test");
  window.begin();
  SplineWidget* widget = new SplineWidget(0, 0, 800, 600, "SplineWidget", nullptr);
  window.end();
  widget->Set_Spline(spline);
  window.show();
  std::string thrown;
  try {
    for (int i = 0; i < 20 && Fl::check(); i++) Fl::flush();
  } catch (GenericException* error) {
    thrown = error->message;
    delete error;
  }
  window.hide();
  Fl::check();
  return thrown;
}

// An open straight line of `count` points: flat, so the refined copy the
// widget strokes is one subdivision step, 2 count - 3 points.
CubicBspline Open_Line(int count) {
  CubicBspline line(2, false);
  for (int i = 0; i < count; i++) {
    const float p[2] = {10.0f + 0.04f * i, 300.0f};
    line.Append_Control(p);
  }
  return line;
}

TEST(SplineWidget, DrawsLongOpenSplines) {
  // 16388 points refine to 32773, so the last segment ends near 32770, where
  // 32770 - 0.001 rounds to 32770 in float, outside the open domain.
  for (int count : {4, 16388, 20000}) {
    CubicBspline line = Open_Line(count);
    EXPECT_EQ(Draw_In_A_Window(&line), "") << count << " points";
    EXPECT_EQ(line.N(), count);  // drawing leaves the edited spline alone
  }
}

TEST(SplineWidget, SetSplinePointsTheWidgetAtAnotherSpline) {
  CubicBspline first = Open_Line(5);
  CubicBspline second(2, true);
  const float far_point[2] = {500, 500};
  second.Append_Control(far_point);
  Fl_Window window(800, 600, "widget test");
  window.begin();
  SplineWidget* widget = new SplineWidget(0, 0, 800, 600, "SplineWidget", &first);
  window.end();
  window.show();
  Fl::check();
  EXPECT_EQ(widget->Nearest_Control(10, 300), 0);
  widget->Set_Spline(&second);
  Fl::check();
  EXPECT_EQ(widget->Nearest_Control(10, 300), -1);
  EXPECT_EQ(widget->Nearest_Control(503, 496), 0);
  EXPECT_EQ(first.N(), 5);
  float p[2];
  first.C(0, p);
  EXPECT_EQ(p[0], 10.0f);
  window.hide();
}

}  // namespace
