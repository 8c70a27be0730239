// How ComposedMarks composes a frame: the marks added into the mask at
// their device pixels, and the mask painted; the stamps are made in
// composed_marks_stamps.cpp.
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
#include <memory>

#include "renderer.h"

namespace {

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
  const Style& style = scene.style;
  const Key wanted{Device_Scale(how), style.marker_size, style.polygon_width, style.font,
                   style.font_size};
  if (wanted.scale == 0) return false;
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
  if (!together) {
    if (!numbers) {
      Draw_Numbers(scene);
      return;
    }
    mask.Start(width, height);
    Add_Numbers(scene);
    Paint(scene.style.numbers);
  }
  Draw_Edge_Numbers(scene);
}

// A text lands at the device pixel of its left end and of the row above its
// baseline (FLTK draws it there when scaled), plus a constant and its
// phase's shift. Off whole scales, texts that start left of or above the
// window are drawn one by one after the mask: their shift is not known.
void ComposedMarks::Add_Numbers(const Scene& scene) {
  edge_numbers.clear();
  run.repeats = 0;
  for (size_t i = 0; i < scene.numbers.size(); i++) {
    const WindowPoint& at = scene.numbers[i];
    if (period > 1 && std::min(at.x, at.y - 1) < 0) {
      edge_numbers.push_back(static_cast<int>(i));
      continue;
    }
    if (digit_by_digit) {
      Add_Digits(static_cast<unsigned>(i), at);
      continue;
    }
    const Shift& shift = number_shift[static_cast<size_t>(Phase(at.x, at.y))];
    mask.Add_Number(static_cast<int>(i), Device(at.x) - origin_x + shift.x,
                    Device(at.y - 1) - origin_y + shift.y);
  }
  Flush_Digit_Run();
}

// Where a digit's advance is a whole number of units but not of device
// pixels, each digit of a text lands as that digit alone would at its unit.
// Consecutive numbers at one unit that share all but their last digit are
// added as a run, as the mask's own runs are (docs/drawing.md, Runs): each
// last digit at once where it shares no pixel with the leading digits, the
// leading digits k times in a row once the run ends.
void ComposedMarks::Add_Digits(unsigned value, WindowPoint at) {
  const unsigned leading = value / 10;
  if (value < 10 || leading != run.leading || at.x != run.at.x || at.y != run.at.y ||
      run.repeats == 0) {
    Flush_Digit_Run();
    if (value < 10) {
      Add_Text(value, at, 1);
      return;
    }
    run.leading = leading;
    run.at = at;
    run.right = Add_Text(leading, at, 0);
    run.last_x = at.x;
    for (unsigned rest = leading; rest != 0; rest /= 10) run.last_x += unit_advance[rest % 10];
  }
  run.repeats++;
  const int last = static_cast<int>(value % 10);
  const WindowPoint last_at{run.last_x, at.y};
  const Shift& shift = number_shift[static_cast<size_t>(Phase(last_at.x, last_at.y))];
  const int x = Device(last_at.x) - origin_x + shift.x;
  // Touching the leading digits, it goes after them, in the order drawn.
  if (x + digit_left[last] < run.right) Flush_Digit_Run();
  mask.Add_Digit(last, x, Device(last_at.y - 1) - origin_y + shift.y, 1);
}

void ComposedMarks::Flush_Digit_Run() {
  if (run.repeats > 0) Add_Text(run.leading, run.at, run.repeats);
  run.repeats = 0;
}

// Adds the digits of `value` at `at` `times` over themselves (none for 0
// times) and returns the device pixel right of their covers.
int ComposedMarks::Add_Text(unsigned value, WindowPoint at, int times) {
  int digits[12];  // the digits, last first; an unsigned int has at most 10
  int count = 0;
  do {
    digits[count++] = static_cast<int>(value % 10);
    value /= 10;
  } while (value != 0);
  int right = 0;
  for (int k = count - 1; k >= 0; k--) {
    const Shift& shift = number_shift[static_cast<size_t>(Phase(at.x, at.y))];
    const int x = Device(at.x) - origin_x + shift.x;
    if (times > 0) mask.Add_Digit(digits[k], x, Device(at.y - 1) - origin_y + shift.y, times);
    right = x + digit_right[digits[k]];
    at.x += unit_advance[digits[k]];
  }
  return right;
}

void ComposedMarks::Draw_Edge_Numbers(const Scene& scene) {
  if (edge_numbers.empty()) return;
  fl_color(scene.style.numbers);
  fl_font(scene.style.font, scene.style.font_size);
  for (int i : edge_numbers) Draw_Number(scene, static_cast<size_t>(i));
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
  // width: the box is widened to such units, with a clear pixel beyond on
  // each side. Cairo clips the image at (X + W) * scale, rounded, and pads
  // it with its last row and column up to there.
  const int left = Unit_At_Or_Before(origin_x + box.left - 1);
  const int top = Unit_At_Or_Before(origin_y + box.top - 1);
  int right = Unit_At_Or_After(origin_x + box.right + 1);
  int bottom = Unit_At_Or_After(origin_y + box.bottom + 1);
  const int x0 = Device(left) - origin_x;
  const int y0 = Device(top) - origin_y;
  const int width = Image_Size(left, &right);
  const int height = Image_Size(top, &bottom);
  uchar r = 0, g = 0, b = 0;
  Fl::get_color(fl_color(), r, g, b);
  painted.assign(static_cast<size_t>(width) * height * 4, 0);
  for (int y = box.top; y < box.bottom; y++) {
    const unsigned char* from = mask.Pixels() + static_cast<long>(y) * mask.Width();
    unsigned char* to = painted.data() + (static_cast<size_t>(y - y0) * width) * 4;
    for (int x = box.left; x < box.right; x++) {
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

// The unit whose device pixel is the last at or before the device pixel
// `pixel`.
int ComposedMarks::Unit_At_Or_Before(int pixel) const {
  int unit = static_cast<int>(std::floor(static_cast<float>(pixel) / key.scale));
  while (Device(unit) > pixel) unit--;
  while (Device(unit + 1) <= pixel) unit++;
  return unit;
}

// The unit whose device pixel is the first at or after `pixel`: the one
// after the last before it.
int ComposedMarks::Unit_At_Or_After(int pixel) const { return Unit_At_Or_Before(pixel - 1) + 1; }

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
