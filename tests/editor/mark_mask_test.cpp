// The composed marks' arithmetic (editor/mark_mask.h) against painting the
// same marks one at a time, each whole, in the order the renderers draw
// them: every circle, then every number, whose digits stand where the
// font's pair widths put them and whose glyphs are added up first where the
// backend does so. Fonts and circles are made up, so that each case shows
// one thing: digits that kern, touch or reach into the circle, antialiased
// or solid circles, scales 1 and 2. Layouts are random, with marks cut by
// the widget's edges and runs of points on one pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mark_mask.h"

namespace {

const int kWidth = 64;  // the widget, in widget pixels: small, so that marks pile up
const int kHeight = 48;
const int kMarker = 8;

// A cover from 0 to 255 for pixel (x, y) of mark `mark`, a quarter of them
// empty; the same every time.
unsigned char Made_Up_Cover(int mark, int x, int y) {
  uint32_t h = static_cast<uint32_t>(mark * 7919 + x * 104729 + y * 1299709);
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return (h & 3) == 0 ? 0 : static_cast<unsigned char>(h >> 8);
}

// How the made-up font and circle look.
struct Shape {
  int scale = 1;
  int advance = 7;           // widget pixels from one digit to the next
  int glyph_width = 6;       // widget pixels a digit covers
  bool descends = false;     // digits reach down into the circle's top rows
  bool solid_circle = true;  // every pixel covered wholly or not at all (Xlib)
  double advance_fraction = 0.0;
  // Pairs (first, second) set `kern` widget pixels closer.
  std::vector<std::pair<int, int>> kerned;
  int kern = 1;
};

MarkStamps Stamps_Of(const Shape& shape) {
  MarkStamps stamps;
  const int s = shape.scale;
  MarkStamp& circle = stamps.circles[0];
  circle.left = circle.top = -(kMarker / 2) * s;
  circle.width = circle.height = (kMarker + 1) * s;
  circle.cover.assign(static_cast<std::size_t>(circle.width) * circle.height, 0);
  const double centre = (circle.width - 1) / 2.0;
  for (int y = 0; y < circle.height; y++) {
    for (int x = 0; x < circle.width; x++) {
      const double dx = x - centre, dy = y - centre;
      const double off_ring = std::abs(std::sqrt(dx * dx + dy * dy) - centre + 0.5 * s);
      if (off_ring > 0.8 * s) continue;
      circle.cover[static_cast<std::size_t>(y) * circle.width + x] =
          shape.solid_circle ? 255 : std::max<unsigned char>(1, Made_Up_Cover(10, x, y));
    }
  }
  for (int d = 0; d < 10; d++) {
    MarkStamp& digit = stamps.digits[d];
    digit.left = 0;
    digit.top = -9 * s;
    digit.width = shape.glyph_width * s;
    digit.height = (shape.descends ? 12 : 9) * s;
    digit.cover.resize(static_cast<std::size_t>(digit.width) * digit.height);
    for (int y = 0; y < digit.height; y++)
      for (int x = 0; x < digit.width; x++)
        digit.cover[static_cast<std::size_t>(y) * digit.width + x] = Made_Up_Cover(d, x, y);
    digit.cover[0] = 255;  // the box is the cover's own
    digit.cover.back() = 255;
    stamps.width[d] = (shape.advance + shape.advance_fraction) * s;
  }
  for (int a = 0; a < 10; a++)
    for (int b = 0; b < 10; b++) stamps.pair_width[a][b] = stamps.width[a] + stamps.width[b];
  for (const auto& pair : shape.kerned)
    stamps.pair_width[pair.first][pair.second] -= shape.kern * s;
  return stamps;
}

// The marks painted one at a time into a mask of the same size.
class One_By_One {
 public:
  One_By_One(const MarkStamps& stamps, int scale, bool glyphs_add_up)
      : stamps(stamps),
        glyphs_add_up(glyphs_add_up),
        width(kWidth * scale),
        height(kHeight * scale),
        mask(static_cast<std::size_t>(width) * height, 0) {}

  // At device pixel (px, py), as all positions here.
  void Circle(int px, int py) {
    std::vector<int> cover(mask.size(), 0);
    Lay(stamps.circles[0], px, py, &cover);
    Paint(cover);
  }

  // Each digit at the sum of the pair widths before it, less the width of
  // the digit before; all of the text's glyphs added up first where the
  // backend adds them up, each painted over the one before otherwise.
  void Number(int index, int x, int y) {
    const std::string text = std::to_string(index);
    std::vector<int> cover(mask.size(), 0);
    double at = x;
    for (std::size_t k = 0; k < text.size(); k++) {
      const int digit = text[k] - '0';
      Lay(stamps.digits[digit], static_cast<int>(at), y, &cover);
      if (!glyphs_add_up) {
        Paint(cover);
        std::fill(cover.begin(), cover.end(), 0);
      }
      if (k + 1 < text.size())
        at += stamps.pair_width[digit][text[k + 1] - '0'] - stamps.width[text[k + 1] - '0'];
    }
    Paint(cover);
  }

  const std::vector<unsigned char>& Mask() const { return mask; }

 private:
  // Adds the stamp anchored at device pixel (px, py) into `cover`, cut by the widget.
  void Lay(const MarkStamp& stamp, int px, int py, std::vector<int>* cover) const {
    for (int y = 0; y < stamp.height; y++) {
      for (int x = 0; x < stamp.width; x++) {
        const int mx = px + stamp.left + x;
        const int my = py + stamp.top + y;
        if (mx < 0 || my < 0 || mx >= width || my >= height) continue;
        int& sum = (*cover)[static_cast<std::size_t>(my) * width + mx];
        sum = std::min(255, sum + stamp.cover[static_cast<std::size_t>(y) * stamp.width + x]);
      }
    }
  }
  void Paint(const std::vector<int>& cover) {
    for (std::size_t i = 0; i < mask.size(); i++)
      if (cover[i]) mask[i] = Paint_Over(static_cast<unsigned>(cover[i]), mask[i]);
  }

  const MarkStamps& stamps;
  bool glyphs_add_up;
  int width, height;
  std::vector<unsigned char> mask;
};

// Where the control points stand: random, beyond the widget's edges too,
// with runs of consecutive points on one pixel.
struct Layout {
  std::vector<std::pair<int, int>> points;
  int first_index = 0;
  bool numbers = true;
};

std::vector<Layout> Layouts() {
  std::mt19937 random(27);
  std::vector<Layout> layouts;
  const int first_indices[] = {0, 95, 12330};
  for (int trial = 0; trial < 24; trial++) {
    Layout layout;
    layout.first_index = first_indices[trial % 3];
    layout.numbers = trial % 4 != 3;
    const int count = 1 + static_cast<int>(random() % 400);
    std::uniform_int_distribution<int> x(-12, kWidth + 12), y(-12, kHeight + 12);
    std::uniform_int_distribution<int> same(0, 9);
    const int runs = trial % 2 ? 8 : 0;  // out of 10: odd layouts are mostly runs
    for (int i = 0; i < count; i++) {
      if (i > 0 && same(random) < runs) {
        layout.points.push_back(layout.points.back());
      } else {
        layout.points.push_back({x(random), y(random)});
      }
    }
    layouts.push_back(layout);
  }
  // Along the widget's edges, inside and just outside.
  Layout edges;
  for (int x = -5; x <= kWidth + 5; x += 3) {
    for (int y : {-1, 0, 3, kHeight - 1, kHeight, kHeight + 4}) edges.points.push_back({x, y});
  }
  for (int y = -5; y <= kHeight + 5; y += 3) {
    for (int x : {-1, 0, kWidth - 1, kWidth}) edges.points.push_back({x, y});
  }
  layouts.push_back(edges);
  return layouts;
}

struct Case {
  const char* name;
  Shape shape;
  bool glyphs_add_up;  // as Xft does
  bool composes;
};

Shape Scaled(Shape shape, int scale) {
  shape.scale = scale;
  return shape;
}

Shape Digits(int advance, int glyph_width, bool descends, bool solid_circle) {
  Shape shape;
  shape.advance = advance;
  shape.glyph_width = glyph_width;
  shape.descends = descends;
  shape.solid_circle = solid_circle;
  return shape;
}

Shape Kerning(const std::vector<std::pair<int, int>>& pairs) {
  Shape shape;
  shape.kerned = pairs;
  return shape;
}

const bool kXlib = true;  // glyphs added up
const bool kCairo = false;

const Case kCases[] = {
    {"xlib, digits apart", Digits(7, 6, false, true), kXlib, true},
    {"xlib, digits reaching into solid circles", Digits(7, 6, true, true), kXlib, true},
    {"exact, digits reaching into antialiased circles", Digits(7, 6, true, false), kCairo, true},
    {"exact, antialiased circles clear of the digits", Digits(7, 6, false, false), kCairo, true},
    {"cairo, antialiased", Digits(7, 6, true, false), kCairo, true},
    {"cairo, antialiased, scale 2", Scaled(Digits(7, 6, true, false), 2), kCairo, true},
    {"xlib arithmetic at scale 2", Scaled(Digits(7, 6, false, true), 2), kXlib, true},
    // Advances cut by 30%: each digit's cover runs into the next one's.
    {"cairo, digits touching", Digits(5, 6, false, false), kCairo, true},
    {"exact, digits touching, glyph by glyph", Digits(5, 6, true, true), kCairo, true},
    {"xlib, digits touching", Digits(5, 6, false, true), kXlib, false},
    {"xlib, digits touching, scale 2", Scaled(Digits(5, 6, false, true), 2), kXlib, false},
    {"kerning 05 and 00", Kerning({{0, 5}, {0, 0}}), kXlib, false},
    {"kerning 05 and 00, cairo", Kerning({{0, 5}, {0, 0}}), kCairo, false},
    {"kerning 90", Kerning({{9, 0}}), kCairo, false},
    {"kerning 17, 71 and 23", Kerning({{1, 7}, {7, 1}, {2, 3}}), kCairo, false},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class MarkMaskTest : public ::testing::TestWithParam<Case> {};

// Composed, the mask is the one painted one by one, to the bit; or Use()
// refuses, where the case says it must. The layers go one after the other
// into one mask, as the renderers compose circles and numbers of one colour.
TEST_P(MarkMaskTest, ComposesAsPaintedOneByOneOrRefuses) {
  const Case& c = GetParam();
  const MarkStamps stamps = Stamps_Of(c.shape);
  MarkMask composed;
  ASSERT_EQ(composed.Use(stamps, c.glyphs_add_up), c.composes);
  if (!c.composes) return;
  int layout_number = 0;
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE("layout " + std::to_string(layout_number++));
    const int s = c.shape.scale;
    One_By_One reference(stamps, s, c.glyphs_add_up);
    composed.Start(kWidth * s, kHeight * s);
    for (const auto& p : layout.points) {
      composed.Add_Circle(0, p.first * s, p.second * s);
      reference.Circle(p.first * s, p.second * s);
    }
    int index = layout.first_index;
    for (const auto& p : layout.points) {
      if (!layout.numbers) break;
      const int x = (p.first - kMarker / 2) * s, y = (p.second - kMarker / 2) * s;
      composed.Add_Number(index, x, y);
      reference.Number(index, x, y);
      index++;
    }
    composed.Finish();
    ASSERT_EQ(composed.Width(), kWidth * c.shape.scale);
    ASSERT_EQ(composed.Height(), kHeight * c.shape.scale);
    const MarkMask::Box box = composed.Covered();
    int differing = 0, worst = 0, outside_box = 0;
    for (int y = 0; y < composed.Height(); y++) {
      for (int x = 0; x < composed.Width(); x++) {
        const std::size_t i = static_cast<std::size_t>(y) * composed.Width() + x;
        const int found = composed.Pixels()[i];
        const int difference = std::abs(found - reference.Mask()[i]);
        differing += difference != 0;
        worst = std::max(worst, difference);
        const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
        outside_box += found != 0 && !inside;
      }
    }
    EXPECT_EQ(differing, 0) << "up to " << worst << " apart";
    EXPECT_EQ(outside_box, 0) << "covered pixels outside " << box.left << "," << box.top << " - "
                              << box.right << "," << box.bottom;
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, MarkMaskTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A digit whose advance is not a whole pixel would have to be moved by part
// of a pixel: composing refuses it.
TEST(MarkMaskRefusal, AdvanceOfPartOfAPixel) {
  Shape shape;
  shape.advance_fraction = 0.5;
  MarkMask mask;
  EXPECT_FALSE(mask.Use(Stamps_Of(shape), kCairo));
}

// Refused digits leave the circles to compose, with the new stamps and not
// those of an earlier Use().
TEST(MarkMaskRefusal, TheCirclesTakeTheNewStampsAll) {
  MarkMask mask;
  ASSERT_TRUE(mask.Use(Stamps_Of(Shape()), kCairo));
  mask.Start(kWidth, kHeight);
  mask.Add_Circle(0, 20, 20);
  mask.Finish();
  Shape other;
  other.advance_fraction = 0.5;
  other.solid_circle = false;
  MarkStamps refused = Stamps_Of(other);
  ASSERT_FALSE(mask.Use(refused, kCairo));
  mask.Start(kWidth, kHeight);
  mask.Add_Circle(0, 20, 20);
  mask.Finish();
  const MarkStamp& circle = refused.circles[0];
  for (int y = 0; y < circle.height; y++)
    for (int x = 0; x < circle.width; x++)
      ASSERT_EQ(mask.Pixels()[(20 + circle.top + y) * kWidth + 20 + circle.left + x],
                circle.cover[static_cast<size_t>(y) * circle.width + x]);
}

// Where the numbers are refused, digits placed one at a time (as a renderer
// places them at advances of part of a pixel) still go over what came
// before as painted: after the circles' pending run, and cut by the edges.
TEST(MarkMaskRefusal, DigitsAloneGoOverTheMaskAsPainted) {
  Shape shape;
  shape.advance_fraction = 0.5;
  shape.solid_circle = false;
  const MarkStamps stamps = Stamps_Of(shape);
  MarkMask composed;
  ASSERT_FALSE(composed.Use(stamps, kCairo));
  One_By_One reference(stamps, 1, kCairo);
  composed.Start(kWidth, kHeight);
  for (int k = 0; k < 3; k++) {
    composed.Add_Circle(0, 20, 20);
    reference.Circle(20, 20);
  }
  const struct {
    int digit, x, y, times;
  } digits[] = {{8, 16, 18, 2}, {3, 19, 21, 1}, {0, -3, 5, 1}, {7, kWidth - 2, kHeight, 3}};
  for (const auto& d : digits) {
    composed.Add_Digit(d.digit, d.x, d.y, d.times);
    for (int k = 0; k < d.times; k++) reference.Number(d.digit, d.x, d.y);
  }
  composed.Finish();
  int differing = 0;
  for (std::size_t i = 0; i < reference.Mask().size(); i++)
    differing += composed.Pixels()[i] != reference.Mask()[i];
  EXPECT_EQ(differing, 0);
}

// The blend matches painting through one 8-bit alpha with rounding: the
// exact value of a + b (255 - a) / 255, rounded to nearest.
TEST(PaintOver, RoundsAsOneEightBitPaint) {
  for (unsigned a = 0; a < 256; a++) {
    for (unsigned b = 0; b < 256; b++) {
      const double exact = a + b * (255.0 - a) / 255.0;
      ASSERT_LE(std::abs(Paint_Over(a, b) - exact), 0.5 + 1e-9) << a << " over " << b;
    }
  }
}

}  // namespace
