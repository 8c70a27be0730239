// BSPLINE_API marks the classes that the shared library exports.
//
// The library is built with every symbol hidden by default, so only what
// carries BSPLINE_API is visible to programs that link the shared library.
// Whoever compiles against a shared build defines BSPLINE_SHARED (the CMake
// target bspline::spline and bspline.pc pass it on); the library's own build
// also defines BSPLINE_BUILDING_LIBRARY. On Windows that gives
// __declspec(dllexport) while the DLL is built and __declspec(dllimport) in
// its consumers; elsewhere, default visibility. A static build needs neither
// definition, and the macro is then empty.
#ifndef SPLINE_EXPORT_H
#define SPLINE_EXPORT_H

#if !defined(BSPLINE_SHARED)
#define BSPLINE_API
#elif defined(_WIN32) || defined(__CYGWIN__)
#if defined(BSPLINE_BUILDING_LIBRARY)
#define BSPLINE_API __declspec(dllexport)
#else
#define BSPLINE_API __declspec(dllimport)
#endif
#else
#define BSPLINE_API __attribute__((visibility("default")))
#endif

#endif
