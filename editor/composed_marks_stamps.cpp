// How ComposedMarks makes its stamps: the circle and the ten digits drawn
// once by the toolkit, black on white at the screen's resolution, their
// covers kept, and where the numbers land measured at each phase of the
// device grid. The frame's composing is in composed_marks.cpp.
#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>

#include "composed_marks.h"

namespace {

// The toolkit calls that draw one prototype mark with its anchor at (x, y).
using Prototype = std::function<void(int x, int y)>;

// `prototype` at (ax, ay) of a box x box image, black on white, at the
// screen's resolution.
std::unique_ptr<Fl_RGB_Image> Draw_Black_On_White(int box, int ax, int ay,
                                                  const Prototype& prototype) {
  const Fl_Color colour = fl_color();
  Fl_Image_Surface surface(box, box, 1);
#if FL_API_VERSION >= 10400
  Fl_Surface_Device::push_current(&surface);
#else
  surface.set_current();
#endif
  fl_color(FL_WHITE);
  fl_rectf(0, 0, box, box);
  fl_color(FL_BLACK);
  prototype(ax, ay);
  std::unique_ptr<Fl_RGB_Image> image(surface.image());
#if FL_API_VERSION >= 10400
  Fl_Surface_Device::pop_current();
#else
  Fl_Display_Device::display_device()->set_current();
#endif
  fl_color(colour);
  return image;
}

// Keeps in `out` the box of the pixels that `prototype` drawn at (ax, ay)
// covers (255 less the green), placed relative to the device pixel (dx, dy).
// False when nothing is drawn or the cover reaches the picture's border and
// may have been cut.
bool Capture(int box, int ax, int ay, int dx, int dy, const Prototype& prototype, MarkStamp* out) {
  const std::unique_ptr<Fl_RGB_Image> image = Draw_Black_On_White(box, ax, ay, prototype);
#if FL_API_VERSION >= 10400
  const int size = image->data_w();  // pixels; w() is in units
#else
  const int size = image->w();
#endif
  if (image->d() < 3) return false;
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(image->data()[0]);
  const int depth = image->d();
  const int stride = image->ld() ? image->ld() : size * depth;
  const auto cover_at = [pixels, stride, depth](int x, int y) {
    return static_cast<unsigned char>(255 - pixels[static_cast<std::ptrdiff_t>(y) * stride +
                                                   static_cast<std::ptrdiff_t>(x) * depth + 1]);
  };
  int first_x = size, first_y = size, last_x = -1, last_y = -1;
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      if (cover_at(x, y) == 0) continue;
      first_x = std::min(first_x, x);
      last_x = std::max(last_x, x);
      first_y = std::min(first_y, y);
      last_y = std::max(last_y, y);
    }
  }
  if (last_x < 0) return false;
  out->left = first_x - dx;
  out->top = first_y - dy;
  out->width = last_x - first_x + 1;
  out->height = last_y - first_y + 1;
  out->cover.clear();
  for (int y = first_y; y <= last_y; y++)
    for (int x = first_x; x <= last_x; x++) out->cover.push_back(cover_at(x, y));
  return first_x > 0 && first_y > 0 && last_x + 1 < size && last_y + 1 < size;
}

}  // namespace

// Draws the circle and the ten digits once and hands their covers and
// widths to the mask. Refused for good (until the font, the scale or the
// marker change) when the mask refuses them; missing, to be tried again,
// when a capture fails.
ComposedMarks::Stamps ComposedMarks::Prepare_Stamps() {
  MarkStamps made;
  made.circles.assign(static_cast<size_t>(period) * period, MarkStamp());
  // Each prototype sets its own style and font: it is drawn through the
  // image's graphics context, not the window's.
  const int half = key.marker_size / 2;
  const int marker_size = key.marker_size;
  const int line_width = key.line_width;
  const auto draw_circle = [half, marker_size, line_width](int cx, int cy) {
    fl_line_style(FL_SOLID, line_width);
    fl_arc(cx - half, cy - half, marker_size, marker_size, 0.0, 360.0);
  };
  // Generous boxes: a circle at each phase with a pixel of margin, beyond
  // the edge margin where the backend draws circles otherwise; a digit may
  // reach a font size left of its start, two above its baseline and one below.
  const int base = (how.edge_margin + half + 2 + period - 1) / period * period;
  const int circle_box = base + period + half + 2;
  for (int cy = base; cy < base + period; cy++) {
    for (int cx = base; cx < base + period; cx++) {
      MarkStamp* stamp = &made.circles[static_cast<size_t>(Phase(cx, cy))];
      if (!Capture(circle_box, cx, cy, Device(cx), Device(cy), draw_circle, stamp))
        return Stamps::kMissing;
    }
  }
  const Fl_Font font = key.font;
  const int size = key.font_size;
  fl_font(font, size);
  for (int d = 0; d < 10; d++) {
    const char text[2] = {static_cast<char>('0' + d), '\0'};
    if (!Capture_Digit(d, 0, 0, &made.digits[d])) return Stamps::kMissing;
    made.width[d] = Device_Width(fl_width(text, 1));
    for (int e = 0; e < 10; e++) {
      const char pair[2] = {static_cast<char>('0' + d), static_cast<char>('0' + e)};
      made.pair_width[d][e] = Device_Width(fl_width(pair, 2));
    }
  }
  for (int d = 0; d < 10; d++) {
    digit_left[d] = made.digits[d].left;
    digit_right[d] = made.digits[d].left + made.digits[d].width;
  }
  digit_by_digit = !mask.Use(made, how.glyphs_add_up);
  if (digit_by_digit && !Advances_In_Whole_Units()) return Stamps::kRefused;
  return Find_Number_Shifts(made);
}

// Whether each digit advances a whole number of units and no pair kerns,
// in units (the toolkit lays a text out in them), where glyphs are painted
// one over the other.
bool ComposedMarks::Advances_In_Whole_Units() {
  if (how.glyphs_add_up) return false;
  for (int d = 0; d < 10; d++) {
    const char text[2] = {static_cast<char>('0' + d), '\0'};
    const double width = fl_width(text, 1);
    if (width != std::floor(width)) return false;
    unit_advance[d] = static_cast<int>(width);
  }
  for (int d = 0; d < 10; d++) {
    for (int e = 0; e < 10; e++) {
      const char pair[2] = {static_cast<char>('0' + d), static_cast<char>('0' + e)};
      if (fl_width(pair, 2) != unit_advance[d] + unit_advance[e]) return false;
    }
  }
  return true;
}

// Digit `d` drawn with its text's unit at phase (px, py), anchored where
// Add_Numbers() places such a text.
bool ComposedMarks::Capture_Digit(int d, int px, int py, MarkStamp* out) const {
  const char text[2] = {static_cast<char>('0' + d), '\0'};
  const Fl_Font font = key.font;
  const int size = key.font_size;
  const auto draw_digit = [&text, font, size](int tx, int ty) {
    fl_font(font, size);
    fl_draw(text, 1, tx, ty);
  };
  const int x = (size + period - 1) / period * period + px;
  const int y = (2 * size + period - 1) / period * period + py;
  return Capture(3 * size + 2 * period, x, y, Device(x), Device(y - 1), draw_digit, out);
}

// Where a text starts part of the way into a device pixel, the toolkit may
// round its glyphs to the next one (Cairo does, to the nearest), across and
// down on their own: the shift of each phase of a text's unit is that of
// its column's phase plus that of its row's. Each digit must land as its
// phase 0 stamp moved by that shift, at each phase across, down, and on
// the diagonal, which checks the sum. Refused where one does not.
ComposedMarks::Stamps ComposedMarks::Find_Number_Shifts(const MarkStamps& made) {
  number_shift.assign(static_cast<size_t>(period) * period, Shift());
  std::vector<Shift> across(static_cast<size_t>(period)), down(static_cast<size_t>(period));
  for (int pass = 0; pass < 3; pass++) {
    for (int k = 1; k < period; k++) {
      const int px = pass == 1 ? 0 : k;
      const int py = pass == 0 ? 0 : k;
      Shift wanted{across[static_cast<size_t>(px)].x, down[static_cast<size_t>(py)].y};
      for (int d = 0; d < 10; d++) {
        MarkStamp stamp;
        if (!Capture_Digit(d, px, py, &stamp)) return Stamps::kMissing;
        const MarkStamp& base = made.digits[d];
        const Shift moved{stamp.left - base.left, stamp.top - base.top};
        if (pass == 0 && d == 0) wanted.x = moved.x;
        if (pass == 1 && d == 0) wanted.y = moved.y;
        if (moved.x != wanted.x || moved.y != wanted.y || stamp.width != base.width ||
            stamp.height != base.height || stamp.cover != base.cover) {
          return Stamps::kRefused;
        }
      }
      if (pass == 0) across[static_cast<size_t>(k)] = wanted;
      if (pass == 1) down[static_cast<size_t>(k)] = wanted;
    }
  }
  for (int py = 0; py < period; py++)
    for (int px = 0; px < period; px++)
      number_shift[static_cast<size_t>(Phase(px, py))] =
          Shift{across[static_cast<size_t>(px)].x, down[static_cast<size_t>(py)].y};
  return Stamps::kReady;
}
