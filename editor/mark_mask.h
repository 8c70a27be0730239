// The arithmetic of composed marks, apart from any toolkit: circles and
// numbers added up, from stamps, into one 8-bit coverage mask in device
// pixels, which the caller then paints in one go. Each mark is added over
// the covers before it, as painting them one after the other in one colour
// would add them, and consecutive marks at one pixel as runs
// (docs/drawing.md). Use() refuses stamps with which composing would give
// another mask than painting one by one.
#ifndef EDITOR_MARK_MASK_H
#define EDITOR_MARK_MASK_H

#include <array>
#include <cstddef>
#include <vector>

// Alpha `a` painted over alpha `b`, rounded as an 8-bit paint rounds (the X
// server's and Cairo's: both divide by 255 with rounding).
unsigned char Paint_Over(unsigned a, unsigned b);

// How much of each device pixel a mark covers (0 to 255), in a box placed
// relative to its anchor's device pixel.
struct MarkStamp {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> cover;  // row after row
};

// The prototypes as the toolkit drew and measured them once, in device pixels.
struct MarkStamps {
  // The circle as it lands at each phase of its centre on the device grid
  // (more than one where a unit is part of a pixel), anchored at the
  // centre's device pixel.
  std::vector<MarkStamp> circles = std::vector<MarkStamp>(1);
  std::array<MarkStamp, 10> digits;  // each anchored where its text is placed
  std::array<double, 10> width{};    // each digit's advance
  // The width of each text of two digits (first, second): the sum of their
  // advances unless the font kerns the pair.
  std::array<std::array<double, 10>, 10> pair_width{};
};

class MarkMask {
 public:
  // Takes `stamps` for the frames to come. False when numbers drawn one by
  // one would not be these stamps painted one over the other (the circles
  // still compose): an advance is not a whole pixel, a pair of digits
  // kerns, or digits touch where the glyphs of one text are added up first.
  bool Use(const MarkStamps& stamps, bool glyphs_add_up);
  // Starts a frame: a cleared mask of `width` x `height` device pixels.
  void Start(int width, int height);
  // Circle `phase` (of stamps.circles) around the device pixel (x, y).
  void Add_Circle(int phase, int x, int y);
  // The number `index` (0 or more) placed at the device pixel (x, y).
  void Add_Number(int index, int x, int y);
  // Digit `d` (0 to 9) alone, `times` over itself, placed at the device
  // pixel (x, y): also where Use() refused the numbers.
  void Add_Digit(int d, int x, int y, int times);
  // Adds what runs are pending: the mask then holds every mark added.
  void Finish();

  // The mask, row after row, Width() bytes apart, in device pixels.
  const unsigned char* Pixels() const { return mask.data(); }
  int Width() const { return mask_width; }
  int Height() const { return mask_height; }
  // The box [left, right) x [top, bottom) outside which the mask is clear.
  struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  Box Covered() const { return covered; }

 private:
  // The covered pixels of a stamp, as offsets from its top-left corner in
  // the mask: those covered in part, with their covers, and those covered
  // wholly.
  struct Spots {
    std::vector<std::ptrdiff_t> offset;
    std::vector<unsigned char> cover;
    std::vector<std::ptrdiff_t> full;
  };
  // Marks of consecutive points at one pixel not yet added: `repeats` marks
  // at (x, y); for numbers, each starting with the digits of `leading`,
  // for circles, the stamp of that index.
  struct Run {
    unsigned leading = 0;
    int x = 0;
    int y = 0;
    int repeats = 0;
  };

  bool Digits_Kern() const;
  bool Digits_Stand_Apart() const;
  void Make_Spots();
  const MarkStamp& Stamp(int which) const;
  void Add_Stamp(int which, int px, int py, int times);
  int Add_Digits(unsigned value, int times, int x, int y);
  int Width_Of(unsigned value) const;
  void Flush_Circles();
  void Flush_Numbers();

  MarkStamps stamps;
  bool number_runs = false;  // numbers' leading digits may be added as runs
  int advance[10] = {};      // each digit's advance, in device pixels
  std::vector<unsigned char> mask;
  int mask_width = 0;
  int mask_height = 0;
  Box covered;
  std::vector<Spots> spots;  // of the ten digits, then the circles, for this mask's width
  int spots_width = -1;
  Run circle_run;
  Run number_run;
};

#endif
