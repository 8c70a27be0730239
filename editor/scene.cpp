#include "scene.h"

#include <cmath>
#include <cstdint>

namespace {

// The parameter at which segment i - 1 of a refined spline of `count` points
// is drawn to: just short of i, so that an open spline's last segment stays
// inside its domain, t < count - 3. From 2^15 on, i - 0.001 rounds back up to
// i in float; the last segment of an open spline that long ends at the
// largest float below count - 3 instead, rather than fail to evaluate.
float Segment_End(int i, int count, bool loop) {
  const float t = static_cast<float>(i) - 0.001f;
  const float open_end = static_cast<float>(count - 3);
  if (!loop && t >= open_end) return std::nextafter(open_end, 0.0f);
  return t;
}

WindowPoint Pixel_Of(const Scene& scene, const float p[2]) {
  return WindowPoint{Pixel(scene.x, p[0]), Pixel(scene.y, p[1])};
}

// One point at 0 and one per unit of the parameter: the whole period of a
// closed spline, the domain [0, count - 3) of an open one.
void Build_Curve(const CubicBspline& refined, Scene* scene) {
  const int count = refined.N();
  const bool loop = refined.Loop();
  const int segments = loop ? count : count - 3;
  float point[2];
  refined.EvaluatePoint(0.0f, point);
  scene->curve.push_back(Pixel_Of(*scene, point));
  for (int i = 1; i <= segments; i++) {
    refined.EvaluatePoint(Segment_End(i, count, loop), point);
    scene->curve.push_back(Pixel_Of(*scene, point));
  }
}

}  // namespace

int Pixel(int origin, float coordinate) {
  return origin + static_cast<int>(std::floor(static_cast<double>(coordinate)));
}

void Build_Scene(const CubicBspline* spline, const CubicBspline& refined, bool show_polygon,
                 bool show_numbers, Scene* scene) {
  scene->curve.clear();
  scene->polygon.clear();
  scene->circles.clear();
  scene->numbers.clear();
  if (!spline) return;
  const int count = spline->N();
  // Fewer than four points make no curve.
  if (count >= 4) Build_Curve(refined, scene);
  const int half = scene->style.marker_size / 2;
  for (int i = 0; i < count; i++) {
    float p[2];
    spline->C(static_cast<uint16_t>(i), p);
    const WindowPoint centre = Pixel_Of(*scene, p);
    scene->circles.push_back(centre);
    if (show_numbers) scene->numbers.push_back(WindowPoint{centre.x - half, centre.y - half});
  }
  // No edge closes the polygon, even on a closed spline.
  if (show_polygon) scene->polygon = scene->circles;
}
