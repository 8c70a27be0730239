// The circles and numbers of a Scene composed: one paint for each colour's
// layer instead of one toolkit call per circle and per number
// (docs/drawing.md). The renderers of backends where that is proven use it,
// each saying what its backend needs (Composing).
//
// The circle and the ten digits are drawn once by the toolkit itself
// (fl_arc, fl_draw), black on white into an image at the screen's
// resolution, and how much of each device pixel they cover is kept as a
// stamp. A frame adds the stamps at each point into one coverage mask
// (MarkMask, which holds the arithmetic) and draws the layer's colour
// through it as one image with an alpha channel.
//
// It holds only where one unit of the widget's coordinates is a whole
// number of device pixels and a number's digits sit at the sum of their
// widths; Begin() says where it does not hold, and the renderer then draws
// the marks one by one.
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
  // Units from the window's top and left edges within which the backend
  // draws a circle otherwise than elsewhere: those circles are drawn one by
  // one, after the others.
  int edge_margin = 0;
  // The glyphs of one text are added up before it is painted, rather than
  // painted one over the other.
  bool glyphs_add_up = false;
  // An image's pixel of full alpha is not painted in the image's own colour:
  // the wholly covered pixels go as a bitmap instead.
  bool full_cover_as_bitmap = false;
};

class ComposedMarks {
 public:
  explicit ComposedMarks(Composing how) : how(how) {}
  // Draws the circles composed, then the numbers, composed where they can
  // be, inside draw(), each layer in its colour. False, and nothing drawn,
  // where the circles cannot be composed here and now; a capture that fails
  // is tried again on the next frame.
  bool Draw(const Scene& scene);

 private:
  // What the stamps were made for: the frame's device scale, the marker and
  // its line width, the toolkit's font and size.
  struct Key {
    float scale = 0;
    int marker_size = 0;
    int line_width = 0;
    int font = 0;
    int font_size = 0;
    bool operator!=(const Key& other) const;
  };
  // Ready: circles and numbers compose; refused: the circles only (the
  // font kerns, say).
  enum class Stamps { kMissing, kReady, kRefused };

  Stamps Prepare_Stamps();
  int Device(int unit) const;
  double Device_Width(double units) const;
  int Phase(int x, int y) const;
  void Compose(const Scene& scene, bool numbers);
  void Add_Numbers(const Scene& scene);
  void Paint(Colour colour);
  bool Paint_Full_Cover(int width, int height, int left, int top, int right, int bottom);
  int Unit_At_Or_Before(int pixel) const;
  int Unit_At_Or_After(int pixel) const;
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
};

#endif
