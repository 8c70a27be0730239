// Which backend the toolkit draws through, from its own headers:
// BSPLINE_DRAWS_THROUGH_CAIRO for FLTK 1.4's default build (Wayland and
// X11), BSPLINE_DRAWS_THROUGH_XLIB for FLTK 1.3 on X11 and FLTK 1.4 built
// for X11 alone; neither for GDI, GDI+ and Quartz.
#ifndef EDITOR_DRAWING_BACKEND_H
#define EDITOR_DRAWING_BACKEND_H

#include <FL/Fl.H>
#if FL_API_VERSION >= 10400
#include <FL/fl_config.h>  // FLTK_USE_CAIRO, FLTK_USE_X11, FLTK_USE_WAYLAND
#endif

#if defined(FLTK_USE_CAIRO)
#define BSPLINE_DRAWS_THROUGH_CAIRO 1
#elif FL_API_VERSION >= 10400 && defined(FLTK_USE_X11) && !defined(FLTK_USE_WAYLAND)
#define BSPLINE_DRAWS_THROUGH_XLIB 1
#elif FL_API_VERSION < 10400 && !defined(_WIN32) && !defined(__APPLE__)
#define BSPLINE_DRAWS_THROUGH_XLIB 1
#endif

#endif
