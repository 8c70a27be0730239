#include "line_batch.h"

#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#if FL_API_VERSION >= 10400
#include <FL/Fl_Graphics_Driver.H>
#endif

#include <cstdlib>

#include "drawing_backend.h"

namespace {

// Lines whose ends lie this far from the origin reach X unchanged from every
// FLTK (FLTK 1.4 cuts lines at 32760, the limit of X's 16-bit coordinates).
const int kSafeCoordinate = 30000;

bool Safe(int coordinate) { return std::abs(coordinate) <= kSafeCoordinate; }

// Whether lines may be kept now: for paths always; for a segment list when
// drawing on the screen, and in FLTK 1.4 at scale 1 (scaled, it rounds each
// line's ends on their own).
bool Keeping() {
  if (kTraits.lines_one_path) return true;
  if (!kTraits.segment_lists) return false;
  if (Fl_Surface_Device::surface() != Fl_Display_Device::display_device()) return false;
#if FL_API_VERSION >= 10400
  if (fl_graphics_driver->scale() != 1.0f) return false;
#endif
  return true;
}

// Whether fl_line draws the line (x0, y0)-(x1, y1) through Xlib: FLTK 1.4
// leaves out a horizontal line above the window and a vertical one left of it.
bool Drawn(int x0, int y0, int x1, int y1) {
  if (FL_API_VERSION < 10400 || !kTraits.segment_lists) return true;
  if (y0 == y1 && y0 < 0) return false;
  if (x0 == x1 && y0 != y1 && x0 < 0) return false;
  return true;
}

// Draws `ends` (x0, y0, x1, y1 of each line) as paths: each run of lines
// that join end to start one fl_begin_line ... fl_end_line.
void Draw_Paths(const std::vector<short>& ends) {
  for (size_t i = 0; i + 3 < ends.size(); i += 4) {
    const bool joined = i > 0 && ends[i] == ends[i - 2] && ends[i + 1] == ends[i - 1];
    if (!joined) {
      if (i > 0) fl_end_line();
      fl_begin_line();
      fl_vertex(ends[i], ends[i + 1]);
    }
    fl_vertex(ends[i + 2], ends[i + 3]);
  }
  if (!ends.empty()) fl_end_line();
}

}  // namespace

void LineBatch::Add(int x0, int y0, int x1, int y1) {
  if (!one_by_one && kTraits.skip_empty_lines && x0 == x1 && y0 == y1) return;
  if (one_by_one || !Keeping() || !Safe(x0) || !Safe(y0) || !Safe(x1) || !Safe(y1)) {
    fl_line(x0, y0, x1, y1);
    return;
  }
  if (!Drawn(x0, y0, x1, y1)) return;
  kept.insert(kept.end(), {static_cast<short>(x0), static_cast<short>(y0), static_cast<short>(x1),
                           static_cast<short>(y1)});
}

void LineBatch::Draw(int line_width) {
  if (kept.empty()) return;
  // Only ever kept where the backend sends segment lists or paths.
  if constexpr (kTraits.segment_lists) Send_Segments(kept, line_width);
  if constexpr (kTraits.lines_one_path) Draw_Paths(kept);
  kept.clear();
}
