// The drawing backend's part of composing the marks (composed_marks.h): it
// captures what the toolkit draws for one prototype mark, and paints the
// current colour through a coverage mask in one operation.
//
// One source file per backend defines this class; the build compiles the
// one of the backend its toolkit draws through:
// - cairo_mark_surface.cpp: FLTK 1.4's default build (Cairo, on Wayland and
//   on X11), which antialiases everything;
// - xlib_mark_surface.cpp: FLTK 1.3, and 1.4 built for X11 alone, where
//   lines and circles are aliased and only the text is antialiased (Xft);
// - no_mark_surface.cpp: every other backend, which composes nothing.
#ifndef EDITOR_MARK_SURFACE_H
#define EDITOR_MARK_SURFACE_H

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

// How much of each device pixel a mark covers (0 to 255), in a box placed
// relative to the device pixel of the mark's anchor point.
struct MarkStamp {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> cover;

  // Keeps the covered part of a width x height picture whose pixel (x, y)
  // has the cover cover_at(x, y), placed relative to its pixel (ax, ay).
  // False when nothing is covered.
  template <class Cover_At>
  bool Keep(int picture_width, int picture_height, int ax, int ay, Cover_At cover_at) {
    int first_x = picture_width, first_y = picture_height, last_x = -1, last_y = -1;
    for (int y = 0; y < picture_height; y++) {
      for (int x = 0; x < picture_width; x++) {
        if (cover_at(x, y) == 0) continue;
        first_x = std::min(first_x, x);
        last_x = std::max(last_x, x);
        first_y = std::min(first_y, y);
        last_y = std::max(last_y, y);
      }
    }
    if (last_x < 0) return false;
    left = first_x - ax;
    top = first_y - ay;
    width = last_x - first_x + 1;
    height = last_y - first_y + 1;
    cover.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++)
        cover[static_cast<std::size_t>(y) * width + x] =
            static_cast<unsigned char>(cover_at(first_x + x, first_y + y));
    return true;
  }
};

class MarkSurface {
 public:
  // The toolkit calls that draw one prototype with its anchor at widget
  // pixel (x, y).
  using Prototype = std::function<void(int x, int y)>;

  MarkSurface();
  ~MarkSurface();
  MarkSurface(const MarkSurface&) = delete;
  MarkSurface& operator=(const MarkSurface&) = delete;

  // Device pixels per widget pixel where the toolkit draws on the screen
  // through this backend right now, when that is a whole number; 0 when the
  // marks cannot be composed here (into an image or for a printer, at a
  // scale such as 1.5, or on a backend that composes nothing).
  int Scale();
  // Whether overlapping glyphs of one text are added up before the text is
  // painted (X's glyph strings do): then digits whose covers touch when set
  // side by side cannot be composed one over the other exactly.
  bool Glyphs_Add_Up() const;
  // Whether the one-by-one drawing sets exact pixel values that composing
  // must match to the bit (Xlib), rather than rounding each paint anyway
  // (Cairo), where a mark's rounding may differ by one.
  bool Exact() const;
  // Draws `prototype` with its anchor at widget pixel (ax, ay) so that
  // nothing reaches the window, inside the widget-pixel square at (bx, by)
  // `box` wide, and keeps its cover in `out`, placed relative to the anchor's
  // device pixel. False when the drawing cannot be read whole.
  bool Capture(int bx, int by, int box, int ax, int ay, const Prototype& prototype, MarkStamp* out);
  // A cleared coverage mask of width x height device pixels for the widget
  // at (x, y) of its window, `stride` bytes from one row to the next; null
  // when there is none to be had.
  unsigned char* Mask(int x, int y, int width, int height, int* stride);
  // Paints the current colour through the rectangle [left, right) x [top,
  // bottom) of the mask, inside the clip in place, and clears it.
  void Paint(int left, int top, int right, int bottom);

 private:
  struct Device;  // the backend's own state
  Device* device;
};

#endif
