// What the end-to-end tests ask of the editor, apart from its drawing: the
// widget as the program makes it, or, when the environment names a file in
// BSPLINE_REPORT_DRAWS, one that appends after each draw whether it
// composed ("marks composed" or "marks one by one"; a file rather than
// stderr, which a Windows GUI program lacks), and that draws through the
// reference renderer when BSPLINE_DRAW_ONE_BY_ONE is set. Only the tests set
// them.
#ifndef EDITOR_DRAW_PROBE_H
#define EDITOR_DRAW_PROBE_H

#include "spline_widget.h"

SplineWidget* New_Spline_Widget(int x, int y, int w, int h, const char* label,
                                CubicBspline* edited);

#endif
