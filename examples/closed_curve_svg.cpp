// A smooth closed curve through hand-placed points: the spline that
// interpolates them, its length, and the curve written as an SVG drawing,
// with the points marked on it.
//
//   closed_curve_svg [FILE]    writes FILE (default closed_curve.svg)
#include <cstdio>
#include <string>

#include <bspline/cubic_bspline.h>

int main(int argc, char** argv) {
  const char* file = argc > 1 ? argv[1] : "closed_curve.svg";
  // Six points in SVG's coordinates: x to the right, y downward.
  const float points[6][2] = {{60, 150}, {150, 50}, {260, 90}, {340, 40}, {350, 190}, {180, 250}};

  // The points go into a spline as a polygon; Interpolate then gives the
  // control points whose closed curve passes through point i at t = i.
  CubicBspline curve(2, true);
  for (const float* point : points) curve.Append_Control(point);
  curve.Interpolate(curve);

  std::printf("length: %.2f\n", curve.Arc_Length());
  float low[2], high[2];
  curve.Bounds(low, high);
  std::printf("bounds: (%.2f, %.2f) to (%.2f, %.2f)\n", low[0], low[1], high[0], high[1]);

  // Every segment of the curve is one cubic Bezier: "M", one "C" each, "Z".
  const std::string path = curve.Svg_Path();
  std::FILE* out = std::fopen(file, "w");
  if (out == nullptr) {
    std::perror(file);
    return 1;
  }
  std::fprintf(out,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\" "
               "viewBox=\"0 0 400 300\">\n"
               "  <rect width=\"400\" height=\"300\" fill=\"white\"/>\n"
               "  <path d=\"%s\" fill=\"none\" stroke=\"black\" stroke-width=\"3\"/>\n",
               path.c_str());
  for (const float* point : points) {
    std::fprintf(out, "  <circle cx=\"%g\" cy=\"%g\" r=\"5\" fill=\"red\"/>\n", point[0], point[1]);
  }
  std::fprintf(out, "</svg>\n");
  std::fclose(out);
  std::printf("wrote %s: %d segments\n", file, curve.Segment_Count());
  return 0;
}
