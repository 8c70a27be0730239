// The renderer where FLTK 1.4 draws through Cairo (its default Linux build,
// on X11 and on Wayland). Everything is antialiased, and each paint rounds
// to 8 bits: composed marks match those drawn one by one to within that.
#include <FL/fl_draw.H>

#include "composed_marks.h"
#include "renderer.h"

namespace {

Composing Cairo_Composing() {
  Composing how;
  // Checked at FLTK's scales from 0.5 to 2.4 (the renderer test) and
  // Wayland's buffer scale 2. Off whole scales:
  // - Cairo rounds each glyph to the nearest device pixel, one to the right
  //   or below the stamp at some phases of a text's unit (its shift measured);
  // - it pads an image with its last row and column up to a clip that ends
  //   part of the way into a pixel (the image ends in a clear row and column).
  how.circles = how.numbers = Scales::kAny;
  return how;
}

}  // namespace

struct Renderer::Parts {
  ComposedMarks marks{Cairo_Composing()};
};

Renderer::Renderer() : parts(new Parts) {}
Renderer::~Renderer() = default;

void Renderer::Draw_One_By_One(const Scene& scene) {
  Draw_Reference(scene, Curve_Stroke::kOnePath);
}

void Renderer::Draw(const Scene& scene) {
  Begin_Scene(scene);
  Draw_Curve(scene, Curve_Stroke::kOnePath);
  // Cairo draws nothing for a line of no length, yet the call costs as much
  // as any other, and at tens of thousands of points most polygon edges
  // join points of one pixel.
  fl_color(scene.style.polygon);
  fl_line_style(FL_SOLID, scene.style.polygon_width);
  const std::vector<WindowPoint>& points = scene.polygon;
  for (size_t i = 1; i < points.size(); i++) {
    const WindowPoint& a = points[i - 1];
    const WindowPoint& b = points[i];
    if (a.x != b.x || a.y != b.y) fl_line(a.x, a.y, b.x, b.y);
  }
  composed = parts->marks.Draw(scene);
  if (!composed) {
    Draw_Circles(scene);
    Draw_Numbers(scene);
  }
  End_Scene();
}
