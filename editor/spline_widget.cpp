#include "spline_widget.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "drawing_backend.h"

namespace {

// The curve is subdivided until the polyline drawn through it lies within
// this many pixels of the true curve (RefineTolerance).
const float kFlatness = 0.5f;
// A press picks a point whose squared distance is strictly below this.
const double kPickRadiusSquared = 100.0;
// Circle markers are this many pixels across.
const int kMarkerSize = 8;
const int kCurveWidth = 4;
const int kPolygonWidth = 1;
const Fl_Font kNumberFont = FL_HELVETICA;
const Fl_Fontsize kNumberSize = 12;

// One toolkit call per circle, per number and per line is costly at tens
// of thousands of points, for the editor and for the display server alike:
// the circles and numbers are composed (ComposedMarks) and the lines sent
// together where the backend allows (LineBatch). Where the backend
// antialiases, the curve is one path with round joins and ends, which also
// closes the joint between its last and first point (DrawingTraits).
// docs/drawing.md says why the picture stays the same.
const int kCurveStyle = kTraits.curve_one_path ? FL_SOLID | FL_CAP_ROUND | FL_JOIN_ROUND : FL_SOLID;

// The pixel of a spline coordinate: floor, not rounding, so that a point
// just left of a pixel boundary lands in the pixel to its left.
int Pixel(int origin, float coordinate) {
  return origin + static_cast<int>(std::floor(static_cast<double>(coordinate)));
}

// The parameter at which segment i - 1 of a refined spline of `count` points
// is drawn to: just short of i, so that an open spline's last segment stays
// inside its domain, t < count - 3. From 2^15 on, i - 0.001 rounds back up to
// i in float; the last segment of an open spline that long ends at the
// largest float below count - 3 instead, rather than fail to evaluate.
float Segment_End(int i, int count, bool loop) {
  const float t = static_cast<float>(i) - 0.001f;
  const float open_end = static_cast<float>(count - 3);
  if (!loop && t >= open_end) return std::nextafter(open_end, 0.0f);
  return t;
}

// "%d" of any int, its sign and the terminating NUL.
const int kNumberTextSize = std::numeric_limits<int>::digits10 + 3;

}  // namespace

SplineWidget::SplineWidget(int x, int y, int w, int h, const char* label, CubicBspline* edited)
    : Fl_Widget(x, y, w, h, label),
      spline(edited),
      refined(2, true),
      refine_pending(true),
      show_numbers(true),
      show_polygon(true),
      selected(-1) {}

void SplineWidget::Draw_One_By_One(bool one_by_one) {
  lines.one_by_one = one_by_one;
  redraw();
}

SplineWidget::~SplineWidget() {}

void SplineWidget::Set_Spline(CubicBspline* edited) {
  spline = edited;
  refine_pending = true;
  redraw();
}

void SplineWidget::draw() {
  fl_color(FL_WHITE);
  fl_rectf(x(), y(), w(), h());
  fl_push_clip(x(), y(), w(), h());
  if (spline) {
    int count = spline->N();
    // Fewer than four points make no curve, and are not refined.
    if (count >= 4) Draw_Curve();
    Draw_Controls(count);
  }
  fl_pop_clip();
}

// Rebuilds `refined` if an edit made it stale, then strokes it one segment
// per integer parameter step (as one path where FLTK draws through Cairo).
void SplineWidget::Draw_Curve() {
  if (refine_pending) {
    spline->RefineTolerance(refined, kFlatness);
    refine_pending = false;
  }
  int count = refined.N();
  fl_color(FL_BLACK);
  fl_line_style(kCurveStyle, kCurveWidth);

  // Each curve point is converted to its pixel once and kept as the start
  // of the next segment.
  float point[2];
  refined.EvaluatePoint(0.0f, point);
  int previous_x = Pixel(x(), point[0]);
  int previous_y = Pixel(y(), point[1]);
  if (kTraits.curve_one_path) {
    fl_begin_line();
    fl_vertex(previous_x, previous_y);
  }
  // One segment per unit of the parameter: the whole period of a closed
  // spline, the domain [0, count - 3) of an open one.
  const bool loop = refined.Loop();
  int segments = loop ? count : count - 3;
  for (int i = 1; i <= segments; i++) {
    refined.EvaluatePoint(Segment_End(i, count, loop), point);
    const int px = Pixel(x(), point[0]);
    const int py = Pixel(y(), point[1]);
    if (kTraits.curve_one_path) {
      fl_vertex(px, py);
    } else {
      lines.Add(previous_x, previous_y, px, py);
      previous_x = px;
      previous_y = py;
    }
  }
  if (kTraits.curve_one_path) fl_end_line();
  lines.Draw(kCurveWidth);
}

// Circles, numbers and polygon edges of the first `count` control points.
void SplineWidget::Draw_Controls(int count) {
  fl_line_style(FL_SOLID, kPolygonWidth);
  fl_color(FL_RED);
  // Selected on every draw, as the toolkit's own widgets do: other code may
  // leave another font current between two draws (FLTK 1.4's display of the
  // new scale after Ctrl+plus or Ctrl+minus does).
  fl_font(kNumberFont, kNumberSize);
  const bool composed =
      !lines.one_by_one && marks.Begin(x(), y(), w(), h(), kMarkerSize, kPolygonWidth);
  // Where the backend's text does not compose (GDI+), the numbers are drawn
  // one by one and the composed circles painted after them: an aliased
  // circle's pixels are its colour whatever lay under them, so that is the
  // same picture (docs/drawing.md).
  const bool numbers_composed = composed && kTraits.compose_numbers;
  marks_composed = composed;
  const int half = kMarkerSize / 2;
  int previous_x = 0;
  int previous_y = 0;
  for (int i = 0; i < count; i++) {
    float p[2];
    spline->C(static_cast<uint16_t>(i), p);
    int px = Pixel(x(), p[0]);
    int py = Pixel(y(), p[1]);
    if (composed) {
      marks.Add_Circle(px, py);
    } else {
      fl_arc(px - half, py - half, kMarkerSize, kMarkerSize, 0.0, 360.0);
    }
    if (show_numbers && numbers_composed) {
      marks.Add_Number(i, px - half, py - half);
    } else if (show_numbers) {
      Draw_Number(i, px - half, py - half);
    }
    // No edge closes the polygon, even on a closed spline.
    if (show_polygon && i > 0) lines.Add(previous_x, previous_y, px, py);
    previous_x = px;
    previous_y = py;
  }
  // Circles and edges are red through and through, and the numbers' red
  // under them is lost either way: painting the edges after all circles and
  // numbers gives the picture of painting each in its turn.
  if (composed) marks.Finish();
  lines.Draw(kPolygonWidth);
}

// The number `index`, its left end at `left` and its baseline at `baseline`.
void SplineWidget::Draw_Number(int index, int left, int baseline) {
  char text[kNumberTextSize];
  snprintf(text, sizeof text, "%d", index);
  fl_draw(text, left, baseline);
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
  double best = kPickRadiusSquared;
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
