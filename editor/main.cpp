// The B-spline editor: one 800 x 600 window whose whole client area is a
// SplineWidget editing a closed spline of four points. It takes no
// arguments, prints nothing and reads or writes no files.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstdlib>

#include <bspline/cubic_bspline.h>
#include "spline_widget.h"

// The spline the user edits. Created once by main and never deleted: 'q'
// ends the process without any teardown, and the widget only borrows it.
CubicBspline* the_spline = nullptr;

namespace {

// The widget, saying after each draw on stderr whether it composed the
// circles and numbers. The picture is the same either way, so the end-to-end
// tests see through this whether the fast path ran; only they ask for it,
// with BSPLINE_REPORT_DRAWS in the editor's environment.
class Reporting_Widget : public SplineWidget {
 public:
  using SplineWidget::SplineWidget;
  void draw() override {
    SplineWidget::draw();
    std::fputs(Marks_Composed() ? "marks composed\n" : "marks one by one\n", stderr);
  }
};

}  // namespace

// Puts the spline widget into `window`, covering it exactly.
void Create_Widgets(Fl_Window* window) {
  window->begin();
  if (std::getenv("BSPLINE_REPORT_DRAWS")) {
    new Reporting_Widget(0, 0, 800, 600, "SplineWidget", the_spline);
  } else {
    new SplineWidget(0, 0, 800, 600, "SplineWidget", the_spline);
  }
  window->end();
}

int main(int, char**) {
  Fl_Window window(800, 600, "B-spline");
  // A true-colour visual where there is one; the default one otherwise.
  Fl::visual(FL_RGB);

  the_spline = new CubicBspline(2, true);
  const float start[4][2] = {{200, 150}, {200, 450}, {600, 150}, {600, 450}};
  for (const float* point : start) the_spline->Append_Control(point);

  Create_Widgets(&window);
  // The window class names the program to window managers and docks; it is
  // the StartupWMClass of the desktop entry (editor/desktop/).
  window.xclass("bspline-editor");
  window.show();
  // The loop ends when the window is closed (its close box or Escape); the
  // window and its widget are destroyed on the way out.
  int result = Fl::run();
  return result;
}
