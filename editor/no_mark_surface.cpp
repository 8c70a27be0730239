// Composed marks on a backend that composes nothing (GDI+, GDI, Quartz):
// Scale() says so, and the widget draws each mark on its own.
#include "mark_surface.h"

struct MarkSurface::Device {};

MarkSurface::MarkSurface() : device(nullptr) {}
MarkSurface::~MarkSurface() {}
int MarkSurface::Scale() { return 0; }
bool MarkSurface::Capture(int, int, int, int, int, const Prototype&, MarkStamp*) { return false; }
void MarkSurface::Paint(const MarkMask&, int, int) {}
