/*
 * Paints a scene straight through FLTK's global drawing state, one layer after another, so later
 * layers cover earlier ones. Begin_Scene() and End_Scene() bracket the layers and must be paired,
 * since the first pushes a clip that the second pops. Each layer function sets the colour it needs
 * itself, so none relies on what the layer before it left current.
 */
#include <FL/fl_draw.H>

#include <cstdio>
#include <limits>

#include "renderer.h"

void Begin_Scene(const Scene& scene) {
  fl_color(scene.style.canvas);
  fl_rectf(scene.x, scene.y, scene.w, scene.h);
  fl_push_clip(scene.x, scene.y, scene.w, scene.h);
}

void Draw_Curve(const Scene& scene, Curve_Stroke curve) {
  const std::vector<WindowPoint>& points = scene.curve;
  if (points.empty()) return;
  // The colour is set before the line style, because on some platforms FLTK loses the style when
  // the colour changes.
  fl_color(scene.style.curve);
  if (curve == Curve_Stroke::kOnePath) {
    fl_line_style(FL_SOLID | FL_CAP_ROUND | FL_JOIN_ROUND, scene.style.curve_width);
    fl_begin_line();
    for (const WindowPoint& p : points) fl_vertex(p.x, p.y);
    fl_end_line();
    return;
  }
  fl_line_style(FL_SOLID, scene.style.curve_width);
  for (size_t i = 1; i < points.size(); i++)
    fl_line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void Draw_Edges(const Scene& scene) {
  fl_color(scene.style.polygon);
  fl_line_style(FL_SOLID, scene.style.polygon_width);
  const std::vector<WindowPoint>& points = scene.polygon;
  // Starting at 1 makes an empty or single-point polygon draw nothing, with no unsigned underflow
  // from size() - 1.
  for (size_t i = 1; i < points.size(); i++)
    fl_line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void Draw_Circles(const Scene& scene) {
  fl_color(scene.style.circles);
  fl_line_style(FL_SOLID, scene.style.polygon_width);
  // fl_arc takes a bounding box, so half the size is subtracted: size 8 around x = 20 starts at
  // 16.
  const int size = scene.style.marker_size;
  for (const WindowPoint& c : scene.circles)
    fl_arc(c.x - size / 2, c.y - size / 2, size, size, 0, 360);
}

void Draw_Numbers(const Scene& scene) {
  fl_color(scene.style.numbers);
  // Selected on every draw, as the toolkit's own widgets do: other code may
  // leave another font current between two draws (FLTK 1.4's display of the
  // new scale after Ctrl+plus or Ctrl+minus does).
  fl_font(scene.style.font, scene.style.font_size);
  for (size_t i = 0; i < scene.numbers.size(); i++) Draw_Number(scene, i);
}

void Draw_Number(const Scene& scene, size_t i) {
  char text[std::numeric_limits<int>::digits10 + 3];  // "%d" of any int, its sign, NUL
  std::snprintf(text, sizeof text, "%d", static_cast<int>(i));
  fl_draw(text, scene.numbers[i].x, scene.numbers[i].y);
}

void End_Scene() {
  // The line style outlives this draw, so it is reset for whatever is drawn next.
  fl_line_style(FL_SOLID, 1);
  fl_pop_clip();
}

void Draw_Reference(const Scene& scene, Curve_Stroke curve) {
  Begin_Scene(scene);
  Draw_Curve(scene, curve);
  Draw_Edges(scene);
  Draw_Circles(scene);
  Draw_Numbers(scene);
  End_Scene();
}
