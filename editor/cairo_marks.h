// The red circles and index numbers of the control points, composed for a
// toolkit that draws through Cairo (FLTK 1.4's default build).
//
// Cairo antialiases each circle and each text on its own, and that is costly:
// tens of thousands of instructions per circle and per number. Yet every
// circle looks the same up to where it stands, and so does every digit. So
// the circle and the ten digits are drawn once, by the toolkit itself
// (fl_arc, fl_draw), and how much of each pixel they cover is kept. A frame
// then adds those coverages at each point into one coverage mask of the
// widget, the way painting them one after the other in the same colour would
// (each over the others), and paints red through that mask once.
//
// The picture is that of drawing the marks one by one, to within the 8-bit
// rounding of each paint: red over red is red whatever the order, and every
// mark has the same colour. This holds only where one unit of the widget's
// coordinates is a whole number of device pixels and a number's digits sit
// at the sum of their widths (no kerning between digits); Begin() says where
// it does not hold, and the caller then draws the marks one by one.
//
// Without Cairo there is nothing to compose: Begin() always says no.
#ifndef EDITOR_CAIRO_MARKS_H
#define EDITOR_CAIRO_MARKS_H

#include <vector>

class CairoMarks {
 public:
  CairoMarks();
  ~CairoMarks();
  CairoMarks(const CairoMarks&) = delete;
  CairoMarks& operator=(const CairoMarks&) = delete;

  // Starts collecting marks for the widget at (x, y), w by h, inside its
  // draw(), with the colour, font and clip in place. Circles are
  // `marker_size` across, as fl_arc(px - marker_size / 2, ..., marker_size,
  // marker_size, 0, 360) draws them. False when the marks cannot be composed
  // here (no Cairo context, a fractional scale, kerned digits, a widget too
  // small to draw the prototypes in); then nothing has been drawn.
  bool Begin(int x, int y, int w, int h, int marker_size);
  // The circle around the point (px, py), in widget pixels.
  void Add_Circle(int px, int py);
  // The number `index` written with its left end at x and its baseline at y,
  // as fl_draw(text, x, y) writes it.
  void Add_Number(int index, int x, int y);
  // Paints the collected marks in the current colour, in one operation.
  void Finish();

 private:
  // How much of each device pixel a mark covers (0 to 255), in a box placed
  // relative to the device pixel of the mark's anchor point.
  struct Stamp {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> cover;
  };

  bool Prepare_Stamps(int x, int y, int w, int h, int marker_size);
  // Ends a capture that Start_Capture (in the source) began on the Cairo
  // context `cr` over a box of box_pixels device pixels square: the
  // drawing's coverage, anchored at device pixel (ax, ay). False when the
  // box was cut or the drawing cannot be read.
  static bool End_Capture(void* cr, int ax, int ay, int box_pixels, Stamp* out);
  // Keeps the covered part of a mapped Cairo image in `out`, placed relative
  // to its pixel (anchor_x, anchor_y).
  static bool Read_Cover(void* image, int anchor_x, int anchor_y, Stamp* out);
  bool Digits_Do_Not_Kern() const;
  void Add_Stamp(const Stamp& stamp, int px, int py);
  void Clear_Mask();

  // Device pixels per widget pixel the stamps were drawn at; 0 before any.
  int scale;
  int stamp_marker_size;
  int stamp_font;  // the toolkit's font and size the digits were drawn in
  int stamp_font_size;
  // False once the digits were found to kern, or the scale not whole.
  bool composable;
  Stamp circle;
  Stamp digits[10];
  int digit_advance[10];  // widget pixels from a digit's start to the next one's

  // The frame's coverage mask (an A8 Cairo image surface) over the widget.
  void* mask;      // cairo_surface_t*, opaque here
  int mask_width;  // device pixels
  int mask_height;
  int origin_x;  // device pixel of the widget's top-left corner
  int origin_y;
  int widget_x;  // the widget's position in its window
  int widget_y;
  // Rows [dirty_top, dirty_bottom) and columns [dirty_left, dirty_right) of
  // the mask hold coverage; empty when top >= bottom.
  int dirty_left, dirty_top, dirty_right, dirty_bottom;
};

#endif
