#include "spline_widget.h"

#include <FL/Fl.H>

#include <cstdlib>

SplineWidget::SplineWidget(int x, int y, int w, int h, const char* label, CubicBspline* edited)
    : Fl_Widget(x, y, w, h, label),
      spline(edited),
      refined(2, true),
      refine_pending(true),
      show_numbers(true),
      show_polygon(true),
      selected(-1) {}

SplineWidget::~SplineWidget() {}

void SplineWidget::Set_Spline(CubicBspline* edited) {
  spline = edited;
  refine_pending = true;
  redraw();
}

void SplineWidget::draw() { renderer.Draw(Current_Scene()); }

// Refines first where an edit made `refined` stale; fewer than four points
// make no curve and are not refined.
const Scene& SplineWidget::Current_Scene() {
  if (spline && spline->N() >= 4 && refine_pending) {
    spline->RefineTolerance(refined, scene.style.flatness);
    refine_pending = false;
  }
  scene.x = x();
  scene.y = y();
  scene.w = w();
  scene.h = h();
  Build_Scene(spline, refined, show_polygon, show_numbers, &scene);
  return scene;
}

int SplineWidget::handle(int event) {
  switch (event) {
    case FL_PUSH:
      // Every button picks; a press away from all points drops the selection.
      selected = Nearest_Control(Fl::event_x(), Fl::event_y());
      return 1;  // 1 also makes this widget receive the drag and release
    case FL_RELEASE:
      selected = -1;
      return 1;
    case FL_DRAG:
      if (selected < 0) return Fl_Widget::handle(event);
      Drag_Selected_To(Fl::event_x(), Fl::event_y());
      return 1;
    case FL_FOCUS:
    case FL_UNFOCUS:
      return 1;  // accepting the focus brings the keyboard events here
    case FL_KEYBOARD:
      return Key_Command(Fl::event_key());
    default:
      return Fl_Widget::handle(event);
  }
}

int SplineWidget::Nearest_Control(int x, int y) {
  if (!spline) return -1;
  double best = scene.style.pick_radius * scene.style.pick_radius;
  int found = -1;
  int count = spline->N();
  for (int i = 0; i < count; i++) {
    float p[2];
    spline->C(static_cast<uint16_t>(i), p);
    double dx = static_cast<double>(p[0]) - x;
    double dy = static_cast<double>(p[1]) - y;
    double distance2 = dx * dx + dy * dy;
    // Strictly less: a later point at the same distance does not win.
    if (distance2 < best) {
      best = distance2;
      found = i;
    }
  }
  return found;
}

// Window, widget and spline coordinates coincide (the widget covers the
// window from its origin), so the pointer position is stored as it is, also
// outside the window.
void SplineWidget::Drag_Selected_To(int x, int y) {
  float p[2] = {static_cast<float>(x), static_cast<float>(y)};
  spline->Set_Control(p, static_cast<uint16_t>(selected));
  refine_pending = true;
  redraw();
}

// Letter keys arrive as their lower-case codes whatever Shift and Caps Lock
// say, so 'R' acts as 'r'.
int SplineWidget::Key_Command(int key) {
  switch (key) {
    case 'r':
      Subdivide();
      return 1;
    case 'p':
      show_polygon = !show_polygon;
      redraw();
      return 1;
    case 'l':
      show_numbers = !show_numbers;
      redraw();
      return 1;
    case 'q':
      exit(0);
    default:
      return 0;
  }
}

// One subdivision step of the edited polygon in place. A step that would take
// the count past what a spline can hold (a closed polygon of 32768 points or
// more) is refused: the polygon, the picture and the selection stay as they are.
void SplineWidget::Subdivide() {
  if (!spline) return;
  if (spline->Refined_Count() > CubicBspline::kMaxControls) return;
  spline->Refine(*spline);
  refine_pending = true;
  redraw();
}
