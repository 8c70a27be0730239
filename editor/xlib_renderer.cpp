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

// Lines whose ends lie this far from the origin, in device pixels, reach X
// unchanged from every FLTK (FLTK 1.4 cuts lines at 32760, the limit of X's
// 16-bit coordinates).
const int kSafeCoordinate = 30000;

// The request of one fl_line: its ends in device pixels and the width of
// the pen it is drawn with.
struct Line_Request {
  int x1, y1, x2, y2;
  int pen;

  bool Safe() const {
    return std::abs(x1) <= kSafeCoordinate && std::abs(y1) <= kSafeCoordinate &&
           std::abs(x2) <= kSafeCoordinate && std::abs(y2) <= kSafeCoordinate;
  }
  XSegment Segment() const {
    return XSegment{static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2),
                    static_cast<short>(y2)};
  }
};

#if FL_API_VERSION >= 10400
// The device pixel of coordinate v at scale s, as FLTK 1.4 maps it.
int Device(int v, float s) { return Fl_Scalable_Graphics_Driver::floor(v, s); }

// What FLTK 1.4's fl_line(a, b) sends at scale s with the pen `pen` wide
// (the style's width times s, truncated). A slanted line goes from one
// end's device pixel to the other's. A horizontal line (a vertical one
// alike, with x and y swapped) above the window sends nothing; else it runs
// from its lower end's pixel to the pixel before its higher end's next
// one, one pixel longer when the pen is 2 or more wide, on its row's pixel
// moved by half the scale. At a fractional scale a pen no wider than the
// scale's whole part takes the width of the line's own row of pixels.
bool Request_Of(WindowPoint a, WindowPoint b, float s, int pen, Line_Request* out) {
  const bool across = a.y == b.y;  // horizontal, or a single point
  if (!across && a.x != b.x) {
    *out = Line_Request{Device(a.x, s), Device(a.y, s), Device(b.x, s), Device(b.y, s), pen};
    return true;
  }
  const int at = across ? a.y : a.x;
  if (at < 0) return false;
  const int low = across ? std::min(a.x, b.x) : std::min(a.y, b.y);
  const int high = across ? std::max(a.x, b.x) : std::max(a.y, b.y);
  const int whole = static_cast<int>(s);
  int width = pen;
  int row = Device(at, s);
  if (s != static_cast<float>(whole) && pen <= whole) {
    const int own = Device(at + 1, s) - row;
    if (own != whole) width = own;
    row += static_cast<int>(static_cast<float>(own) / 2.f);
  } else {
    row += pen <= whole ? static_cast<int>(s / 2.f) : whole / 2;
  }
  const int from = Device(low, s);
  const int to = Device(high + 1, s) - 1 + (width >= 2 ? 1 : 0);
  *out = across ? Line_Request{from, row, to, row, width} : Line_Request{row, from, row, to, width};
  return true;
}
#else
// FLTK 1.3 sends every line as it is.
bool Request_Of(WindowPoint a, WindowPoint b, float, int pen, Line_Request* out) {
  *out = Line_Request{a.x, a.y, b.x, b.y, pen};
  return true;
}
#endif

// Whether lines may go as segment lists now: drawing on the screen.
bool Segment_Lists() { return Fl_Surface_Device::surface() == Fl_Display_Device::display_device(); }

float Scale() {
#if FL_API_VERSION >= 10400
  return fl_graphics_driver->scale();
#else
  return 1;
#endif
}

bool Same(const WindowPoint& a, const WindowPoint& b) { return a.x == b.x && a.y == b.y; }

// Segment lists by the width of their pen.
using Segment_Lists_By_Pen = std::vector<std::pair<int, std::vector<XSegment>>>;

std::vector<XSegment>* List_For(int pen, Segment_Lists_By_Pen* lists) {
  for (auto& list : *lists)
    if (list.first == pen) return &list.second;
  lists->emplace_back(pen, std::vector<XSegment>());
  return &lists->back().second;
}

// The polyline `points` in the current colour, `width` wide, as fl_line
// would draw each of its lines: a segment list for each pen width, which X
// draws as it draws each line's own request (a line's pixels do not depend
// on the lines before it, nor on how often it is drawn); a line too far out
// goes through fl_line.
void Send_Polyline(const std::vector<WindowPoint>& points, int width, Segment_Lists_By_Pen* lists) {
  const float s = Scale();
  const int pen = static_cast<int>(static_cast<float>(width) * s);  // as fl_line_style sets it
  fl_line_style(FL_SOLID, width);
  for (auto& list : *lists) list.second.clear();
  Line_Request request;
  for (size_t i = 1; i < points.size(); i++) {
    const WindowPoint& a = points[i - 1];
    const WindowPoint& b = points[i];
    // A line of one point where the line before was too draws its pixels
    // again: at 32768 points nearly every line is one (tens of points share
    // a pixel), so leaving those out saves most of the X server's work.
    if (i > 1 && Same(points[i - 2], a) && Same(a, b)) continue;
    if (!Request_Of(a, b, s, pen, &request)) continue;
    if (request.Safe()) {
      List_For(request.pen, lists)->push_back(request.Segment());
    } else {
      fl_line(a.x, a.y, b.x, b.y);
    }
  }
  for (auto& list : *lists) {
    if (list.second.empty()) continue;
    XGCValues values;
    values.line_width = list.first;
    if (list.first != pen) XChangeGC(fl_display, fl_gc, GCLineWidth, &values);
    XDrawSegments(fl_display, fl_window, fl_gc, list.second.data(),
                  static_cast<int>(list.second.size()));
    values.line_width = pen;
    if (list.first != pen) XChangeGC(fl_display, fl_gc, GCLineWidth, &values);
  }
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
  Segment_Lists_By_Pen lines;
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
    Send_Polyline(scene.curve, scene.style.curve_width, &parts->lines);
    fl_color(scene.style.polygon);
    Send_Polyline(scene.polygon, scene.style.polygon_width, &parts->lines);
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
