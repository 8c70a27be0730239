// The widget that shows one two-dimensional CubicBspline and lets the user
// edit it: its Scene (the curve, the polygon, the circles and numbers of
// the control points) drawn by the build's Renderer. Spline coordinates are
// pixels from the widget's top-left corner, y downward.
//
// Mouse: a press less than 10 pixels from a control point picks the nearest
// one, dragging puts it under the pointer, releasing drops it. Keys: 'r'
// subdivides the control polygon once, 'p' shows or hides the polygon, 'l'
// the numbers, 'q' ends the program with status 0; others go to the toolkit.
// The handler never draws: an edit sets `refine_pending` and asks for a
// redraw, and the next draw refines and builds the Scene.
#ifndef EDITOR_SPLINE_WIDGET_H
#define EDITOR_SPLINE_WIDGET_H

#include <FL/Fl_Widget.H>

#include <bspline/cubic_bspline.h>

#include "renderer.h"
#include "scene.h"

class SplineWidget : public Fl_Widget {
 public:
  // `edited` is not owned and may be null (the widget then shows only white).
  SplineWidget(int x, int y, int w, int h, const char* label, CubicBspline* edited);
  virtual ~SplineWidget();

  void draw() override;
  int handle(int event) override;

  // Shows and edits another spline from now on; the previous one is untouched.
  void Set_Spline(CubicBspline* edited);
  // The index of the control point nearest to (x, y) among those strictly
  // less than 10 pixels away, the lowest index on a tie; -1 when there is none.
  int Nearest_Control(int x, int y);
  // The refined copy the curve is drawn from, as the last draw left it (empty
  // before the first curve). Read-only: the tests see through it how far the
  // widget subdivides, which the drawn picture cannot show to the pixel.
  const CubicBspline& Refined() const { return refined; }
  // Whether the last draw composed the circles and numbers (Renderer).
  bool Marks_Composed() const { return renderer.Composed(); }

 protected:
  // The scene of the spline as it stands, refined first if an edit made the
  // refined copy stale.
  const Scene& Current_Scene();

 private:
  void Drag_Selected_To(int x, int y);
  int Key_Command(int key);
  void Subdivide();

  CubicBspline* spline;  // the edited spline, owned by the caller
  CubicBspline refined;  // `spline` subdivided until flat; only the curve is drawn from it
  bool refine_pending;   // `refined` is stale: rebuild it before the next curve
  bool show_numbers;     // draw the index numbers; 'l' toggles it
  bool show_polygon;     // draw the polygon edges; 'p' toggles it
  int selected;          // index of the point being dragged, -1 for none
  Scene scene;           // what the last draw showed, its storage kept
  Renderer renderer;     // the build's, for its backend
};

#endif
