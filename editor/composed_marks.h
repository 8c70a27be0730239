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

#include "mark_mask.h"
#include "scene.h"

// What a backend's renderer knows of its toolkit's drawing.
struct Composing {
  // Composed where the screen is scaled by a whole number too; otherwise at
  // scale 1 only.
  bool whole_scales = false;
  // Device pixels from the window's top and left edges within which the
  // backend draws a circle otherwise than elsewhere: those circles are
  // drawn one by one, after the others.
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
  // Readies the stamps for `scene`'s style on the current surface, inside
  // draw(). False when the marks cannot be composed here and now; then
  // nothing has been drawn. A font whose digits kern, or a scale that is not
  // allowed, refuses until they change; a capture that fails is tried again
  // on the next frame.
  bool Begin(const Scene& scene);
  // Draws the circles, then the numbers if `numbers`, each layer in its colour.
  void Draw(const Scene& scene, bool numbers);

 private:
  // What the stamps were made for: the frame's device scale, the marker and
  // its line width, the toolkit's font and size.
  struct Key {
    int scale = 0;
    int marker_size = 0;
    int line_width = 0;
    int font = 0;
    int font_size = 0;
    bool operator!=(const Key& other) const;
  };
  enum class Stamps { kMissing, kReady, kRefused };

  Stamps Prepare_Stamps();
  void Add_Numbers(const Scene& scene);
  void Paint(Colour colour);
  bool Paint_Full_Cover(int width, int height, int at_x, int at_y);

  Composing how;
  MarkMask mask;
  Key key;  // what `mask` holds the stamps for
  Stamps stamps = Stamps::kMissing;
  int widget_x = 0;  // the widget's position in its window
  int widget_y = 0;
  std::vector<unsigned char> painted;     // the covered box in the layer's colour, RGBA
  std::vector<unsigned char> full_cover;  // its wholly covered pixels, a bit each
  std::vector<WindowPoint> edge_circles;  // those within the edge margin
};

#endif
