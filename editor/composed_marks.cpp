#include "composed_marks.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Alpha of `a` painted over alpha `b`, rounded as an 8-bit paint rounds
// (Cairo's and the X server's: both divide by 255 with rounding).
unsigned char Over(unsigned a, unsigned b) {
  unsigned t = b * (255u - a) + 128u;
  return static_cast<unsigned char>(a + ((t + (t >> 8)) >> 8));
}

}  // namespace

// `cover` painted `times` over `alpha`; once a paint changes nothing, no
// later one does.
inline unsigned char ComposedMarks::Over_Times(const OverTable& over, unsigned char cover,
                                               unsigned char alpha, int times) {
  for (int k = 0; k < times; k++) {
    const unsigned char next = over.of[cover][alpha];
    if (next == alpha) break;
    alpha = next;
  }
  return alpha;
}

// Over() of every pair, looked up rather than computed for each pixel.
const ComposedMarks::OverTable& ComposedMarks::Over_Table() {
  static const OverTable table = [] {
    OverTable made;
    for (unsigned a = 0; a < 256; a++)
      for (unsigned b = 0; b < 256; b++) made.of[a][b] = Over(a, b);
    return made;
  }();
  return table;
}

bool ComposedMarks::Key::operator!=(const Key& other) const {
  return scale != other.scale || marker_size != other.marker_size ||
         line_width != other.line_width || font != other.font || font_size != other.font_size;
}

ComposedMarks::ComposedMarks()
    : stamps(Stamps::kMissing),
      composed(false),
      circle_solid(false),
      compose_runs(false),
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
      dirty_bottom(0),
      generation(0),
      circle_runs(false) {}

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
    generation++;
  }
  if (stamps != Stamps::kReady) return false;
  mask = surface.Mask(x, y, w * key.scale, h * key.scale, &mask_stride);
  if (!mask) return false;
  mask_width = w * key.scale;
  mask_height = h * key.scale;
  widget_x = x;
  widget_y = y;
  dirty_left = dirty_top = dirty_right = dirty_bottom = 0;
  circle_run.repeats = 0;
  run.repeats = 0;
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
  // Each prototype sets its own style and font: a surface may draw it
  // through a graphics context of its own (an offscreen image).
  const int half = marker_size / 2;
  const int line_width = key.line_width;
  const auto draw_circle = [half, marker_size, line_width](int cx, int cy) {
    fl_line_style(FL_SOLID, line_width);
    fl_arc(cx - half, cy - half, marker_size, marker_size, 0.0, 360.0);
  };
  const Fl_Font font = fl_font();
  if (!surface.Capture(x, y, circle_box, x + 1 + half, y + 1 + half, draw_circle, &circle)) {
    return Stamps::kMissing;
  }
  for (int d = 0; d < 10; d++) {
    const char text[2] = {static_cast<char>('0' + d), '\0'};
    const auto draw_digit = [&text, font, size](int tx, int ty) {
      fl_font(font, size);
      fl_draw(text, 1, tx, ty);
    };
    if (!surface.Capture(x, y, text_box, x + size, y + 2 * size, draw_digit, &digits[d])) {
      return Stamps::kMissing;
    }
    const double advance = fl_width(text, 1);
    if (advance != std::floor(advance)) return Stamps::kRefused;
    digit_advance[d] = static_cast<int>(advance);
  }
  circle_solid = std::all_of(circle.cover.begin(), circle.cover.end(),
                             [](unsigned char c) { return c == 0 || c == 255; });
  if (!Digits_Do_Not_Kern()) return Stamps::kRefused;
  const bool digits_apart = Digits_Stand_Apart();
  if (surface.Glyphs_Add_Up() && !digits_apart) return Stamps::kRefused;
  // Through Cairo each paint rounds anyway, and a digit and a circle painted
  // in the other order over the few pixels where they touch differ by that
  // rounding at most (measured: at 4096 points 2 pixels by 1, at 32768 none).
  circle_runs = circle_solid || !surface.Exact() || Digits_Above_Circle(marker_size);
  compose_runs = digits_apart && circle_runs;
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

// Whether every digit written where a point's number goes ends above the
// top row of the point's circle.
bool ComposedMarks::Digits_Above_Circle(int marker_size) const {
  const int number_top = -(marker_size / 2) * key.scale;  // the baseline, from the point
  for (const MarkStamp& digit : digits) {
    if (number_top + digit.top + digit.height > circle.top) return false;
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

// At tens of thousands of points most neighbours share their pixel. The
// circles of consecutive points at one pixel are composed as a run, painted
// k times in a row once the run ends: between two of them only their numbers
// are painted, and a circle that covers wholly (Xlib) gives the same mask in
// any order; through Cairo, where each paint rounds anyway, only the pixels
// where digits touch the circle's top row may differ by that rounding.
void ComposedMarks::Add_Circle(int px, int py) {
  if (circle_run.repeats > 0 && px == circle_run.x && py == circle_run.y && circle_runs) {
    circle_run.repeats++;
    return;
  }
  Flush_Circles();
  circle_run.x = px;
  circle_run.y = py;
  circle_run.repeats = 1;
}

// Paints the circle of the run begun, once for each of its points.
void ComposedMarks::Flush_Circles() {
  if (circle_run.repeats > 0) Add_Stamp(circle, circle_run.x, circle_run.y, circle_run.repeats);
  circle_run.repeats = 0;
}

// Where the numbers' digits stand apart, the numbers of consecutive points at
// the same pixel that share all but their last digit are composed as a run:
// between two of them only their last digits (beside the leading ones) and
// circles are painted, and the circles either lie clear of the digits or
// cover wholly (Xlib), so that their order does not matter. Painting the
// leading digits k times in a row each, once the run ends, then gives the
// same mask as painting them number by number. At tens of thousands of
// points a run is some ten numbers long.
void ComposedMarks::Add_Number(int index, int x, int y) {
  const unsigned value = static_cast<unsigned>(index < 0 ? 0 : index);
  const unsigned leading = value / 10;
  const bool runs = compose_runs && value >= 10;
  if (!runs || run.repeats == 0 || leading != run.leading || x != run.x || y != run.y) {
    Flush_Run();
    if (!runs) {
      Add_Digits(value, 1, x, y);
      return;
    }
    run.leading = leading;
    run.x = x;
    run.y = y;
  }
  run.repeats++;
  Add_Digits(value % 10, 1, x + Width_Of(leading), y);
}

// Paints the leading digits of the run of numbers begun, once for each number.
void ComposedMarks::Flush_Run() {
  if (run.repeats > 0) Add_Digits(run.leading, run.repeats, run.x, run.y);
  run.repeats = 0;
}

// The digits of `value`, each painted `times` over itself, the first with its
// left end at x and their baseline at y.
void ComposedMarks::Add_Digits(unsigned value, int times, int x, int y) {
  // The digits, last first; an unsigned int has at most 10.
  int reversed[12];
  int count = 0;
  do {
    reversed[count++] = static_cast<int>(value % 10);
    value /= 10;
  } while (value != 0);
  for (int k = count - 1; k >= 0; k--) {
    const int digit = reversed[k];
    Add_Stamp(digits[digit], x, y, times);
    x += digit_advance[digit];
  }
}

// Widget pixels from the start of the number `value` to its end.
int ComposedMarks::Width_Of(unsigned value) const {
  int width = 0;
  do {
    width += digit_advance[value % 10];
    value /= 10;
  } while (value != 0);
  return width;
}

// Paints `stamp` over the mask with its anchor at widget pixel (px, py).
void ComposedMarks::Add_Stamp(const MarkStamp& stamp, int px, int py, int times) {
  const int left = (px - widget_x) * key.scale + stamp.left;
  const int top = (py - widget_y) * key.scale + stamp.top;
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + stamp.width, mask_width);
  const int y1 = std::min(top + stamp.height, mask_height);
  if (x0 >= x1 || y0 >= y1) return;
  const OverTable& over = Over_Table();
  if (x0 == left && y0 == top && x1 == left + stamp.width && y1 == top + stamp.height) {
    // Whole: only the covered pixels, through their offsets in the mask.
    const Spots& spots = Spots_Of(stamp);
    unsigned char* origin = mask + static_cast<std::ptrdiff_t>(top) * mask_stride + left;
    for (size_t i = 0; i < spots.offset.size(); i++) {
      unsigned char& pixel = origin[spots.offset[i]];
      pixel = Over_Times(over, spots.cover[i], pixel, times);
    }
  } else {
    for (int y = y0; y < y1; y++) {
      unsigned char* row = mask + static_cast<std::ptrdiff_t>(y) * mask_stride;
      const unsigned char* from = stamp.cover.data() + static_cast<size_t>(y - top) * stamp.width;
      for (int x = x0; x < x1; x++) row[x] = Over_Times(over, from[x - left], row[x], times);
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

// The covered pixels of `stamp`, as offsets in a mask of this frame's stride;
// made again when the stride or the stamps change.
const ComposedMarks::Spots& ComposedMarks::Spots_Of(const MarkStamp& stamp) {
  const size_t index = &stamp == &circle ? 10 : static_cast<size_t>(&stamp - digits);
  Spots& spots = spots_of[index];
  if (spots.stride == mask_stride && spots.generation == generation) return spots;
  spots.stride = mask_stride;
  spots.generation = generation;
  spots.offset.clear();
  spots.cover.clear();
  for (int y = 0; y < stamp.height; y++) {
    for (int x = 0; x < stamp.width; x++) {
      const unsigned char cover = stamp.cover[static_cast<size_t>(y) * stamp.width + x];
      if (!cover) continue;
      spots.offset.push_back(static_cast<std::ptrdiff_t>(y) * mask_stride + x);
      spots.cover.push_back(cover);
    }
  }
  return spots;
}

void ComposedMarks::Finish() {
  Flush_Circles();
  Flush_Run();
  if (dirty_top >= dirty_bottom) return;
  surface.Paint(dirty_left, dirty_top, dirty_right, dirty_bottom);
  dirty_left = dirty_top = dirty_right = dirty_bottom = 0;
}
