// The renderer where FLTK 1.4 draws through GDI+ (its default Windows
// build). What is known of it was measured under wine, which the tests run:
// Windows' own GDI+ antialiases its circles and would need checking.
#include <FL/Fl_Graphics_Driver.H>
#include <FL/fl_draw.H>

#include "composed_marks.h"
#include "renderer.h"

namespace {

// The polyline `points` as one path, leaving out the lines of no length,
// which GDI+ draws as nothing. GDI+ makes a graphics object for every
// fl_line, most of what a line costs; under wine a path of lines gives the
// same pixels as one fl_line each.
void Draw_Path(const std::vector<WindowPoint>& points) {
  bool open = false;
  for (size_t i = 1; i < points.size(); i++) {
    const WindowPoint& a = points[i - 1];
    const WindowPoint& b = points[i];
    if (a.x == b.x && a.y == b.y) continue;
    if (!open) {
      fl_begin_line();
      fl_vertex(a.x, a.y);
      open = true;
    }
    fl_vertex(b.x, b.y);
  }
  if (open) fl_end_line();
}

Composing Gdiplus_Composing() {
  Composing how;
  how.circles = Scales::kAny;  // checked under wine at each zoom step, 0.5 to 2.4
  // GDI+ writes text through GDI, which blends a glyph's cover with a
  // contrast that depends on the colours under it (text gamma, which wine
  // copies from Windows): red over the black curve comes out at 167 where a
  // cover painted over would give 46. No mask of covers can give that.
  how.numbers = Scales::kNone;
  // Seen under wine only: GDI+ draws a circle otherwise (at scale 1, one
  // pixel more at (+2, +2) from its centre) where the centre lies above row
  // 17 or left of column 5 of what it draws into; scaled, up to 21 units
  // from the top and 5 from the left (at 1.5, of the zoom steps from 0.5 to
  // 3). Wine's circles are aliased, so drawing those later gives the same
  // picture.
  how.edge_margin = 22;
  // FLTK's GDI driver premultiplies an image by (c * a) >> 8, which makes
  // full alpha 254. Each pixel is painted once: the bitmap's get alpha 0 in
  // the image (forced to paint both, the start picture's circles come out
  // at 254 under wine, which the renderer test catches).
  how.full_cover_as_bitmap = true;
  // FLTK's GDI driver gives an image of W units int((W + 1) * scale) pixels
  // off whole scales (Fl_GDI_Graphics_Driver::cache_size) and resamples it
  // to that, but clips an RGBA image to its W units.
  how.image_a_unit_wider = true;
  return how;
}

}  // namespace

struct Renderer::Parts {
  ComposedMarks marks{Gdiplus_Composing()};
};

Renderer::Renderer() : parts(new Parts) {}
Renderer::~Renderer() = default;

void Renderer::Draw_One_By_One(const Scene& scene) {
  Draw_Reference(scene, Curve_Stroke::kOnePath);
}

void Renderer::Draw(const Scene& scene) {
  Begin_Scene(scene);
  Draw_Curve(scene, Curve_Stroke::kOnePath);
  // Measured at lines one pixel wide (width 1 at scale 1): wider, a path's
  // joins differ.
  if (scene.style.polygon_width != 1 || fl_graphics_driver->scale() != 1.0f) {
    Draw_Edges(scene);
  } else {
    fl_color(scene.style.polygon);
    fl_line_style(FL_SOLID, 1);
    Draw_Path(scene.polygon);
  }
  composed = parts->marks.Draw(scene);
  if (!composed) {
    Draw_Circles(scene);
    Draw_Numbers(scene);
  }
  End_Scene();
}
