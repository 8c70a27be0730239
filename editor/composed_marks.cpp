#include "composed_marks.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Alpha of `a` painted over alpha `b`, rounded as an 8-bit paint rounds
// (Cairo's and the X server's: both divide by 255 with rounding).
inline unsigned char Over(unsigned a, unsigned b) {
  unsigned t = b * (255u - a) + 128u;
  return static_cast<unsigned char>(a + ((t + (t >> 8)) >> 8));
}

}  // namespace

bool ComposedMarks::Key::operator!=(const Key& other) const {
  return scale != other.scale || marker_size != other.marker_size ||
         line_width != other.line_width || font != other.font || font_size != other.font_size;
}

ComposedMarks::ComposedMarks()
    : stamps(Stamps::kMissing),
      composed(false),
      digit_advance(),
      mask(nullptr),
      mask_stride(0),
      mask_width(0),
      mask_height(0),
      widget_x(0),
      widget_y(0),
      dirty_left(0),
      dirty_top(0),
      dirty_right(0),
      dirty_bottom(0) {}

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
    stamps = Prepare_Stamps(x, y, w, h, marker_size);
  }
  if (stamps != Stamps::kReady) return false;
  mask = surface.Mask(x, y, w * key.scale, h * key.scale, &mask_stride);
  if (!mask) return false;
  mask_width = w * key.scale;
  mask_height = h * key.scale;
  widget_x = x;
  widget_y = y;
  dirty_left = dirty_top = dirty_right = dirty_bottom = 0;
  composed = true;
  return true;
}

// Draws the circle and the ten digits once, with the toolkit, near the
// widget's top-left corner (nothing reaches the window), and keeps their
// cover. Refused for good (until the font, the scale or the marker change)
// when the digits kern or, where glyphs add up, touch; missing, to be tried
// again, when the widget is too small to hold them or a capture fails.
ComposedMarks::Stamps ComposedMarks::Prepare_Stamps(int x, int y, int w, int h, int marker_size) {
  const int size = fl_size();
  // Generous boxes: a circle with a pixel of margin; a digit may reach a
  // font size left of its start, two above its baseline and one below.
  const int circle_box = marker_size + 2;
  const int text_box = 3 * size;
  if (w < std::max(circle_box, text_box) || h < std::max(circle_box, text_box)) {
    return Stamps::kMissing;
  }
  const int half = marker_size / 2;
  const auto draw_circle = [half, marker_size](int cx, int cy) {
    fl_arc(cx - half, cy - half, marker_size, marker_size, 0.0, 360.0);
  };
  if (!surface.Capture(x, y, circle_box, x + 1 + half, y + 1 + half, draw_circle, &circle)) {
    return Stamps::kMissing;
  }
  for (int d = 0; d < 10; d++) {
    const char text[2] = {static_cast<char>('0' + d), '\0'};
    const auto draw_digit = [&text](int tx, int ty) { fl_draw(text, 1, tx, ty); };
    if (!surface.Capture(x, y, text_box, x + size, y + 2 * size, draw_digit, &digits[d])) {
      return Stamps::kMissing;
    }
    const double advance = fl_width(text, 1);
    if (advance != std::floor(advance)) return Stamps::kRefused;
    digit_advance[d] = static_cast<int>(advance);
  }
  if (!Digits_Do_Not_Kern()) return Stamps::kRefused;
  if (surface.Glyphs_Add_Up() && !Digits_Stand_Apart()) return Stamps::kRefused;
  return Stamps::kReady;
}

// Whether every pair of digits is as wide as its two digits apart: then a
// number's digits stand at the sum of the widths before them.
bool ComposedMarks::Digits_Do_Not_Kern() const {
  for (int a = 0; a < 10; a++) {
    for (int b = 0; b < 10; b++) {
      const char pair[2] = {static_cast<char>('0' + a), static_cast<char>('0' + b)};
      if (fl_width(pair, 2) != digit_advance[a] + digit_advance[b]) return false;
    }
  }
  return true;
}

// Whether the covers of every two digits set side by side share no device
// pixel, so that adding them up and painting one over the other agree.
bool ComposedMarks::Digits_Stand_Apart() const {
  for (int a = 0; a < 10; a++) {
    for (int b = 0; b < 10; b++) {
      const int right_of_a = digits[a].left + digits[a].width;
      const int left_of_b = digit_advance[a] * key.scale + digits[b].left;
      if (left_of_b < right_of_a) return false;
    }
  }
  return true;
}

void ComposedMarks::Add_Circle(int px, int py) { Add_Stamp(circle, px, py); }

void ComposedMarks::Add_Number(int index, int x, int y) {
  // The digits, last first; an int has at most 10.
  int reversed[12];
  int count = 0;
  unsigned value = static_cast<unsigned>(index < 0 ? 0 : index);
  do {
    reversed[count++] = static_cast<int>(value % 10);
    value /= 10;
  } while (value != 0);
  for (int k = count - 1; k >= 0; k--) {
    const int digit = reversed[k];
    Add_Stamp(digits[digit], x, y);
    x += digit_advance[digit];
  }
}

// Paints `stamp` over the mask with its anchor at widget pixel (px, py).
void ComposedMarks::Add_Stamp(const MarkStamp& stamp, int px, int py) {
  const int left = (px - widget_x) * key.scale + stamp.left;
  const int top = (py - widget_y) * key.scale + stamp.top;
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + stamp.width, mask_width);
  const int y1 = std::min(top + stamp.height, mask_height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int y = y0; y < y1; y++) {
    unsigned char* row = mask + static_cast<std::ptrdiff_t>(y) * mask_stride;
    const unsigned char* from = stamp.cover.data() + static_cast<size_t>(y - top) * stamp.width;
    for (int x = x0; x < x1; x++) {
      const unsigned char cover = from[x - left];
      if (cover) row[x] = Over(cover, row[x]);
    }
  }
  if (dirty_top >= dirty_bottom) {
    dirty_left = x0, dirty_top = y0, dirty_right = x1, dirty_bottom = y1;
  } else {
    dirty_left = std::min(dirty_left, x0);
    dirty_top = std::min(dirty_top, y0);
    dirty_right = std::max(dirty_right, x1);
    dirty_bottom = std::max(dirty_bottom, y1);
  }
}

void ComposedMarks::Finish() {
  if (dirty_top >= dirty_bottom) return;
  surface.Paint(dirty_left, dirty_top, dirty_right, dirty_bottom);
  dirty_left = dirty_top = dirty_right = dirty_bottom = 0;
}
