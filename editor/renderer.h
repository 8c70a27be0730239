// Drawing a Scene with the toolkit inside a widget's draw(): the canvas
// filled and clipped to, then the layers in order. Draw_Reference() makes
// one toolkit call per mark; Renderer is the build's own, one file per
// backend (xlib_renderer.cpp, ...): the same picture, with fewer calls
// where that is proven for the backend.
#ifndef EDITOR_RENDERER_H
#define EDITOR_RENDERER_H

#include <cstddef>
#include <memory>

#include "scene.h"

// How the curve's polyline goes to the toolkit: one fl_line a segment, or,
// where the backend antialiases, one path with round joins and ends, since
// separately antialiased segments leave seams or gaps at every joint.
enum class Curve_Stroke { kSegments, kOnePath };

// Draws `scene` with one fl_line, fl_arc or fl_draw per edge, circle and
// number, layer by layer.
void Draw_Reference(const Scene& scene, Curve_Stroke curve);

// The parts of the reference that renderers share: the canvas, a layer
// each, and the end, which leaves the line style solid and 1 wide.
void Begin_Scene(const Scene& scene);
void Draw_Curve(const Scene& scene, Curve_Stroke curve);
void Draw_Edges(const Scene& scene);
void Draw_Circles(const Scene& scene);
void Draw_Numbers(const Scene& scene);
// Number i at its anchor, in the current colour and font.
void Draw_Number(const Scene& scene, size_t i);
void End_Scene();

class Renderer {
 public:
  Renderer();
  ~Renderer();

  // Draws `scene` as Draw_One_By_One() would.
  void Draw(const Scene& scene);
  // Draws `scene` through Draw_Reference(), stroking the curve as this
  // backend needs: the tests' reference picture.
  static void Draw_One_By_One(const Scene& scene);
  // Whether the last Draw() composed the circles: the picture is the same
  // either way, so only this tells the tests that the fast path ran.
  bool Composed() const { return composed; }

 private:
  struct Parts;  // the backend's own
  std::unique_ptr<Parts> parts;
  bool composed = false;
};

#endif
