#include "line_batch.h"

#include <FL/fl_draw.H>

#include "drawing_backend.h"

#if defined(BSPLINE_DRAWS_THROUGH_XLIB) && !defined(BSPLINE_MARKS_ONE_BY_ONE)

#include <FL/Fl_Device.H>
#if FL_API_VERSION >= 10400
#include <FL/Fl_Graphics_Driver.H>
#include <FL/platform.H>
#else
#include <FL/x.H>
#endif
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Lines whose ends lie this far from the origin reach X unchanged from every
// FLTK (FLTK 1.4 cuts lines at 32760, the limit of X's 16-bit coordinates).
const int kSafeCoordinate = 30000;

bool Safe(int coordinate) { return std::abs(coordinate) <= kSafeCoordinate; }

// Whether the lines can go to the server as segment lists: drawing on the
// screen, and in FLTK 1.4 at scale 1 (scaled, it rounds each line's ends on
// their own).
bool Batching() {
  if (Fl_Surface_Device::surface() != Fl_Display_Device::display_device()) return false;
#if FL_API_VERSION >= 10400
  if (fl_graphics_driver->scale() != 1.0f) return false;
#endif
  return true;
}

// Whether fl_line draws the line (x0, y0)-(x1, y1): FLTK 1.4 leaves out a
// horizontal line above the window and a vertical one left of it.
bool Drawn(int x0, int y0, int x1, int y1) {
#if FL_API_VERSION >= 10400
  if (y0 == y1 && y0 < 0) return false;
  if (x0 == x1 && y0 != y1 && x0 < 0) return false;
#else
  (void)x0, (void)y0, (void)x1, (void)y1;
#endif
  return true;
}

// The ends that fl_line sends to X for the line (x0, y0)-(x1, y1). FLTK 1.4
// sends a horizontal or vertical line from its lower end, and one pixel
// longer when it is 2 or more pixels wide; FLTK 1.3 sends every line as it is.
XSegment Segment_Of(int x0, int y0, int x1, int y1, int line_width) {
#if FL_API_VERSION >= 10400
  const int longer = line_width >= 2 ? 1 : 0;
  if (y0 == y1) {
    const int low = std::min(x0, x1);
    x1 = std::max(x0, x1) + longer;
    x0 = low;
  } else if (x0 == x1) {
    const int low = std::min(y0, y1);
    y1 = std::max(y0, y1) + longer;
    y0 = low;
  }
#else
  (void)line_width;
#endif
  return XSegment{static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                  static_cast<short>(y1)};
}

}  // namespace

void LineBatch::Add(int x0, int y0, int x1, int y1) {
  if (!Batching() || !Safe(x0) || !Safe(y0) || !Safe(x1) || !Safe(y1)) {
    fl_line(x0, y0, x1, y1);
    return;
  }
  if (!Drawn(x0, y0, x1, y1)) return;
  kept.insert(kept.end(), {static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                           static_cast<short>(y1)});
}

void LineBatch::Draw(int line_width) {
  if (kept.empty()) return;
  std::vector<XSegment> segments;
  segments.reserve(kept.size() / 4);
  for (size_t i = 0; i < kept.size(); i += 4)
    segments.push_back(Segment_Of(kept[i], kept[i + 1], kept[i + 2], kept[i + 3], line_width));
  XDrawSegments(fl_display, fl_window, fl_gc, segments.data(), static_cast<int>(segments.size()));
  kept.clear();
}

#else

void LineBatch::Add(int x0, int y0, int x1, int y1) {
#if defined(BSPLINE_DRAWS_THROUGH_CAIRO) && !defined(BSPLINE_MARKS_ONE_BY_ONE)
  // Cairo strokes a line of no length with flat ends as nothing at all, yet
  // costs as much as any other; at tens of thousands of points most polygon
  // edges join points of the same pixel.
  if (x0 == x1 && y0 == y1) return;
#endif
  fl_line(x0, y0, x1, y1);
}
void LineBatch::Draw(int) {}

#endif
