// Composed marks on a backend that composes nothing (GDI+, GDI, Quartz):
// Scale() says so, and the widget draws each mark on its own.
#include "mark_surface.h"

#include "drawing_backend.h"

#if !defined(BSPLINE_DRAWS_THROUGH_CAIRO) && !defined(BSPLINE_DRAWS_THROUGH_XLIB)

struct MarkSurface::Device {};

MarkSurface::MarkSurface() : device(nullptr) {}
MarkSurface::~MarkSurface() {}
int MarkSurface::Scale() { return 0; }
bool MarkSurface::Glyphs_Add_Up() const { return false; }
bool MarkSurface::Exact() const { return false; }
bool MarkSurface::Capture(int, int, int, int, int, const Prototype&, MarkStamp*) { return false; }
void MarkSurface::Paint(const MarkMask&, int, int) {}

#endif
