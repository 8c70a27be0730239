// What the toolkit's drawing backend means for the widget's drawing, decided
// once: the build names the backend FLTK draws through (BSPLINE_DRAWING, one
// of the names below, from cmake/find_fltk.cmake), and this table says what
// follows from it. A new backend is a new row. docs/drawing.md has the why.
#ifndef EDITOR_DRAWING_BACKEND_H
#define EDITOR_DRAWING_BACKEND_H

// The backends, by the names the build gives them.
enum class Drawing { xlib, cairo, gdiplus, gdi, quartz };

struct DrawingTraits {
  // The circles are composed from stamps (ComposedMarks): a circle looks the
  // same wherever it stands, but near the window's top and left edges
  // (edge_margin). Quartz is not tried yet.
  bool compose_marks;
  // Composed also where the screen is scaled by a whole number: checked on
  // Cairo only (FLTK 1.4 through Xlib rounds the ends of each call on their
  // own when scaled; GDI+ is not checked scaled).
  bool compose_scaled;
  // Device pixels from the window's top and left edges within which the
  // backend draws a circle otherwise than elsewhere: those circles are drawn
  // one by one. Wine's GDI+ sets one pixel more, at (+2, +2) from the
  // centre, where the centre lies above row 17 or left of column 5.
  int edge_margin;
  // Lines and circles are aliased: pixels are exact, and composed marks must
  // match those drawn one by one to the bit (only text is antialiased).
  bool exact;
  // The numbers are composed too: each glyph is painted as its cover of the
  // colour over what lies under it. GDI's text (GDI+ draws text through it)
  // is blended with a contrast that depends on the colours under it: there
  // the numbers are drawn one by one, before the composed circles.
  bool compose_numbers;
  // An image's pixel of full alpha is painted in the image's colour. FLTK's
  // GDI driver premultiplies by (c * a) >> 8, which makes 255 254: there the
  // wholly covered pixels of the composed marks go as a bitmap.
  bool alpha_full_cover;
  // The glyphs of one text are added up before it is painted (Xft's glyph
  // strings), rather than painted one over the other.
  bool glyphs_add_up;
  // The curve is stroked as one path with round joins and ends: strokes of
  // separate antialiased segments leave seams, or gaps, at every joint.
  bool curve_one_path;
  // Lines go to the X server as segment lists (LineBatch).
  bool segment_lists;
  // Lines that join end to start go as one path (LineBatch): GDI+ makes a
  // graphics object for every fl_line, most of what a line costs.
  bool lines_one_path;
  // Lines of no length are left out: the backend draws nothing for them,
  // yet a call costs as much as any other, and at tens of thousands of
  // points most polygon edges join points of one pixel.
  bool skip_empty_lines;
};

constexpr DrawingTraits kTraitsOf[] = {
    // compose marks, scaled, edge margin, exact, compose numbers, alpha full cover,
    // glyphs add up, curve one path, segment lists, lines one path, skip empty lines
    // xlib: FLTK 1.3 on X11, 1.4 built for X11 alone
    {true, false, 0, true, true, true, true, false, true, false, false},
    // cairo: FLTK 1.4's default Linux build
    {true, true, 0, false, true, true, false, true, false, false, true},
    // gdiplus: FLTK 1.4's default on Windows
    {true, false, 17, false, false, false, false, true, false, true, true},
    // gdi: FLTK 1.3 on Windows
    {false, false, 0, true, false, false, false, false, false, false, false},
    // quartz: macOS
    {false, false, 0, false, true, true, false, true, false, false, false},
};

constexpr Drawing kDrawing = Drawing::BSPLINE_DRAWING;
constexpr DrawingTraits kTraits = kTraitsOf[static_cast<int>(kDrawing)];

#endif
