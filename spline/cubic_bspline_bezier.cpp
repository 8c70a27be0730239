// Each segment of a uniform cubic B-spline as the cubic Bezier curve it is,
// and the whole curve as an SVG path of those Beziers.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "float_arithmetic_check.h"

namespace {

// The Bezier control points of the segment with B-spline control points
// p0 .. p3, one coordinate: the knot points (p0 + 4 p1 + p2) / 6 and
// (p1 + 4 p2 + p3) / 6 at the ends, the thirds of the middle edge between.
// In double, rounded once to float. The last of a segment is the first of
// the next by the same expression, so the two agree bit for bit.
void Bezier_Coordinates(double p0, double p1, double p2, double p3, float b[4]) {
  b[0] = static_cast<float>((p0 + 4.0 * p1 + p2) / 6.0);
  b[1] = static_cast<float>((2.0 * p1 + p2) / 3.0);
  b[2] = static_cast<float>((p1 + 2.0 * p2) / 3.0);
  b[3] = static_cast<float>((p1 + 4.0 * p2 + p3) / 6.0);
}

// x,y in the shortest decimal form that reads back as the same floats.
// (Strings here grow by std::string's own members alone, not its member
// templates, which a build without inlining would export from the library.)
void Append_Point(std::string& text, const float* xy) {
  char buffer[64];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, xy[0]).ptr;
  *end++ = ',';
  end = std::to_chars(end, buffer + sizeof buffer, xy[1]).ptr;
  text.append(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace

void CubicBspline::Bezier_Segments(float* out) const {
  if (!Has_Curve()) throw new GenericException("CubicBspline::Bezier_Segments - No curve");
  const int32_t segments = Segment_Count();
  const size_t stride = d;
  for (int32_t i = 0; i < segments; i++) {
    const float* p[4];
    Segment_Points(i, p);
    float* segment = out + 4 * stride * static_cast<size_t>(i);
    for (uint16_t j = 0; j < d; j++) {
      float b[4];
      Bezier_Coordinates(p[0][j], p[1][j], p[2][j], p[3][j], b);
      for (size_t k = 0; k < 4; k++) segment[k * stride + j] = b[k];
    }
  }
}

std::string CubicBspline::Svg_Path() const {
  if (d != 2) throw new GenericException("CubicBspline::Svg_Path - Dimension not 2");
  if (!Has_Curve()) throw new GenericException("CubicBspline::Svg_Path - No curve");
  for (uint16_t i = 0; i < n; i++) {
    if (!std::isfinite(c[i][0]) || !std::isfinite(c[i][1])) {
      throw new GenericException("CubicBspline::Svg_Path - Control point not finite");
    }
  }
  const int32_t segments = Segment_Count();
  std::vector<float> bezier(8 * static_cast<size_t>(segments));
  Bezier_Segments(bezier.data());
  std::string path;
  path += "M ";
  Append_Point(path, &bezier[0]);
  for (int32_t i = 0; i < segments; i++) {
    const float* segment = &bezier[8 * static_cast<size_t>(i)];
    path += " C ";
    Append_Point(path, segment + 2);
    path += ' ';
    Append_Point(path, segment + 4);
    path += ' ';
    Append_Point(path, segment + 6);
  }
  if (loop) path += " Z";
  return path;
}
