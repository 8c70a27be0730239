// What the widget shows, in window pixels, apart from the toolkit: a canvas
// and four layers, drawn in this order, each in one colour of its style:
// the curve's polyline, the polygon's edges, the circles around the control
// points, and their index numbers. Within a layer every mark has the same
// colour, so the order of its marks cannot change the picture; only the
// order of the layers can (docs/drawing.md).
#ifndef EDITOR_SCENE_H
#define EDITOR_SCENE_H

#include <vector>

#include <bspline/cubic_bspline.h>

#include "style.h"

struct WindowPoint {
  int x = 0;
  int y = 0;
};

struct Scene {
  int x = 0, y = 0, w = 0, h = 0;  // the canvas: the widget's box in its window
  Style style;
  std::vector<WindowPoint> curve;    // consecutive points joined, curve_width wide
  std::vector<WindowPoint> polygon;  // consecutive control points joined; empty when hidden
  std::vector<WindowPoint> circles;  // the centres, marker_size across
  // Number i's left end and baseline, above-left of circle i; empty when hidden.
  std::vector<WindowPoint> numbers;
};

// The pixel of a spline coordinate, from the canvas' origin: the floor,
// not the nearest pixel, so that a point just left of a pixel boundary
// lands in the pixel to its left.
int Pixel(int origin, float coordinate);

// Rebuilds the layers of `scene` (its box and style as they are): the curve
// of `refined`, at parameter 0 and just short of each next integer (none
// when `spline` has fewer than four points), and the control points of
// `spline`. A null `spline` leaves the layers empty.
void Build_Scene(const CubicBspline* spline, const CubicBspline& refined, bool show_polygon,
                 bool show_numbers, Scene* scene);

#endif
