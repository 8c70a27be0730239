// Composed marks where FLTK 1.4 draws through Cairo (its default build, on
// Wayland and on X11): prototypes are captured in alpha-only Cairo groups,
// and the mask is an A8 image surface painted through in one
// cairo_mask_surface.
#include "mark_surface.h"


#include <FL/Fl_Device.H>
#include <FL/fl_config.h>  // FLTK_USE_WAYLAND
#include <FL/platform.H>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct MarkSurface::Device {
  cairo_surface_t* mask = nullptr;  // A8 image over the widget
};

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

// Starts drawing one mark with the toolkit into an alpha-only group clipped to
// the widget-pixel box (bx, by, bw, bh), and to nothing else: not to the part
// of the window being redrawn; End_Capture ends it.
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

// Keeps the covered part of `image` in `out`, placed relative to its pixel
// (anchor_x, anchor_y). False when the image cannot be read or is empty.
bool Read_Cover(cairo_surface_t* image, int anchor_x, int anchor_y, MarkStamp* out) {
  if (Alpha_At(image, 0, 0) < 0) return false;
  const auto alpha_at = [image](int x, int y) { return Alpha_At(image, x, y); };
  return out->Keep(cairo_image_surface_get_width(image), cairo_image_surface_get_height(image),
                   anchor_x, anchor_y, alpha_at);
}

// Ends a capture that Start_Capture began over a box of box_pixels device
// pixels square: the drawing's cover, anchored at device pixel (ax, ay).
// False when the box was cut or the drawing cannot be read.
bool End_Capture(cairo_t* cr, int ax, int ay, int box_pixels, MarkStamp* out) {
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

}  // namespace

MarkSurface::MarkSurface() : device(new Device) {}

MarkSurface::~MarkSurface() {
  if (device->mask) cairo_surface_destroy(device->mask);
  delete device;
}

int MarkSurface::Scale() {
  cairo_t* cr = Toolkit_Cairo();
  return cr ? Whole_Scale(cr) : 0;
}



bool MarkSurface::Capture(int bx, int by, int box, int ax, int ay, const Prototype& prototype,
                          MarkStamp* out) {
  cairo_t* cr = Toolkit_Cairo();
  int anchor_x = 0;
  int anchor_y = 0;
  if (!cr || !Device_Corner(cr, ax, ay, &anchor_x, &anchor_y)) return false;
  Start_Capture(cr, bx, by, box, box);
  prototype(ax, ay);
  return End_Capture(cr, anchor_x, anchor_y, box * Whole_Scale(cr), out);
}

void MarkSurface::Paint(const MarkMask& mask, int x, int y) {
  cairo_t* cr = Toolkit_Cairo();
  int origin_x = 0;
  int origin_y = 0;
  if (!cr || !Device_Corner(cr, x, y, &origin_x, &origin_y)) return;
  cairo_surface_t*& image = device->mask;
  if (!image || cairo_image_surface_get_width(image) != mask.Width() ||
      cairo_image_surface_get_height(image) != mask.Height()) {
    if (image) cairo_surface_destroy(image);
    // A new image surface starts cleared.
    image = cairo_image_surface_create(CAIRO_FORMAT_A8, mask.Width(), mask.Height());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      image = nullptr;
      return;
    }
  }
  // The covered box copied in (Cairo's rows have a stride of their own), and
  // cleared again after the paint.
  const MarkMask::Box box = mask.Covered();
  const int width = box.right - box.left;
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int row = box.top; row < box.bottom; row++)
    std::memcpy(data + static_cast<long>(row) * stride + box.left,
                mask.Pixels() + static_cast<long>(row) * mask.Width() + box.left,
                static_cast<size_t>(width));
  cairo_surface_mark_dirty(image);
  // In device pixels, inside the clip already in place.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, origin_x + box.left, origin_y + box.top, width, box.bottom - box.top);
  cairo_clip(cr);
  cairo_mask_surface(cr, image, origin_x, origin_y);
  cairo_restore(cr);
  cairo_surface_flush(image);
  for (int row = box.top; row < box.bottom; row++)
    std::memset(data + static_cast<long>(row) * stride + box.left, 0, static_cast<size_t>(width));
  cairo_surface_mark_dirty(image);
}
