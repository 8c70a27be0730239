// The renderer where FLTK draws through GDI (FLTK 1.3 on Windows, 1.4 built
// without GDI+): the reference, as nothing faster is proven there. Lines are
// aliased, so the curve goes one segment at a time.
#include "renderer.h"

struct Renderer::Parts {};

Renderer::Renderer() : parts(new Parts) {}
Renderer::~Renderer() = default;

void Renderer::Draw_One_By_One(const Scene& scene) {
  Draw_Reference(scene, Curve_Stroke::kSegments);
}

void Renderer::Draw(const Scene& scene) { Draw_One_By_One(scene); }
