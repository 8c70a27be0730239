// The renderer where FLTK draws through Xlib (FLTK 1.3 on X11, and 1.4
// built for X11 alone). Lines and circles are aliased there, so every pixel
// is exact and the composed marks match those drawn one by one to the bit.
#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#if FL_API_VERSION >= 10400
#include <FL/Fl_Graphics_Driver.H>
#include <FL/platform.H>
#else
#include <FL/x.H>
#endif
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "composed_marks.h"
#include "renderer.h"

namespace {

// Lines whose ends lie this far from the origin reach X unchanged from every
// FLTK (FLTK 1.4 cuts lines at 32760, the limit of X's 16-bit coordinates).
const int kSafeCoordinate = 30000;

bool Safe(const WindowPoint& p) {
  return std::abs(p.x) <= kSafeCoordinate && std::abs(p.y) <= kSafeCoordinate;
}

// Whether lines may go as segment lists now: drawing on the screen, and in
// FLTK 1.4 at scale 1 (scaled, it rounds each line's ends on their own).
bool Segment_Lists() {
  if (Fl_Surface_Device::surface() != Fl_Display_Device::display_device()) return false;
#if FL_API_VERSION >= 10400
  if (fl_graphics_driver->scale() != 1.0f) return false;
#endif
  return true;
}

// Whether fl_line draws the line a-b: FLTK 1.4 leaves out a horizontal line
// above the window and a vertical one left of it.
bool Drawn(const WindowPoint& a, const WindowPoint& b) {
  if (FL_API_VERSION < 10400) return true;
  if (a.y == b.y && a.y < 0) return false;
  if (a.x == b.x && a.y != b.y && a.x < 0) return false;
  return true;
}

// The ends that fl_line sends to X for the line a-b. FLTK 1.4 sends a
// horizontal or vertical line from its lower end, and one pixel longer when
// it is 2 or more pixels wide; FLTK 1.3 sends every line as it is.
XSegment Segment_Of(WindowPoint a, WindowPoint b, int line_width) {
  if (FL_API_VERSION >= 10400) {
    const int longer = line_width >= 2 ? 1 : 0;
    if (a.y == b.y) {
      const int low = std::min(a.x, b.x);
      b.x = std::max(a.x, b.x) + longer;
      a.x = low;
    } else if (a.x == b.x) {
      const int low = std::min(a.y, b.y);
      b.y = std::max(a.y, b.y) + longer;
      a.y = low;
    }
  }
  return XSegment{static_cast<short>(a.x), static_cast<short>(a.y), static_cast<short>(b.x),
                  static_cast<short>(b.y)};
}

// The polyline `points` in the current colour and line style, `width`
// wide: one segment list, which X draws as it would draw each line's own
// request; a line too far out goes through fl_line.
void Send_Polyline(const std::vector<WindowPoint>& points, int width,
                   std::vector<XSegment>* segments) {
  segments->clear();
  for (size_t i = 1; i < points.size(); i++) {
    const WindowPoint& a = points[i - 1];
    const WindowPoint& b = points[i];
    if (!Safe(a) || !Safe(b)) {
      fl_line(a.x, a.y, b.x, b.y);
    } else if (Drawn(a, b)) {
      segments->push_back(Segment_Of(a, b, width));
    }
  }
  if (segments->empty()) return;
  XDrawSegments(fl_display, fl_window, fl_gc, segments->data(), static_cast<int>(segments->size()));
}

Composing Xlib_Composing() {
  Composing how;
  // Scaled, FLTK 1.4 maps each end of a call to the whole device pixel
  // below it, and Xft places glyphs on whole pixels: a mark lands alike at
  // every unit of one phase on the device grid.
  how.circles = how.numbers = Scales::kAny;
  how.glyphs_add_up = true;  // Xft adds up the glyphs of one text before painting it
  return how;
}

}  // namespace

struct Renderer::Parts {
  ComposedMarks marks{Xlib_Composing()};
  std::vector<XSegment> segments;
};

Renderer::Renderer() : parts(new Parts) {}
Renderer::~Renderer() = default;

void Renderer::Draw_One_By_One(const Scene& scene) {
  Draw_Reference(scene, Curve_Stroke::kSegments);
}

void Renderer::Draw(const Scene& scene) {
  Begin_Scene(scene);
  if (Segment_Lists()) {
    fl_color(scene.style.curve);
    fl_line_style(FL_SOLID, scene.style.curve_width);
    Send_Polyline(scene.curve, scene.style.curve_width, &parts->segments);
    fl_color(scene.style.polygon);
    fl_line_style(FL_SOLID, scene.style.polygon_width);
    Send_Polyline(scene.polygon, scene.style.polygon_width, &parts->segments);
  } else {
    Draw_Curve(scene, Curve_Stroke::kSegments);
    Draw_Edges(scene);
  }
  fl_line_style(FL_SOLID, scene.style.polygon_width);
  composed = parts->marks.Draw(scene);
  if (!composed) {
    Draw_Circles(scene);
    Draw_Numbers(scene);
  }
  End_Scene();
}
