// Straight lines that the widget draws one after another in one colour and
// style (the curve's segments, the polygon's edges), each as fl_line draws
// it, without joins.
//
// Where the backend sends lines as segment lists (DrawingTraits, Xlib) they
// go to the X server together (xlib_segments.cpp), which draws each line
// exactly as its own request would. Where lines go as one path (GDI+), each
// run of lines that join end to start is one fl_begin_line ... fl_end_line
// path: under wine the same pixels as separate lines (docs/drawing.md).
// Elsewhere each is drawn with fl_line as it comes. A
// backend that draws nothing for a line of no length (Cairo, GDI+) is
// spared those. One by one, every line is its own fl_line.
#ifndef EDITOR_LINE_BATCH_H
#define EDITOR_LINE_BATCH_H

#include <vector>

class LineBatch {
 public:
  // The line from (x0, y0) to (x1, y1), in window pixels: drawn now, or kept
  // for Draw().
  void Add(int x0, int y0, int x1, int y1);
  // Draws the lines kept since the last Draw() in the current colour and
  // line style, whose width is `line_width`, and forgets them.
  void Draw(int line_width);
  // Whether each line is drawn with its own fl_line, as it comes.
  bool one_by_one = false;

 private:
  std::vector<short> kept;  // x0, y0, x1, y1 of each line kept
};

// Sends `ends` (x0, y0, x1, y1 of each line) to the X server as one segment
// list, in the current colour and line style `line_width` wide, each line as
// fl_line would send it. Defined only where FLTK draws through Xlib.
void Send_Segments(const std::vector<short>& ends, int line_width);

#endif
