// Straight lines that the widget draws one after another in one colour and
// style (the curve's segments, the polygon's edges), each as fl_line draws
// it, without joins.
//
// Where FLTK draws through Xlib they are sent to the X server together, as
// segment lists (XDrawSegments), which draw each line exactly as its own
// request would; elsewhere, and in the build that draws everything one by
// one (BSPLINE_MARKS_ONE_BY_ONE), each is drawn with fl_line as it comes,
// except that Cairo is spared the lines of no length, which it leaves out.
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

 private:
  std::vector<short> kept;  // x0, y0, x1, y1 of each line kept
};

#endif
