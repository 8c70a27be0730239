// The red circles and index numbers of the control points, composed: one
// paint for all of them instead of one toolkit call per circle and per
// number (docs/drawing.md). Where the backend's text does not compose (GDI+),
// the caller draws the numbers itself and adds only the circles.
//
// The circle and the ten digits are drawn once by the toolkit itself
// (fl_arc, fl_draw), black on white into an image at the screen's
// resolution, and how much of each device pixel they cover is kept as a
// stamp. A frame adds the stamps at each point into one coverage mask
// (MarkMask, which holds the arithmetic) and draws the current colour
// through it as one image with an alpha channel. Only FLTK's own drawing and
// image calls are used, the same on every backend.
//
// The picture is that of drawing the marks one by one, to within the 8-bit
// rounding of each paint where the toolkit antialiases everything (Cairo),
// and exactly where circles are aliased and only the text is antialiased
// (Xlib). It holds only where one unit of the widget's coordinates is a
// whole number of device pixels and a number's digits sit at the sum of
// their widths; Begin() says where it does not hold, and the caller then
// draws the marks one by one.
#ifndef EDITOR_COMPOSED_MARKS_H
#define EDITOR_COMPOSED_MARKS_H

#include <vector>

#include "mark_mask.h"

class ComposedMarks {
 public:
  // Starts collecting marks for the widget at (x, y), w by h, inside its
  // draw(), with the colour, font, line style and clip in place. Circles are
  // `marker_size` across, as fl_arc(px - marker_size / 2, ..., marker_size,
  // marker_size, 0, 360) draws them with lines `line_width` wide. False when
  // the marks cannot be composed here and now; then nothing has been drawn.
  // A font whose digits kern, or a scale that is not whole, refuses until
  // they change; a capture that fails is tried again on the next frame.
  bool Begin(int x, int y, int w, int h, int marker_size, int line_width);
  // The circle around the window pixel (px, py). Within the backend's edge
  // margin of the window's top or left edge (DrawingTraits), it is drawn by
  // the toolkit in Finish(), after the others.
  void Add_Circle(int px, int py);
  // The number `index` written with its left end at x and its baseline at y,
  // as fl_draw(text, x, y) writes it.
  void Add_Number(int index, int x, int y) { mask.Add_Number(index, x - widget_x, y - widget_y); }
  // Paints the collected marks in the current colour, in one operation.
  void Finish();

 private:
  // What the stamps were made for: the frame's device scale, the marker and
  // its line width, the toolkit's font and size.
  struct Key {
    int scale = 0;
    int marker_size = 0;
    int line_width = 0;
    int font = 0;
    int font_size = 0;
    bool operator!=(const Key& other) const;
  };
  enum class Stamps { kMissing, kReady, kRefused };

  Stamps Prepare_Stamps();
  bool Paint_Full_Cover(int width, int height, int at_x, int at_y);
  void Draw_Edge_Circles();

  MarkMask mask;
  Key key;  // what `mask` holds the stamps for
  Stamps stamps = Stamps::kMissing;
  int widget_x = 0;  // the widget's position in its window
  int widget_y = 0;
  std::vector<unsigned char> painted;     // the covered box in the current colour, RGBA
  std::vector<unsigned char> full_cover;  // its wholly covered pixels, a bit each
  std::vector<int> edge_circles;          // x, y of each circle within the edge margin
};

#endif
