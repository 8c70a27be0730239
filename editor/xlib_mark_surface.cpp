// Composed marks where FLTK draws through Xlib (FLTK 1.3 on X11, FLTK 1.4
// built for X11 alone). Circles and lines are aliased there: a circle sets
// whole pixels to red. Only the numbers are antialiased, by Xft, which paints
// each text's glyph covers over the window through XRender, rounding as 8-bit
// paint does. So the mask the composer builds (circles at full cover, each
// number's digits over the covers before them) and painted red through
// XRender's Over in one composite gives every pixel the value the one-by-one
// drawing gives it, to the bit: a pixel under a circle is red either way (red
// over red stays red), and over white or black, painting covers a, then b
// gives what painting b over a through one mask gives (the 8-bit products
// round the same way). Xft adds up the covers of the glyphs of one text before
// painting it; the composer refuses fonts whose digits touch when set side by
// side (Glyphs_Add_Up), and draws them one by one.
//
// The prototypes are drawn by the toolkit into an offscreen pixmap, black on
// white, and read back: cover = 255 - green. The mask goes to the server as
// an 8-bit pixmap each frame.
#include "mark_surface.h"


#include <FL/Fl.H>
#include <FL/Fl_Device.H>
#include <FL/fl_draw.H>
#if FL_API_VERSION >= 10400
#include <FL/Fl_Graphics_Driver.H>
#include <FL/platform.H>
#else
#include <FL/x.H>
#endif
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

struct MarkSurface::Device {
  // The server's copy of the mask; made again when its size changes.
  Display* display = nullptr;
  Pixmap pixmap = 0;
  Picture picture = 0;
  GC gc = nullptr;
  int pixmap_width = 0;
  int pixmap_height = 0;

  void Free_Pixmap();
  bool Make_Pixmap(int width, int height);
};

void MarkSurface::Device::Free_Pixmap() {
  if (!pixmap) return;
  XRenderFreePicture(display, picture);
  XFreeGC(display, gc);
  XFreePixmap(display, pixmap);
  pixmap = 0;
}

bool MarkSurface::Device::Make_Pixmap(int width, int height) {
  if (pixmap && display == fl_display && pixmap_width == width && pixmap_height == height) {
    return true;
  }
  Free_Pixmap();
  display = fl_display;
  XRenderPictFormat* a8 = XRenderFindStandardFormat(display, PictStandardA8);
  if (!a8) return false;
  pixmap = XCreatePixmap(display, RootWindow(display, fl_screen), width, height, 8);
  picture = XRenderCreatePicture(display, pixmap, a8, 0, nullptr);
  gc = XCreateGC(display, pixmap, 0, nullptr);
  pixmap_width = width;
  pixmap_height = height;
  return true;
}

namespace {

// Whether the X server composes pictures (XRender), asked once per display.
bool Render_Available() {
  static Display* asked = nullptr;
  static bool available = false;
  if (asked != fl_display) {
    int event_base = 0;
    int error_base = 0;
    asked = fl_display;
    available = XRenderQueryExtension(fl_display, &event_base, &error_base);
  }
  return available;
}

// The cover (0 to 255) of pixel (x, y) of an RGB picture of black on white.
inline unsigned char Cover_At(const unsigned char* rgb, int box, int x, int y) {
  return static_cast<unsigned char>(255 - rgb[(static_cast<size_t>(y) * box + x) * 3 + 1]);
}

// Keeps the covered part of a box x box RGB picture in `out`, placed relative
// to its pixel (ax, ay). False when nothing is covered, or the cover reaches
// the box's border and may have been cut.
bool Read_Cover(const unsigned char* rgb, int box, int ax, int ay, MarkStamp* out) {
  const auto cover_at = [rgb, box](int x, int y) { return Cover_At(rgb, box, x, y); };
  if (!out->Keep(box, box, ax, ay, cover_at)) return false;
  const int left = out->left + ax;
  const int top = out->top + ay;
  return left > 0 && top > 0 && left + out->width < box && top + out->height < box;
}

// What the toolkit draws for `prototype` anchored at (ax, ay) of a box x box
// offscreen pixmap, black on white, as RGB; null when it cannot be read.
unsigned char* Draw_Offscreen(int box, int ax, int ay, const MarkSurface::Prototype& prototype) {
  const Fl_Color colour = fl_color();
  Fl_Offscreen offscreen = fl_create_offscreen(box, box);
  unsigned char* rgb = nullptr;
  {
    fl_begin_offscreen(offscreen);
    fl_color(FL_WHITE);
    fl_rectf(0, 0, box, box);
    fl_color(FL_BLACK);
    prototype(ax, ay);
    rgb = fl_read_image(nullptr, 0, 0, box, box);
    fl_end_offscreen();
  }
  fl_delete_offscreen(offscreen);
  fl_color(colour);
  return rgb;
}

}  // namespace

MarkSurface::MarkSurface() : device(new Device) {}

MarkSurface::~MarkSurface() {
  device->Free_Pixmap();
  delete device;
}

// Only at scale 1: FLTK 1.4 scaled rounds every coordinate of each call on
// its own, which stamps moved by whole pixels need not match.
int MarkSurface::Scale() {
  if (Fl_Surface_Device::surface() != Fl_Display_Device::display_device()) return 0;
#if FL_API_VERSION >= 10400
  if (fl_graphics_driver->scale() != 1.0f) return 0;
#endif
  return fl_display && Render_Available() ? 1 : 0;
}



bool MarkSurface::Capture(int bx, int by, int box, int ax, int ay, const Prototype& prototype,
                          MarkStamp* out) {
  unsigned char* rgb = Draw_Offscreen(box, ax - bx, ay - by, prototype);
  if (!rgb) return false;
  const bool read = Read_Cover(rgb, box, ax - bx, ay - by, out);
  delete[] rgb;
  return read;
}

void MarkSurface::Paint(const MarkMask& mask, int x, int y) {
  if (!device->Make_Pixmap(mask.Width(), mask.Height())) return;
  Display* display = device->display;
  const MarkMask::Box box = mask.Covered();
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  // XPutImage only reads the mask.
  char* pixels = reinterpret_cast<char*>(const_cast<unsigned char*>(mask.Pixels()));
  XImage* image = XCreateImage(display, fl_visual->visual, 8, ZPixmap, 0, pixels, mask.Width(),
                               mask.Height(), 8, mask.Width());
  XPutImage(display, device->pixmap, device->gc, image, box.left, box.top, box.left, box.top,
            width, height);
  image->data = nullptr;  // the mask's own storage
  XDestroyImage(image);

  Picture window = XRenderCreatePicture(
      display, fl_window, XRenderFindVisualFormat(display, fl_visual->visual), 0, nullptr);
  if (Fl_Region clip = fl_clip_region())
    XRenderSetPictureClipRegion(display, window, static_cast<Region>(clip));
  uchar r = 0, g = 0, b = 0;
  Fl::get_color(fl_color(), r, g, b);
  const XRenderColor colour = {static_cast<unsigned short>(r * 257),
                               static_cast<unsigned short>(g * 257),
                               static_cast<unsigned short>(b * 257), 0xffff};
  Picture source = XRenderCreateSolidFill(display, &colour);
  XRenderComposite(display, PictOpOver, source, device->picture, window, 0, 0, box.left, box.top,
                   x + box.left, y + box.top, width, height);
  XRenderFreePicture(display, source);
  XRenderFreePicture(display, window);
}
