#include "composed_marks.h"

#include <FL/Fl.H>
#include <FL/Fl_Bitmap.H>
#include <FL/Fl_Device.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Image_Surface.H>
#include <FL/fl_draw.H>
#if FL_API_VERSION >= 10400
#include <FL/Fl_Graphics_Driver.H>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>

namespace {

// The toolkit calls that draw one prototype mark with its anchor at (x, y).
using Prototype = std::function<void(int x, int y)>;

// What the toolkit draws for `prototype` anchored at (ax, ay) of a box x box
// image, black on white, at the screen's resolution (FLTK 1.4; FLTK 1.3
// does not scale).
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

// Draws `prototype` anchored at (ax, ay) of a box x box picture and keeps
// its cover (255 less the green of black on white) in `out`, relative to the
// anchor's device pixel. False when nothing is drawn, the picture is not
// `scale` device pixels to a unit, or the cover reaches the box's border and
// may have been cut.
bool Capture(int box, int ax, int ay, int scale, const Prototype& prototype, MarkStamp* out) {
  const std::unique_ptr<Fl_RGB_Image> image = Draw_Black_On_White(box, ax, ay, prototype);
#if FL_API_VERSION >= 10400
  const int size = image->data_w();  // pixels; w() is in units
#else
  const int size = image->w();
#endif
  if (size != box * scale || image->d() < 3) return false;
  const unsigned char* pixels = reinterpret_cast<const unsigned char*>(image->data()[0]);
  const int depth = image->d();
  const int stride = image->ld() ? image->ld() : size * depth;
  const auto cover_at = [pixels, stride, depth](int x, int y) {
    return 255 - pixels[static_cast<std::ptrdiff_t>(y) * stride +
                        static_cast<std::ptrdiff_t>(x) * depth + 1];
  };
  if (!out->Keep(size, size, ax * scale, ay * scale, cover_at)) return false;
  const int left = out->left + ax * scale;
  const int top = out->top + ay * scale;
  return left > 0 && top > 0 && left + out->width < size && top + out->height < size;
}

// Device pixels per widget pixel where the toolkit draws on the screen now,
// when that is a whole number the backend composes at; 0 when the marks
// cannot be composed here: into an image or for a printer, at a scale such
// as 1.5 (stamps would move by parts of a pixel), or without alpha blending.
int Device_Scale(const Composing& how) {
  if (Fl_Surface_Device::surface() != Fl_Display_Device::display_device()) return 0;
  if (!fl_can_do_alpha_blending()) return 0;
#if FL_API_VERSION >= 10400
  const float scale = fl_graphics_driver->scale();
  if (scale != std::floor(scale) || (!how.whole_scales && scale != 1.0f)) return 0;
  if (!how.whole_scales) return 1;
  // A Wayland compositor may also ask for buffers of a whole number of
  // pixels per unit, beyond FLTK's scale: an image at the screen's
  // resolution measures both.
  const int probe = 4;
  Fl_Image_Surface surface(probe, probe, 1);
  const std::unique_ptr<Fl_RGB_Image> image(surface.image());
  const int pixels = image->data_w();
  if (pixels % probe != 0 || image->data_h() != pixels) return 0;
  return pixels / probe;
#else
  (void)how;
  return 1;
#endif
}

}  // namespace

bool ComposedMarks::Key::operator!=(const Key& other) const {
  return scale != other.scale || marker_size != other.marker_size ||
         line_width != other.line_width || font != other.font || font_size != other.font_size;
}

bool ComposedMarks::Begin(const Scene& scene) {
  if (scene.w <= 0 || scene.h <= 0) return false;
  Key wanted;
  wanted.scale = Device_Scale(how);
  if (wanted.scale == 0) return false;
  wanted.marker_size = scene.style.marker_size;
  wanted.line_width = scene.style.polygon_width;
  wanted.font = scene.style.font;
  wanted.font_size = scene.style.font_size;
  if (wanted != key || stamps == Stamps::kMissing) {
    key = wanted;
    stamps = Prepare_Stamps();
  }
  widget_x = scene.x;
  widget_y = scene.y;
  return stamps == Stamps::kReady;
}

// The circles go into one mask, but those within the edge margin, which are
// drawn one by one after it; the numbers go into the same mask where they
// are of the circles' colour and nothing is drawn between, else into their
// own. Each mask is one paint.
void ComposedMarks::Draw(const Scene& scene, bool numbers) {
  mask.Start(scene.w, scene.h);
  edge_circles.clear();
  for (const WindowPoint& c : scene.circles) {
    if (std::min(c.x, c.y) * key.scale < how.edge_margin) {
      edge_circles.push_back(c);
    } else {
      mask.Add_Circle(c.x - widget_x, c.y - widget_y);
    }
  }
  const bool together =
      numbers && edge_circles.empty() && scene.style.numbers == scene.style.circles;
  if (together) Add_Numbers(scene);
  Paint(scene.style.circles);
  const int size = key.marker_size;
  for (const WindowPoint& c : edge_circles)
    fl_arc(c.x - size / 2, c.y - size / 2, size, size, 0, 360);
  if (!numbers || together) return;
  mask.Start(scene.w, scene.h);
  Add_Numbers(scene);
  Paint(scene.style.numbers);
}

void ComposedMarks::Add_Numbers(const Scene& scene) {
  for (size_t i = 0; i < scene.numbers.size(); i++)
    mask.Add_Number(static_cast<int>(i), scene.numbers[i].x - widget_x,
                    scene.numbers[i].y - widget_y);
}

// Draws the circle and the ten digits once and hands their covers and
// widths to the mask. Refused for good (until the font, the scale or the
// marker change) when the mask refuses them; missing, to be tried again,
// when a capture fails.
ComposedMarks::Stamps ComposedMarks::Prepare_Stamps() {
  MarkStamps made;
  made.scale = key.scale;
  // Each prototype sets its own style and font: it is drawn through the
  // image's graphics context, not the window's.
  const int half = key.marker_size / 2;
  const int marker_size = key.marker_size;
  const int line_width = key.line_width;
  const auto draw_circle = [half, marker_size, line_width](int cx, int cy) {
    fl_line_style(FL_SOLID, line_width);
    fl_arc(cx - half, cy - half, marker_size, marker_size, 0.0, 360.0);
  };
  // Generous boxes: a circle with a pixel of margin, beyond the edge margin
  // where the backend draws circles otherwise; a digit may reach a font
  // size left of its start, two above its baseline and one below.
  const int margin = (how.edge_margin + key.scale - 1) / key.scale;
  const int circle_box = margin + marker_size + 2;
  const int centre = margin + 1 + half;
  if (!Capture(circle_box, centre, centre, key.scale, draw_circle, &made.circle)) {
    return Stamps::kMissing;
  }
  const Fl_Font font = key.font;
  const int size = key.font_size;
  fl_font(font, size);
  for (int d = 0; d < 10; d++) {
    const char text[2] = {static_cast<char>('0' + d), '\0'};
    const auto draw_digit = [&text, font, size](int tx, int ty) {
      fl_font(font, size);
      fl_draw(text, 1, tx, ty);
    };
    if (!Capture(3 * size, size, 2 * size, key.scale, draw_digit, &made.digits[d])) {
      return Stamps::kMissing;
    }
    made.width[d] = fl_width(text, 1);
    for (int e = 0; e < 10; e++) {
      const char pair[2] = {static_cast<char>('0' + d), static_cast<char>('0' + e)};
      made.pair_width[d][e] = fl_width(pair, 2);
    }
  }
  return mask.Use(made, how.glyphs_add_up) ? Stamps::kReady : Stamps::kRefused;
}

// The covered box of the mask, widened to whole widget pixels, drawn as one
// image of `colour` whose alpha is the mask.
void ComposedMarks::Paint(Colour colour) {
  mask.Finish();
  MarkMask::Box box = mask.Covered();
  fl_color(colour);
  if (box.left >= box.right) return;
  const int s = key.scale;
  box.left -= box.left % s;
  box.top -= box.top % s;
  box.right += (s - box.right % s) % s;
  box.bottom += (s - box.bottom % s) % s;
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  uchar r = 0, g = 0, b = 0;
  Fl::get_color(fl_color(), r, g, b);
  painted.resize(static_cast<size_t>(width) * height * 4);
  unsigned char* to = painted.data();
  for (int y = box.top; y < box.bottom; y++) {
    const unsigned char* from = mask.Pixels() + static_cast<long>(y) * mask.Width() + box.left;
    for (int x = 0; x < width; x++, to += 4) {
      to[0] = r;
      to[1] = g;
      to[2] = b;
      to[3] = from[x];
    }
  }
  const int at_x = widget_x + box.left / s;
  const int at_y = widget_y + box.top / s;
  const bool partly_covered =
      !how.full_cover_as_bitmap || Paint_Full_Cover(width, height, at_x, at_y);
  if (partly_covered) {
    Fl_RGB_Image image(painted.data(), width, height, 4);
#if FL_API_VERSION >= 10400
    image.scale(width / s, height / s, 0, 0);  // drawn at the screen's resolution
#endif
    image.draw(at_x, at_y);
  }
}

// Where an image's full alpha does not give the colour itself (FLTK's GDI
// driver premultiplies by (c * a) >> 8, 254 for 255), the wholly covered
// pixels of `painted` are drawn as a bitmap in the current colour instead,
// and left out of it. True when some pixel is covered in part.
bool ComposedMarks::Paint_Full_Cover(int width, int height, int at_x, int at_y) {
  const int row_bytes = (width + 7) / 8;
  full_cover.assign(static_cast<size_t>(row_bytes) * height, 0);
  bool partly = false;
  bool wholly = false;
  unsigned char* pixel = painted.data();
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++, pixel += 4) {
      if (pixel[3] == 255) {
        full_cover[static_cast<size_t>(y) * row_bytes + x / 8] |= 1 << (x % 8);
        pixel[3] = 0;
        wholly = true;
      } else if (pixel[3] != 0) {
        partly = true;
      }
    }
  }
  if (wholly) {
    Fl_Bitmap bitmap(full_cover.data(), width, height);
#if FL_API_VERSION >= 10400
    bitmap.scale(width / key.scale, height / key.scale, 0, 0);
#endif
    bitmap.draw(at_x, at_y);
  }
  return partly;
}
