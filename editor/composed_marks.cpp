#include "composed_marks.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "drawing_backend.h"

bool ComposedMarks::Key::operator!=(const Key& other) const {
  return scale != other.scale || marker_size != other.marker_size ||
         line_width != other.line_width || font != other.font || font_size != other.font_size;
}

bool ComposedMarks::Begin(int x, int y, int w, int h, int marker_size, int line_width) {
  composed = false;
  if (w <= 0 || h <= 0) return false;
  Key wanted;
  wanted.scale = surface.Scale();
  if (wanted.scale == 0) return false;
  wanted.marker_size = marker_size;
  wanted.line_width = line_width;
  wanted.font = fl_font();
  wanted.font_size = fl_size();
  if (wanted != key || stamps == Stamps::kMissing) {
    key = wanted;
    stamps = Prepare_Stamps(x, y, w, h);
  }
  if (stamps != Stamps::kReady) return false;
  mask.Start(w, h);
  widget_x = x;
  widget_y = y;
  composed = true;
  return true;
}

// Draws the circle and the ten digits once, with the toolkit, near the
// widget's top-left corner (nothing reaches the window), and hands their
// covers and widths to the mask. Refused for good (until the font, the scale
// or the marker change) when the mask refuses them; missing, to be tried
// again, when the widget is too small to hold them or a capture fails.
ComposedMarks::Stamps ComposedMarks::Prepare_Stamps(int x, int y, int w, int h) {
  const int size = fl_size();
  // Generous boxes: a circle with a pixel of margin; a digit may reach a
  // font size left of its start, two above its baseline and one below.
  const int circle_box = key.marker_size + 2;
  const int text_box = 3 * size;
  if (w < std::max(circle_box, text_box) || h < std::max(circle_box, text_box)) {
    return Stamps::kMissing;
  }
  MarkStamps made;
  made.scale = key.scale;
  made.marker_size = key.marker_size;
  // Each prototype sets its own style and font: a surface may draw it
  // through a graphics context of its own (an offscreen image).
  const int half = key.marker_size / 2;
  const int marker_size = key.marker_size;
  const int line_width = key.line_width;
  const auto draw_circle = [half, marker_size, line_width](int cx, int cy) {
    fl_line_style(FL_SOLID, line_width);
    fl_arc(cx - half, cy - half, marker_size, marker_size, 0.0, 360.0);
  };
  if (!surface.Capture(x, y, circle_box, x + 1 + half, y + 1 + half, draw_circle, &made.circle)) {
    return Stamps::kMissing;
  }
  const Fl_Font font = fl_font();
  for (int d = 0; d < 10; d++) {
    const char text[2] = {static_cast<char>('0' + d), '\0'};
    const auto draw_digit = [&text, font, size](int tx, int ty) {
      fl_font(font, size);
      fl_draw(text, 1, tx, ty);
    };
    if (!surface.Capture(x, y, text_box, x + size, y + 2 * size, draw_digit, &made.digits[d])) {
      return Stamps::kMissing;
    }
    made.width[d] = fl_width(text, 1);
    for (int e = 0; e < 10; e++) {
      const char pair[2] = {static_cast<char>('0' + d), static_cast<char>('0' + e)};
      made.pair_width[d][e] = fl_width(pair, 2);
    }
  }
  MarkRules rules;
  rules.exact = kTraits.exact;
  rules.glyphs_add_up = kTraits.glyphs_add_up;
  return mask.Use(made, rules) ? Stamps::kReady : Stamps::kRefused;
}

void ComposedMarks::Finish() {
  mask.Finish();
  const MarkMask::Box box = mask.Covered();
  if (box.left < box.right) surface.Paint(mask, widget_x, widget_y);
}
