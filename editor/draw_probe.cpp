/*
 * Picks the widget once, at creation, so that without a report file no draw pays for the probing.
 */
#include "draw_probe.h"

#include <cstdio>
#include <cstdlib>

namespace {

class Probed_Widget : public SplineWidget {
 public:
  Probed_Widget(int x, int y, int w, int h, const char* label, CubicBspline* edited, std::FILE* to)
      : SplineWidget(x, y, w, h, label, edited),
        report(to),
        one_by_one(std::getenv("BSPLINE_DRAW_ONE_BY_ONE") != nullptr) {}
  void draw() override {
    if (one_by_one) {
      Renderer::Draw_One_By_One(Current_Scene());
    } else {
      SplineWidget::draw();
    }
    // Asked after the drawing, so that the line written tells of this frame.
    const bool composed = !one_by_one && Marks_Composed();
    std::fputs(composed ? "marks composed\n" : "marks one by one\n", report);
    // Nothing here closes the file, so each line is pushed out at once.
    std::fflush(report);
  }

 private:
  std::FILE* report;  // open until the program ends
  bool one_by_one;
};

}  // namespace

SplineWidget* New_Spline_Widget(int x, int y, int w, int h, const char* label,
                                CubicBspline* edited) {
  const char* path = std::getenv("BSPLINE_REPORT_DRAWS");
  std::FILE* report = path ? std::fopen(path, "a") : nullptr;
  // Also taken when the file cannot be opened; BSPLINE_DRAW_ONE_BY_ONE then has no effect, as only
  // Probed_Widget reads it.
  if (!report) return new SplineWidget(x, y, w, h, label, edited);
  return new Probed_Widget(x, y, w, h, label, edited, report);
}
