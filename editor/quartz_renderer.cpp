// The renderer where FLTK draws through Quartz (macOS): the reference, as
// nothing faster is proven there. Quartz antialiases, so the curve is one
// path.
#include "renderer.h"

struct Renderer::Parts {};

Renderer::Renderer() : parts(new Parts) {}
Renderer::~Renderer() = default;

void Renderer::Draw_One_By_One(const Scene& scene) {
  Draw_Reference(scene, Curve_Stroke::kOnePath);
}

void Renderer::Draw(const Scene& scene) { Draw_One_By_One(scene); }
