// What the toolkit's drawing backend means for the widget's drawing, decided
// once: the build names the backend FLTK draws through (BSPLINE_DRAWING, one
// of the names below, from cmake/find_fltk.cmake), and this table says what
// follows from it. A new backend is a new row. docs/drawing.md has the why.
#ifndef EDITOR_DRAWING_BACKEND_H
#define EDITOR_DRAWING_BACKEND_H

// The backends, by the names the build gives them.
enum class Drawing { xlib, cairo, gdiplus, gdi, quartz };

struct DrawingTraits {
  // The circles and numbers are composed from stamps (ComposedMarks): each
  // mark looks the same wherever it stands. Wine's GDI+ draws a circle one
  // pixel differently at another place, and Quartz is not tried yet.
  bool compose_marks;
  // Lines and circles are aliased: pixels are exact, and composed marks must
  // match those drawn one by one to the bit (only text is antialiased).
  bool exact;
  // The glyphs of one text are added up before it is painted (Xft's glyph
  // strings), rather than painted one over the other.
  bool glyphs_add_up;
  // The curve is stroked as one path with round joins and ends: strokes of
  // separate antialiased segments leave seams, or gaps, at every joint.
  bool curve_one_path;
  // Lines go to the X server as segment lists (LineBatch).
  bool segment_lists;
  // Lines of no length are left out: the backend draws nothing for them,
  // yet a call costs as much as any other, and at tens of thousands of
  // points most polygon edges join points of one pixel.
  bool skip_empty_lines;
};

constexpr DrawingTraits kTraitsOf[] = {
    // compose marks, exact, glyphs add up, curve one path, segment lists, skip empty lines
    {true, true, true, false, true, false},     // xlib: FLTK 1.3 on X11, 1.4 built for X11 alone
    {true, false, false, true, false, true},    // cairo: FLTK 1.4's default Linux build
    {false, false, false, true, false, true},   // gdiplus: FLTK 1.4's default on Windows
    {false, true, false, false, false, false},  // gdi: FLTK 1.3 on Windows
    {false, false, false, true, false, false},  // quartz: macOS
};

constexpr Drawing kDrawing = Drawing::BSPLINE_DRAWING;
constexpr DrawingTraits kTraits = kTraitsOf[static_cast<int>(kDrawing)];

#endif
