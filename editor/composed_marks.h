// The circles and numbers of a Scene composed (docs/drawing.md): the circle
// and the ten digits drawn once by the toolkit, black on white into images
// at the screen's resolution, kept as stamps of how much of each device
// pixel they cover; a frame adds them at each point into one mask
// (MarkMask) and paints each layer's colour through it as one image.
#ifndef EDITOR_COMPOSED_MARKS_H
#define EDITOR_COMPOSED_MARKS_H

#include <vector>

#include <FL/Fl_Image.H>

#include "mark_mask.h"
#include "scene.h"

// The screen scales at which marks are composed.
enum class Scales { kNone, kOne, kWhole, kAny };

// What a backend's renderer knows of its toolkit's drawing.
struct Composing {
  Scales circles = Scales::kOne;
  Scales numbers = Scales::kOne;  // and else drawn one by one, after the circles
  // Circles whose centre lies this many units from the window's top or left
  // edge are drawn one by one, after the others.
  int edge_margin = 0;
  bool glyphs_add_up = false;  // the glyphs of one text are added up before it is painted
  // Full alpha in an image is not the image's colour: the wholly covered
  // pixels go as a bitmap instead.
  bool full_cover_as_bitmap = false;
  // Off whole scales an image of W units is drawn over the device pixels of
  // W + 1 units from its start: it is made that wide, clear beyond the mask.
  bool image_a_unit_wider = false;
};

class ComposedMarks {
 public:
  explicit ComposedMarks(Composing composing) : how(composing) {}
  // Draws the circles composed, then the numbers (composed where they can
  // be), inside draw(). False, and nothing drawn, where the circles cannot
  // be composed here and now.
  bool Draw(const Scene& scene);

 private:
  // What the stamps were made for.
  struct Key {
    float scale = 0;
    int marker_size = 0;
    int line_width = 0;
    int font = 0;
    int font_size = 0;
    bool operator!=(const Key& other) const;
  };
  // Refused: the circles compose, the numbers not (the font kerns, say).
  enum class Stamps { kMissing, kReady, kRefused };

  // Device pixels by which a text's glyphs land off its anchor.
  struct Shift {
    int x = 0, y = 0;
  };

  Stamps Prepare_Stamps();
  bool Capture_Digit(int d, int px, int py, MarkStamp* out) const;
  Stamps Find_Number_Shifts(const MarkStamps& made);
  int Device(int unit) const;
  double Device_Width(double units) const;
  int Phase(int x, int y) const;
  void Compose(const Scene& scene, bool numbers);
  void Add_Numbers(const Scene& scene);
  void Add_Digits(unsigned value, WindowPoint at);
  void Flush_Digit_Run();
  int Add_Text(unsigned value, WindowPoint at, int times);
  void Draw_Edge_Numbers(const Scene& scene);
  bool Advances_In_Whole_Units();
  void Paint(Colour colour);
  bool Paint_Full_Cover(int width, int height, int left, int top, int right, int bottom);
  int Unit_At_Or_Before(int pixel) const;
  int Unit_At_Or_After(int pixel) const;
  int Image_Size(int start, int* end) const;
  void Draw_At(Fl_Image* image, int left, int top, int right, int bottom) const;

  Composing how;
  MarkMask mask;
  Key key;  // what `mask` holds the stamps for
  Stamps stamps = Stamps::kMissing;
  int period = 1;    // units after which the device grid repeats
  int origin_x = 0;  // the widget's device pixel in its window
  int origin_y = 0;
  std::vector<unsigned char> painted;     // the covered box in the layer's colour, RGBA
  std::vector<unsigned char> full_cover;  // its wholly covered pixels, a bit each
  std::vector<WindowPoint> edge_circles;  // those within the edge margin
  std::vector<Shift> number_shift;        // at each phase of a text's unit
  std::vector<int> edge_numbers;          // those drawn one by one
  bool digit_by_digit = false;            // numbers go into the mask a digit at a time
  int unit_advance[10] = {};              // each digit's, in units, where they do
  int digit_left[10] = {};                // each digit's cover, from its anchor
  int digit_right[10] = {};
  // Numbers at `at` starting with the digits of `leading`, whose last digits
  // are added and leading digits not yet; those end at device pixel `right`
  // and the last digit's unit is `last_x`.
  struct Digit_Run {
    unsigned leading = 0;
    WindowPoint at{};
    int repeats = 0;
    int right = 0;
    int last_x = 0;
  };
  Digit_Run run;
};

#endif
