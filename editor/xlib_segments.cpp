// The segment lists of LineBatch, where FLTK draws through Xlib; the build
// compiles this file for that backend alone.
#include <FL/Fl.H>
#if FL_API_VERSION >= 10400
#include <FL/platform.H>
#else
#include <FL/x.H>
#endif
#include <X11/Xlib.h>

#include <algorithm>

#include "line_batch.h"

namespace {

// The ends that fl_line sends to X for the line (x0, y0)-(x1, y1). FLTK 1.4
// sends a horizontal or vertical line from its lower end, and one pixel
// longer when it is 2 or more pixels wide; FLTK 1.3 sends every line as it is.
XSegment Segment_Of(int x0, int y0, int x1, int y1, int line_width) {
  if (FL_API_VERSION >= 10400) {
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
  }
  return XSegment{static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                  static_cast<short>(y1)};
}

}  // namespace

void Send_Segments(const std::vector<short>& ends, int line_width) {
  std::vector<XSegment> segments;
  segments.reserve(ends.size() / 4);
  for (size_t i = 0; i + 3 < ends.size(); i += 4)
    segments.push_back(Segment_Of(ends[i], ends[i + 1], ends[i + 2], ends[i + 3], line_width));
  XDrawSegments(fl_display, fl_window, fl_gc, segments.data(), static_cast<int>(segments.size()));
}
