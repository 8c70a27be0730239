// The drawing backend's part of composing the marks (composed_marks.h): it
// captures what the toolkit draws for one prototype mark, and paints the
// current colour through a coverage mask in one operation.
//
// One source file per backend defines this class; the build compiles the
// one of the backend its toolkit draws through (editor/CMakeLists.txt):
// - cairo_mark_surface.cpp: FLTK 1.4's default build (Cairo, on Wayland and
//   on X11), which antialiases everything;
// - xlib_mark_surface.cpp: FLTK 1.3, and 1.4 built for X11 alone, where
//   lines and circles are aliased and only the text is antialiased (Xft);
// - no_mark_surface.cpp: every other backend, which composes nothing.
#ifndef EDITOR_MARK_SURFACE_H
#define EDITOR_MARK_SURFACE_H

#include <functional>

#include "mark_mask.h"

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
  // Draws `prototype` with its anchor at widget pixel (ax, ay) so that
  // nothing reaches the window, inside the widget-pixel square at (bx, by)
  // `box` wide, and keeps its cover in `out`, placed relative to the anchor's
  // device pixel. False when the drawing cannot be read whole.
  bool Capture(int bx, int by, int box, int ax, int ay, const Prototype& prototype, MarkStamp* out);
  // Paints the current colour through the covered box of `mask`, whose
  // top-left corner is that of the widget at (x, y) of its window, inside
  // the clip in place.
  void Paint(const MarkMask& mask, int x, int y);

 private:
  struct Device;  // the backend's own state
  Device* device;
};

#endif
