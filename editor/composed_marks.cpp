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

#include "renderer.h"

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

// Keeps the cover (255 less the green) of `prototype` drawn at (ax, ay) in
// `out`, relative to the device pixel (dx, dy). False when nothing is drawn
// or the cover reaches the picture's border and may have been cut.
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
    return 255 - pixels[static_cast<std::ptrdiff_t>(y) * stride +
                        static_cast<std::ptrdiff_t>(x) * depth + 1];
  };
  if (!out->Keep(size, size, dx, dy, cover_at)) return false;
  const int left = out->left + dx;
  const int top = out->top + dy;
  return left > 0 && top > 0 && left + out->width < size && top + out->height < size;
}

// The smallest number of units after which a scale's device grid repeats
// (2 at 1.5, 10 at 1.1); 0 beyond 12.
int Period_Of(float scale) {
  for (int q = 1; q <= 12; q++)
    if (std::abs(scale * static_cast<float>(q) - std::round(scale * static_cast<float>(q))) < 1e-3f)
      return q;
  return 0;
}

bool Allows(Scales scales, float scale) {
  if (scales == Scales::kAny) return true;
  if (scales == Scales::kWhole) return scale == std::floor(scale);
  return scales == Scales::kOne && scale == 1.0f;
}

// Device pixels per unit on the screen now; 0 where the circles cannot be
// composed: into an image, without alpha blending, or at a scale the
// backend does not compose at.
float Device_Scale(const Composing& how) {
  if (Fl_Surface_Device::surface() != Fl_Display_Device::display_device()) return 0;
  if (!fl_can_do_alpha_blending()) return 0;
#if FL_API_VERSION >= 10400
  const float scale = fl_graphics_driver->scale();
  if (!Allows(how.circles, scale)) return 0;
  if (how.circles == Scales::kOne) return 1;
  // A Wayland compositor may also ask for buffers of a whole number of
  // pixels per unit, beyond FLTK's scale: an image at the screen's
  // resolution measures both. Off whole scales, only FLTK's own is known.
  const int probe = 60;
  Fl_Image_Surface surface(probe, probe, 1);
  const std::unique_ptr<Fl_RGB_Image> image(surface.image());
  const int pixels = image->data_w();
  if (image->data_h() != pixels) return 0;
  if (scale == std::floor(scale) && pixels % probe == 0) return static_cast<float>(pixels / probe);
  if (std::abs(pixels - probe * scale) > 0.5f) return 0;
  return Period_Of(scale) ? scale : 0;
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

// The device pixel of a unit, as FLTK maps a coordinate at the scale: the
// whole part of |unit| * scale, with the unit's sign.
int ComposedMarks::Device(int unit) const {
  if (key.scale == 1.0f) return unit;
  const int away = static_cast<int>(static_cast<float>(std::abs(unit)) * key.scale + 0.001f);
  return unit >= 0 ? away : -away;
}

// Which of the circle's stamps lands as a circle around unit (x, y) does.
int ComposedMarks::Phase(int x, int y) const {
  const int q = period;
  return ((y % q + q) % q) * q + (x % q + q) % q;
}

bool ComposedMarks::Draw(const Scene& scene) {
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
    period = Period_Of(key.scale);
    stamps = Prepare_Stamps();
  }
  if (stamps == Stamps::kMissing) return false;
  origin_x = Device(scene.x);
  origin_y = Device(scene.y);
  Compose(scene, stamps == Stamps::kReady && Allows(how.numbers, key.scale));
  return true;
}

// The circles go into one mask, but those within the edge margin, which are
// drawn one by one after it; the numbers go into the same mask where they
// are of the circles' colour and nothing is drawn between, else into their
// own, or one by one where they cannot be composed. Each mask is one paint.
void ComposedMarks::Compose(const Scene& scene, bool numbers) {
  const int width = Device(scene.x + scene.w) - origin_x;
  const int height = Device(scene.y + scene.h) - origin_y;
  mask.Start(width, height);
  edge_circles.clear();
  // Off whole scales FLTK maps negative coordinates otherwise than the
  // stamps' (towards zero): circles whose box reaches them go one by one.
  const int half = key.marker_size / 2;
  const int margin = period > 1 ? std::max(how.edge_margin, half + 1) : how.edge_margin;
  for (const WindowPoint& c : scene.circles) {
    if (std::min(c.x, c.y) < margin) {
      edge_circles.push_back(c);
    } else {
      mask.Add_Circle(Phase(c.x, c.y), Device(c.x) - origin_x, Device(c.y) - origin_y);
    }
  }
  const bool together =
      numbers && edge_circles.empty() && scene.style.numbers == scene.style.circles;
  if (together) Add_Numbers(scene);
  Paint(scene.style.circles);
  // Scaled, FLTK's Xlib driver may leave another line style after an image.
  fl_line_style(FL_SOLID, key.line_width);
  for (const WindowPoint& c : edge_circles)
    fl_arc(c.x - half, c.y - half, key.marker_size, key.marker_size, 0, 360);
  if (together) return;
  if (!numbers) {
    Draw_Numbers(scene);
    return;
  }
  mask.Start(width, height);
  Add_Numbers(scene);
  Paint(scene.style.numbers);
}

// A text lands at the device pixel of its left end and of the row above its
// baseline (FLTK draws it there when scaled), plus a constant.
void ComposedMarks::Add_Numbers(const Scene& scene) {
  for (size_t i = 0; i < scene.numbers.size(); i++)
    mask.Add_Number(static_cast<int>(i), Device(scene.numbers[i].x) - origin_x,
                    Device(scene.numbers[i].y - 1) - origin_y);
}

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
    const auto draw_digit = [&text, font, size](int tx, int ty) {
      fl_font(font, size);
      fl_draw(text, 1, tx, ty);
    };
    if (!Capture(3 * size, size, 2 * size, Device(size), Device(2 * size - 1), draw_digit,
                 &made.digits[d])) {
      return Stamps::kMissing;
    }
    made.width[d] = Device_Width(fl_width(text, 1));
    for (int e = 0; e < 10; e++) {
      const char pair[2] = {static_cast<char>('0' + d), static_cast<char>('0' + e)};
      made.pair_width[d][e] = Device_Width(fl_width(pair, 2));
    }
  }
  return mask.Use(made, how.glyphs_add_up) ? Stamps::kReady : Stamps::kRefused;
}

// A width in units as device pixels, whole where it is within the float
// rounding of a whole number.
double ComposedMarks::Device_Width(double units) const {
  const double pixels = units * key.scale;
  return std::abs(pixels - std::round(pixels)) < 1e-3 ? std::round(pixels) : pixels;
}

// The covered box of the mask drawn as one image of `colour` whose alpha is
// the mask.
void ComposedMarks::Paint(Colour colour) {
  mask.Finish();
  const MarkMask::Box box = mask.Covered();
  fl_color(colour);
  if (box.left >= box.right) return;
  // The toolkit draws an image of W units at unit X over the device pixels
  // from Device(X) to Device(X + W), pixel for pixel where that is its
  // width: the box is widened to such units, and a pixel beyond, which an
  // antialiased clip at part of a pixel may leave out.
  const int left = Unit_At_Or_Before(origin_x + box.left - 1);
  const int top = Unit_At_Or_Before(origin_y + box.top - 1);
  int right = Unit_At_Or_After(origin_x + box.right);
  int bottom = Unit_At_Or_After(origin_y + box.bottom);
  const int x0 = Device(left) - origin_x;
  const int y0 = Device(top) - origin_y;
  const int width = Image_Size(left, &right);
  const int height = Image_Size(top, &bottom);
  uchar r = 0, g = 0, b = 0;
  Fl::get_color(fl_color(), r, g, b);
  painted.assign(static_cast<size_t>(width) * height * 4, 0);
  for (int y = std::max(box.top, y0); y < std::min(box.bottom, y0 + height); y++) {
    const unsigned char* from = mask.Pixels() + static_cast<long>(y) * mask.Width();
    unsigned char* to = painted.data() + (static_cast<size_t>(y - y0) * width) * 4;
    for (int x = std::max(box.left, x0); x < std::min(box.right, x0 + width); x++) {
      unsigned char* pixel = to + static_cast<size_t>(x - x0) * 4;
      pixel[0] = r;
      pixel[1] = g;
      pixel[2] = b;
      pixel[3] = from[x];
    }
  }
  if (!how.full_cover_as_bitmap || Paint_Full_Cover(width, height, left, top, right, bottom)) {
    Fl_RGB_Image image(painted.data(), width, height, 4);
    Draw_At(&image, left, top, right, bottom);
  }
}

// The device pixels of an image over the units from `start` to `*end`, which
// it may move further where the toolkit draws it a unit wider.
int ComposedMarks::Image_Size(int start, int* end) const {
  const int pixels = Device(*end) - Device(start);
  if (!how.image_a_unit_wider || key.scale == std::floor(key.scale)) return pixels;
  while (Device(*end - start + 1) < Device(*end) - Device(start)) ++*end;
  return Device(*end - start + 1);
}

// The unit whose device pixel is the last at or before, or the first at or
// after, the device pixel `pixel`.
int ComposedMarks::Unit_At_Or_Before(int pixel) const {
  int unit = static_cast<int>(std::floor(static_cast<float>(pixel) / key.scale));
  while (Device(unit) > pixel) unit--;
  while (Device(unit + 1) <= pixel) unit++;
  return unit;
}

int ComposedMarks::Unit_At_Or_After(int pixel) const {
  int unit = static_cast<int>(std::ceil(static_cast<float>(pixel) / key.scale));
  while (Device(unit) < pixel) unit++;
  while (Device(unit - 1) >= pixel) unit--;
  return unit;
}

// Draws `image` of device pixels over the units from (left, top) to (right, bottom).
void ComposedMarks::Draw_At(Fl_Image* image, int left, int top, int right, int bottom) const {
#if FL_API_VERSION >= 10400
  image->scale(right - left, bottom - top, 0, 1);
#else
  (void)right;
  (void)bottom;
#endif
  image->draw(left, top);
}

// Where an image's full alpha does not give the colour itself (FLTK's GDI
// driver premultiplies by (c * a) >> 8, 254 for 255), the wholly covered
// pixels of `painted` are drawn as a bitmap in the current colour instead,
// and left out of it. True when some pixel is covered in part.
bool ComposedMarks::Paint_Full_Cover(int width, int height, int left, int top, int right,
                                     int bottom) {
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
    Draw_At(&bitmap, left, top, right, bottom);
  }
  return partly;
}
