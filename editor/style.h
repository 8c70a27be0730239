// How the widget draws, in one place: colours, widths and sizes of its
// marks, the numbers' font, and the reach of a press. Plain data, apart from
// the toolkit; a colour is an Fl_Color value (below 256 an index of FLTK's
// colour map, above it 0xRRGGBB00).
#ifndef EDITOR_STYLE_H
#define EDITOR_STYLE_H

using Colour = unsigned;

// FLTK's own colour indices (FL/Enumerations.H).
const Colour kWhite = 255;  // FL_WHITE
const Colour kBlack = 56;   // FL_BLACK
const Colour kRed = 88;     // FL_RED
const Colour kBlue = 216;   // FL_BLUE

struct Style {
  Colour canvas = kWhite;
  Colour curve = kBlack;
  Colour polygon = kRed;
  Colour circles = kRed;
  Colour numbers = kRed;
  int curve_width = 4;    // pixels
  int polygon_width = 1;  // pixels, the circles' lines too
  int marker_size = 8;    // a circle's width and height, pixels
  int font = 0;           // FL_HELVETICA
  int font_size = 12;
  // A press picks a point less than this many pixels away.
  double pick_radius = 10.0;
  // The curve is subdivided until its polyline lies this close to it, pixels.
  float flatness = 0.5f;
};

#endif
