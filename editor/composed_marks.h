// The red circles and index numbers of the control points, composed: one
// paint for all of them instead of one toolkit call per circle and per
// number.
//
// Every circle looks the same up to where it stands, and so does every
// digit. So the circle and the ten digits are drawn once, by the toolkit
// itself (fl_arc, fl_draw), and how much of each device pixel they cover is
// kept (a stamp). A frame adds those covers at each point into one 8-bit
// coverage mask over the widget, each over the ones before, as painting them
// one after the other in the same colour would, and paints the current
// colour through the mask once. How the prototypes are captured and how the
// mask is painted is the drawing backend's part (MarkSurface, one source file
// per backend); the rest is the same on every backend.
//
// The picture is that of drawing the marks one by one, to within the 8-bit
// rounding of each paint where the toolkit antialiases everything (Cairo),
// and exactly where circles are aliased and only the text is antialiased
// (Xlib; mark_surface.h says why). It holds only where one unit of the
// widget's coordinates is a whole number of device pixels and a number's
// digits sit at the sum of their widths (no kerning between digits); Begin()
// says where it does not hold, and the caller then draws the marks one by
// one.
#ifndef EDITOR_COMPOSED_MARKS_H
#define EDITOR_COMPOSED_MARKS_H

#include <cstddef>
#include <vector>

#include "mark_surface.h"

class ComposedMarks {
 public:
  ComposedMarks();

  // Starts collecting marks for the widget at (x, y), w by h, inside its
  // draw(), with the colour, font, line style and clip in place. Circles are
  // `marker_size` across, as fl_arc(px - marker_size / 2, ..., marker_size,
  // marker_size, 0, 360) draws them with lines `line_width` wide. False when
  // the marks cannot be composed here and now; then nothing has been drawn.
  // A font whose digits kern, or a scale that is not whole, refuses until
  // they change; a passing obstacle (a widget too small to draw the
  // prototypes in, a capture cut short) is tried again on the next frame.
  bool Begin(int x, int y, int w, int h, int marker_size, int line_width);
  // The circle around the point (px, py), in widget pixels.
  void Add_Circle(int px, int py);
  // The number `index` written with its left end at x and its baseline at y,
  // as fl_draw(text, x, y) writes it.
  void Add_Number(int index, int x, int y);
  // Paints the collected marks in the current colour, in one operation.
  void Finish();
  // Whether the last Begin() composed: the last frame's marks were painted
  // through the mask rather than drawn one by one.
  bool Composed() const { return composed; }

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

  Stamps Prepare_Stamps(int x, int y, int w, int h, int marker_size);
  bool Digits_Do_Not_Kern() const;
  bool Digits_Stand_Apart() const;
  bool Digits_Above_Circle(int marker_size) const;
  // The covered pixels of a stamp, as offsets from its top-left corner in
  // the mask, with their covers.
  struct Spots {
    int stride = -1;
    int generation = -1;
    std::vector<std::ptrdiff_t> offset;
    std::vector<unsigned char> cover;
  };
  struct OverTable {
    unsigned char of[256][256];
  };

  void Add_Stamp(const MarkStamp& stamp, int px, int py, int times = 1);
  void Add_Digits(unsigned value, int times, int x, int y);
  int Width_Of(unsigned value) const;
  void Flush_Run();
  void Flush_Circles();
  const Spots& Spots_Of(const MarkStamp& stamp);
  static const OverTable& Over_Table();
  static unsigned char Over_Times(const OverTable& over, unsigned char cover, unsigned char alpha,
                                  int times);

  MarkSurface surface;
  Key key;  // what `stamps` holds the stamps for
  Stamps stamps;
  bool composed;
  MarkStamp circle;
  bool circle_solid;  // every pixel of the circle is covered wholly or not at all
  bool compose_runs;  // numbers may be composed in runs (Add_Number)
  MarkStamp digits[10];
  int digit_advance[10];  // widget pixels from a digit's start to the next one's

  // The frame's coverage mask over the widget, which the surface holds.
  unsigned char* mask;
  int mask_stride;
  int mask_width;  // device pixels
  int mask_height;
  int widget_x;  // the widget's position in its window
  int widget_y;
  // Rows [dirty_top, dirty_bottom) and columns [dirty_left, dirty_right) of
  // the mask hold coverage; empty when top >= bottom.
  int dirty_left, dirty_top, dirty_right, dirty_bottom;
  Spots spots_of[11];  // of the ten digits and the circle
  int generation;      // counts the stamps made
  // The numbers whose last digits are painted and whose leading digits are
  // not yet (Add_Number says why): `repeats` numbers at (x, y), each starting
  // with the digits of `leading`.
  struct Run {
    unsigned leading = 0;
    int x = 0;
    int y = 0;
    int repeats = 0;
  };
  Run run;
  // The circles placed and not yet painted (Add_Circle says why): `repeats`
  // circles at (x, y); `leading` is not used.
  Run circle_run;
  bool circle_runs;  // circles may be composed in runs
};

#endif
