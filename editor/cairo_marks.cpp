#include "cairo_marks.h"

#include <FL/Fl.H>
#if FL_API_VERSION >= 10400
#include <FL/fl_config.h>  // FLTK_USE_CAIRO: this build draws through Cairo
#endif

#if defined(FLTK_USE_CAIRO)

#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#include <FL/platform.H>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The Cairo context the toolkit draws on the screen with right now; null
// while it draws elsewhere (into an image, for a printer, into a file),
// through a driver that need not be Cairo's. Both names below return the
// current Cairo context, on Wayland and on the X11 fallback alike; a build
// without Wayland has only the second.
cairo_t* Toolkit_Cairo() {
  if (Fl_Surface_Device::surface() != Fl_Display_Device::display_device()) return nullptr;
#if defined(FLTK_USE_WAYLAND)
  return fl_wl_gc();
#else
  return fl_cairo_gc();
#endif
}

// Device pixels per widget pixel, when that is a whole number and the axes
// are neither rotated nor sheared; 0 otherwise (stamps moved by a fraction of
// a device pixel would have to be resampled).
int Whole_Scale(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0.0 || m.yx != 0.0 || m.xx != m.yy) return 0;
  if (m.xx < 1.0 || m.xx > 16.0 || m.xx != std::floor(m.xx)) return 0;
  return static_cast<int>(m.xx);
}

// The device pixel whose top-left corner is that of widget pixel (x, y), or
// false when that corner falls between device pixels. The toolkit centres a
// pixel on its integer coordinates, so the corner lies half a pixel up-left.
bool Device_Corner(cairo_t* cr, int x, int y, int* device_x, int* device_y) {
  double dx = x - 0.5;
  double dy = y - 0.5;
  cairo_user_to_device(cr, &dx, &dy);
  if (dx != std::floor(dx) || dy != std::floor(dy)) return false;
  *device_x = static_cast<int>(dx);
  *device_y = static_cast<int>(dy);
  return true;
}

// Alpha of `a` painted over alpha `b`, rounded as Cairo's 8-bit paint rounds.
inline unsigned char Over(unsigned a, unsigned b) {
  unsigned t = b * (255u - a) + 128u;
  return static_cast<unsigned char>(a + ((t + (t >> 8)) >> 8));
}

}  // namespace

CairoMarks::CairoMarks()
    : scale(0),
      stamp_marker_size(0),
      stamp_font(0),
      stamp_font_size(0),
      composable(false),
      digit_advance(),
      mask(nullptr),
      mask_width(0),
      mask_height(0),
      origin_x(0),
      origin_y(0),
      widget_x(0),
      widget_y(0),
      dirty_left(0),
      dirty_top(0),
      dirty_right(0),
      dirty_bottom(0) {}

CairoMarks::~CairoMarks() {
  if (mask) cairo_surface_destroy(static_cast<cairo_surface_t*>(mask));
}

bool CairoMarks::Begin(int x, int y, int w, int h, int marker_size) {
  cairo_t* cr = Toolkit_Cairo();
  if (!cr || w <= 0 || h <= 0) return false;
  const int device_scale = Whole_Scale(cr);
  if (device_scale == 0) return false;
  if (device_scale != scale || marker_size != stamp_marker_size || fl_font() != stamp_font ||
      fl_size() != stamp_font_size) {
    scale = device_scale;
    stamp_marker_size = marker_size;
    stamp_font = fl_font();
    stamp_font_size = fl_size();
    composable = Prepare_Stamps(x, y, w, h, marker_size);
  }
  if (!composable || !Device_Corner(cr, x, y, &origin_x, &origin_y)) return false;
  widget_x = x;
  widget_y = y;
  if (!mask || mask_width != w * scale || mask_height != h * scale) {
    if (mask) cairo_surface_destroy(static_cast<cairo_surface_t*>(mask));
    mask_width = w * scale;
    mask_height = h * scale;
    // A new image surface starts cleared.
    mask = cairo_image_surface_create(CAIRO_FORMAT_A8, mask_width, mask_height);
    dirty_left = dirty_top = dirty_right = dirty_bottom = 0;
    if (cairo_surface_status(static_cast<cairo_surface_t*>(mask)) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(static_cast<cairo_surface_t*>(mask));
      mask = nullptr;
      return false;
    }
  }
  cairo_surface_flush(static_cast<cairo_surface_t*>(mask));
  return true;
}

namespace {

// Starts drawing one mark with the toolkit into an alpha-only group clipped to
// the widget-pixel box (bx, by, bw, bh), and to nothing else: not to the part
// of the window being redrawn; CairoMarks::End_Capture ends it.
void Start_Capture(cairo_t* cr, int bx, int by, int bw, int bh) {
  cairo_save(cr);
  cairo_reset_clip(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, bx - 0.5, by - 0.5, bw, bh);
  cairo_clip(cr);
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
}

// The alpha of pixel (x, y) of a mapped image, or -1 for a format not read.
int Alpha_At(cairo_surface_t* image, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(image) +
                             static_cast<long>(y) * cairo_image_surface_get_stride(image);
  switch (cairo_image_surface_get_format(image)) {
    case CAIRO_FORMAT_A8:
      return row[x];
    case CAIRO_FORMAT_ARGB32: {
      uint32_t pixel;
      std::memcpy(&pixel, row + 4 * static_cast<std::ptrdiff_t>(x), sizeof pixel);
      return static_cast<int>(pixel >> 24);
    }
    default:
      return -1;
  }
}

}  // namespace

bool CairoMarks::End_Capture(void* context, int ax, int ay, int box_pixels, Stamp* out) {
  cairo_t* cr = static_cast<cairo_t*>(context);
  cairo_pattern_t* group = cairo_pop_group(cr);
  cairo_restore(cr);
  cairo_surface_t* surface = nullptr;
  bool read = false;
  if (cairo_pattern_get_surface(group, &surface) == CAIRO_STATUS_SUCCESS) {
    // The group's pixel (0, 0) is device pixel (-offset_x, -offset_y).
    double offset_x = 0.0;
    double offset_y = 0.0;
    cairo_surface_get_device_offset(surface, &offset_x, &offset_y);
    cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
    // A group cut by the window's edge would give a cut mark.
    read = cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
           cairo_image_surface_get_width(image) == box_pixels &&
           cairo_image_surface_get_height(image) == box_pixels &&
           Read_Cover(image, ax + static_cast<int>(offset_x), ay + static_cast<int>(offset_y), out);
    cairo_surface_unmap_image(surface, image);
  }
  cairo_pattern_destroy(group);
  return read;
}

// Keeps the covered part of `image` in `out`, placed relative to its pixel
// (anchor_x, anchor_y). False when the image cannot be read or is empty.
bool CairoMarks::Read_Cover(void* mapped, int anchor_x, int anchor_y, Stamp* out) {
  cairo_surface_t* image = static_cast<cairo_surface_t*>(mapped);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      const int alpha = Alpha_At(image, x, y);
      if (alpha < 0) return false;
      if (alpha == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return false;
  out->left = left - anchor_x;
  out->top = top - anchor_y;
  out->width = right - left + 1;
  out->height = bottom - top + 1;
  out->cover.resize(static_cast<size_t>(out->width) * out->height);
  for (int y = 0; y < out->height; y++)
    for (int x = 0; x < out->width; x++)
      out->cover[static_cast<size_t>(y) * out->width + x] =
          static_cast<unsigned char>(Alpha_At(image, left + x, top + y));
  return true;
}

// Draws the circle and the ten digits once, with the toolkit, near the
// widget's top-left corner (inside groups: nothing reaches the window), and
// keeps their coverage. False when the widget is too small to hold them, a
// group cannot be read, or digits do not sit at the sum of their widths.
bool CairoMarks::Prepare_Stamps(int x, int y, int w, int h, int marker_size) {
  cairo_t* cr = Toolkit_Cairo();
  const int size = fl_size();
  // Generous boxes: a circle with a pixel of margin; a digit may reach a
  // font size left of its start, two above its baseline and one below.
  const int circle_box = marker_size + 2;
  const int text_box = 3 * size;
  if (w < std::max(circle_box, text_box) || h < std::max(circle_box, text_box)) return false;

  int ax = 0;
  int ay = 0;
  const int half = marker_size / 2;
  const int cx = x + 1 + half;
  const int cy = y + 1 + half;
  if (!Device_Corner(cr, cx, cy, &ax, &ay)) return false;
  Start_Capture(cr, x, y, circle_box, circle_box);
  fl_arc(cx - half, cy - half, marker_size, marker_size, 0.0, 360.0);
  if (!End_Capture(cr, ax, ay, circle_box * scale, &circle)) return false;

  const int tx = x + size;
  const int ty = y + 2 * size;
  if (!Device_Corner(cr, tx, ty, &ax, &ay)) return false;
  for (int d = 0; d < 10; d++) {
    const char text[2] = {static_cast<char>('0' + d), '\0'};
    Start_Capture(cr, x, y, text_box, text_box);
    fl_draw(text, 1, tx, ty);
    if (!End_Capture(cr, ax, ay, text_box * scale, &digits[d])) return false;
    const double advance = fl_width(text, 1);
    if (advance != std::floor(advance)) return false;
    digit_advance[d] = static_cast<int>(advance);
  }
  return Digits_Do_Not_Kern();
}

// Whether every pair of digits is as wide as its two digits apart: then a
// number's digits stand at the sum of the widths before them.
bool CairoMarks::Digits_Do_Not_Kern() const {
  for (int a = 0; a < 10; a++) {
    for (int b = 0; b < 10; b++) {
      const char pair[2] = {static_cast<char>('0' + a), static_cast<char>('0' + b)};
      if (fl_width(pair, 2) != digit_advance[a] + digit_advance[b]) return false;
    }
  }
  return true;
}

void CairoMarks::Add_Circle(int px, int py) { Add_Stamp(circle, px, py); }

void CairoMarks::Add_Number(int index, int x, int y) {
  // The digits, last first; an int has at most 10.
  int reversed[12];
  int count = 0;
  unsigned value = static_cast<unsigned>(index < 0 ? 0 : index);
  do {
    reversed[count++] = static_cast<int>(value % 10);
    value /= 10;
  } while (value != 0);
  for (int k = count - 1; k >= 0; k--) {
    const int digit = reversed[k];
    Add_Stamp(digits[digit], x, y);
    x += digit_advance[digit];
  }
}

// Paints `stamp` over the mask with its anchor at widget pixel (px, py).
void CairoMarks::Add_Stamp(const Stamp& stamp, int px, int py) {
  const int left = (px - widget_x) * scale + stamp.left;
  const int top = (py - widget_y) * scale + stamp.top;
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(left + stamp.width, mask_width);
  const int y1 = std::min(top + stamp.height, mask_height);
  if (x0 >= x1 || y0 >= y1) return;
  cairo_surface_t* surface = static_cast<cairo_surface_t*>(mask);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = y0; y < y1; y++) {
    unsigned char* row = data + static_cast<long>(y) * stride;
    const unsigned char* from = stamp.cover.data() + static_cast<size_t>(y - top) * stamp.width;
    for (int x = x0; x < x1; x++) {
      const unsigned char cover = from[x - left];
      if (cover) row[x] = Over(cover, row[x]);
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

void CairoMarks::Finish() {
  if (dirty_top >= dirty_bottom) return;
  cairo_t* cr = Toolkit_Cairo();
  cairo_surface_t* surface = static_cast<cairo_surface_t*>(mask);
  cairo_surface_mark_dirty_rectangle(surface, dirty_left, dirty_top, dirty_right - dirty_left,
                                     dirty_bottom - dirty_top);
  // In device pixels, inside the clip already in place.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, origin_x + dirty_left, origin_y + dirty_top, dirty_right - dirty_left,
                  dirty_bottom - dirty_top);
  cairo_clip(cr);
  cairo_mask_surface(cr, surface, origin_x, origin_y);
  cairo_restore(cr);
  Clear_Mask();
}

// Clears the coverage the frame left, for the next one.
void CairoMarks::Clear_Mask() {
  cairo_surface_t* surface = static_cast<cairo_surface_t*>(mask);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = dirty_top; y < dirty_bottom; y++)
    std::memset(data + static_cast<long>(y) * stride + dirty_left, 0,
                static_cast<size_t>(dirty_right - dirty_left));
  cairo_surface_mark_dirty(surface);
  dirty_left = dirty_top = dirty_right = dirty_bottom = 0;
}

#else  // !FLTK_USE_CAIRO

CairoMarks::CairoMarks() {}
CairoMarks::~CairoMarks() {}
bool CairoMarks::Begin(int, int, int, int, int) { return false; }
void CairoMarks::Add_Circle(int, int) {}
void CairoMarks::Add_Number(int, int, int) {}
void CairoMarks::Finish() {}

#endif
