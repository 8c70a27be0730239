#include "mark_mask.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const int kCircles = 10;  // the first circle's index among the stamps; the digits are 0 to 9

const int kTabled = 16;  // the most paints in a row that one table holds

// Paint_Over() of every pair, looked up rather than computed for each pixel:
// `of[a][b]` is `a` painted `times` (1 to kTabled) in a row over `b`. Each
// table is made when first needed.
struct OverTable {
  unsigned char of[256][256];
};

const OverTable& Over_Table(int times) {
  static std::unique_ptr<OverTable> tables[kTabled + 1];
  std::unique_ptr<OverTable>& table = tables[times];
  if (!table) {
    const OverTable* fewer = times > 1 ? &Over_Table(times - 1) : nullptr;
    table.reset(new OverTable);
    for (unsigned a = 0; a < 256; a++)
      for (unsigned b = 0; b < 256; b++)
        table->of[a][b] = Paint_Over(a, fewer ? fewer->of[a][b] : b);
  }
  return *table;
}

}  // namespace

unsigned char Paint_Over(unsigned a, unsigned b) {
  const unsigned t = b * (255u - a) + 128u;
  return static_cast<unsigned char>(a + ((t + (t >> 8)) >> 8));
}

bool MarkMask::Use(const MarkStamps& given, bool glyphs_add_up) {
  stamps = given;
  spots_width = -1;  // the circles compose with these stamps even where the digits are refused
  number_runs = false;
  for (int d = 0; d < 10; d++) {
    if (stamps.width[d] != std::floor(stamps.width[d])) return false;
    advance[d] = static_cast<int>(stamps.width[d]);
  }
  if (Digits_Kern()) return false;
  const bool digits_apart = Digits_Stand_Apart();
  if (glyphs_add_up && !digits_apart) return false;
  // A run adds its leading digits after its last ones, which changes
  // nothing where they share no pixel.
  number_runs = digits_apart;
  return true;
}

// Whether some pair of digits is set closer or wider than their advances
// add up to: then a number's digits do not stand at the sum of the advances
// before them.
bool MarkMask::Digits_Kern() const {
  for (int a = 0; a < 10; a++) {
    for (int b = 0; b < 10; b++) {
      if (stamps.pair_width[a][b] != stamps.width[a] + stamps.width[b]) return true;
    }
  }
  return false;
}

// Whether the covers of every two digits set side by side share no device
// pixel, so that adding them up and painting one over the other agree.
bool MarkMask::Digits_Stand_Apart() const {
  for (int a = 0; a < 10; a++) {
    const MarkStamp& first = stamps.digits[a];
    for (const MarkStamp& second : stamps.digits) {
      if (advance[a] + second.left < first.left + first.width) return false;
    }
  }
  return true;
}

void MarkMask::Start(int width, int height) {
  mask_width = std::max(width, 0);
  mask_height = std::max(height, 0);
  mask.assign(static_cast<std::size_t>(mask_width) * mask_height, 0);
  covered = Box();
  circle_run.repeats = 0;
  number_run.repeats = 0;
  if (spots_width != mask_width) Make_Spots();
}

// The covered pixels of each stamp, as offsets in a mask of this width.
void MarkMask::Make_Spots() {
  spots.resize(kCircles + stamps.circles.size());
  for (size_t which = 0; which < spots.size(); which++) {
    const MarkStamp& stamp = Stamp(static_cast<int>(which));
    Spots& made = spots[which];
    made.offset.clear();
    made.cover.clear();
    made.full.clear();
    for (int y = 0; y < stamp.height; y++) {
      for (int x = 0; x < stamp.width; x++) {
        const unsigned char cover = stamp.cover[static_cast<std::size_t>(y) * stamp.width + x];
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(y) * mask_width + x;
        if (cover == 255) {
          made.full.push_back(offset);
        } else if (cover != 0) {
          made.offset.push_back(offset);
          made.cover.push_back(cover);
        }
      }
    }
  }
  spots_width = mask_width;
}

// The circles of consecutive points at one pixel are added as a run, k times
// in a row once it ends (docs/drawing.md, Runs).
void MarkMask::Add_Circle(int phase, int px, int py) {
  const unsigned which = static_cast<unsigned>(kCircles + phase);
  if (circle_run.repeats > 0 && px == circle_run.x && py == circle_run.y &&
      which == circle_run.leading) {
    circle_run.repeats++;
    return;
  }
  Flush_Numbers();
  Flush_Circles();
  circle_run.leading = which;
  circle_run.x = px;
  circle_run.y = py;
  circle_run.repeats = 1;
}

void MarkMask::Flush_Circles() {
  if (circle_run.repeats > 0)
    Add_Stamp(static_cast<int>(circle_run.leading), circle_run.x, circle_run.y, circle_run.repeats);
  circle_run.repeats = 0;
}

// The numbers of consecutive points at one pixel that share all but their
// last digit are added as a run, where Use() allows it: each last digit at
// once, the leading digits k times in a row once the run ends.
void MarkMask::Add_Number(int index, int x, int y) {
  const unsigned value = static_cast<unsigned>(std::max(index, 0));
  const unsigned leading = value / 10;
  const bool runs = number_runs && value >= 10;
  const Run& run = number_run;
  if (!runs || run.repeats == 0 || leading != run.leading || x != run.x || y != run.y) {
    Flush_Circles();
    Flush_Numbers();
    if (!runs) {
      Add_Digits(value, 1, x, y);
      return;
    }
    number_run.leading = leading;
    number_run.x = x;
    number_run.y = y;
  }
  number_run.repeats++;
  Add_Digits(value % 10, 1, x + Width_Of(leading), y);
}

void MarkMask::Add_Digit(int d, int x, int y, int times) {
  Flush_Circles();
  Flush_Numbers();
  Add_Stamp(d, x, y, times);
}

void MarkMask::Flush_Numbers() {
  if (number_run.repeats > 0)
    Add_Digits(number_run.leading, number_run.repeats, number_run.x, number_run.y);
  number_run.repeats = 0;
}

void MarkMask::Finish() {
  Flush_Circles();
  Flush_Numbers();
}

// The digits of `value`, each added `times` over itself, the first with its
// left end at x and all on the baseline y. Returns the x after its end.
int MarkMask::Add_Digits(unsigned value, int times, int x, int y) {
  if (value >= 10) x = Add_Digits(value / 10, times, x, y);
  const int last = static_cast<int>(value % 10);
  Add_Stamp(last, x, y, times);
  return x + advance[last];
}

// Device pixels from the start of the number `value` to its end.
int MarkMask::Width_Of(unsigned value) const {
  int width = 0;
  do {
    width += advance[value % 10];
    value /= 10;
  } while (value != 0);
  return width;
}

const MarkStamp& MarkMask::Stamp(int which) const {
  return which < kCircles ? stamps.digits[which] : stamps.circles[which - kCircles];
}

// Adds stamp `which` `times` over the mask, anchored at device pixel (px, py).
void MarkMask::Add_Stamp(int which, int px, int py, int times) {
  const MarkStamp& stamp = Stamp(which);
  const int left = px + stamp.left;
  const int top = py + stamp.top;
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + stamp.width, mask_width);
  const int y1 = std::min(top + stamp.height, mask_height);
  if (x0 >= x1 || y0 >= y1) return;
  const bool whole =
      x0 == left && y0 == top && x1 == left + stamp.width && y1 == top + stamp.height;
  for (int painted = 0; painted < times; painted += kTabled) {
    const OverTable& over = Over_Table(std::min(times - painted, kTabled));
    if (whole) {
      // Only the covered pixels, through their offsets in the mask; held
      // apart from the vectors, which a store through a char could alias.
      // A wholly covered pixel is 255 after any paint.
      const std::ptrdiff_t* offset = spots[which].offset.data();
      const unsigned char* cover = spots[which].cover.data();
      const std::size_t count = spots[which].offset.size();
      unsigned char* origin = mask.data() + static_cast<std::ptrdiff_t>(top) * mask_width + left;
      const std::ptrdiff_t* full = spots[which].full.data();
      const std::size_t full_count = spots[which].full.size();
      for (std::size_t i = 0; i < full_count; i++) origin[full[i]] = 255;
        // The frame's hottest loop at large scales: unrolled, a tenth fewer
        // instructions a frame at scale 3.
#pragma GCC unroll 4
      for (std::size_t i = 0; i < count; i++) {
        unsigned char& pixel = origin[offset[i]];
        pixel = over.of[cover[i]][pixel];
      }
      continue;
    }
    for (int y = y0; y < y1; y++) {
      unsigned char* row = mask.data() + static_cast<std::ptrdiff_t>(y) * mask_width;
      const unsigned char* from =
          stamp.cover.data() + static_cast<std::size_t>(y - top) * stamp.width;
      for (int x = x0; x < x1; x++) row[x] = over.of[from[x - left]][row[x]];
    }
  }
  if (covered.left == covered.right) {
    covered = Box{x0, y0, x1, y1};
  } else {
    covered.left = std::min(covered.left, x0);
    covered.top = std::min(covered.top, y0);
    covered.right = std::max(covered.right, x1);
    covered.bottom = std::max(covered.bottom, y1);
  }
}
