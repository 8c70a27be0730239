// The build's Renderer against the reference renderer (one toolkit call per
// mark), in a real window: the same scenes drawn both ways must give the
// same pixels, to the bit where the backend's lines and circles are aliased
// (Xlib, GDI), within the rounding of antialiased paints elsewhere. At every
// scale FLTK 1.4 steps through, and in a second style whose numbers are blue
// and circles red, which only the order of the layers decides.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <bspline/cubic_bspline.h>
#include "renderer.h"
#include "scene.h"
#include "spline_test_support.h"

namespace {

const int kWidth = 300;  // the canvas, in FLTK units: at scale 3 it still fits the screen
const int kHeight = 200;

const std::string kDrawing = BSPLINE_TEST_DRAWING;
// The largest difference allowed in any channel: Cairo and GDI+ round each
// antialiased paint to 8 bits, and composing paints in another grouping.
const int kTolerance = kDrawing == "xlib" || kDrawing == "gdi" ? 0 : 2;
// Where hundreds of antialiased numbers of another colour than the circles
// pile on one pixel the roundings add up further (each paint through Cairo
// drops a glyph's faintest cover, the composed mask keeps it): measured,
// one pixel of a scene of 32768 points 3 or 4 apart at scale 1, and 5 or 6
// apart at 0.8, 0.9 and 4/3 with 8192 points. Up to this share of the
// pixels may differ by up to kPiledApart.
const double kPiledShare = 1e-4;
const int kPiledApart = 3 * kTolerance;

// Draws `scene` in its box through the reference or through `renderer`.
class Scene_Canvas : public Fl_Widget {
 public:
  Scene_Canvas() : Fl_Widget(0, 0, kWidth, kHeight) {}
  void draw() override {
    scene.x = x();
    scene.y = y();
    scene.w = w();
    scene.h = h();
    if (reference) {
      Renderer::Draw_One_By_One(scene);
    } else {
      renderer.Draw(scene);
    }
    draws++;
  }
  Scene scene;
  Renderer renderer;
  bool reference = false;
  int draws = 0;
};

// A picture in device pixels, RGB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() : window(0, 0, kWidth, kHeight, "renderer test") {
    window.begin();
    canvas = new Scene_Canvas;
    window.end();
    window.show();
    window.wait_for_expose();
  }
  ~RendererTest() override {
    window.hide();
    Fl::check();
  }

  // The screen's scale for the window; set to the one it already has, FLTK
  // under wine leaves the window undrawn.
  void Set_Scale(float scale) {
#if FL_API_VERSION >= 10400
    if (Fl::screen_scale(window.screen_num()) == scale) return;
    Fl::screen_scale(window.screen_num(), scale);
    Fl::check();
#else
    (void)scale;
#endif
  }

  // The window's pixels after the canvas drew itself once more.
  Picture Draw(bool reference) {
    canvas->reference = reference;
    const int before = canvas->draws;
    canvas->redraw();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (canvas->draws == before && std::chrono::steady_clock::now() < deadline) Fl::wait(0.05);
    EXPECT_GT(canvas->draws, before) << "the canvas was not drawn";
    Fl::check();
    return Read_Window();
  }

  Picture Read_Window() {
    Picture picture;
    window.make_current();
#if FL_API_VERSION >= 10400
    std::unique_ptr<Fl_RGB_Image> image(fl_capture_window(&window, 0, 0, kWidth, kHeight));
    if (!image) return picture;
    picture.width = image->data_w();
    picture.height = image->data_h();
    const int depth = image->d();
    const int stride = image->ld() ? image->ld() : picture.width * depth;
    const auto* pixels = reinterpret_cast<const unsigned char*>(image->data()[0]);
    for (int y = 0; y < picture.height; y++)
      for (int x = 0; x < picture.width; x++)
        for (int c = 0; c < 3; c++) picture.rgb.push_back(pixels[y * stride + x * depth + c]);
#else
    picture.width = kWidth;
    picture.height = kHeight;
    picture.rgb.resize(static_cast<size_t>(kWidth) * kHeight * 3);
    fl_read_image(picture.rgb.data(), 0, 0, kWidth, kHeight);
#endif
    return picture;
  }

  // Draws `scene` both ways and checks the pictures against each other.
  void Compare(const Scene& scene, const std::string& name) {
    SCOPED_TRACE(name);
    canvas->scene = scene;
    const Picture expected = Draw(true);
    const Picture found = Draw(false);
    ASSERT_EQ(found.width, expected.width);
    ASSERT_EQ(found.height, expected.height);
    ASSERT_GT(found.width, 0);
    int differing = 0, piled = 0, worst = 0, first_x = -1, first_y = -1, lost_colour = 0, inked = 0;
    for (int y = 0; y < found.height; y++) {
      for (int x = 0; x < found.width; x++) {
        const size_t i = (static_cast<size_t>(y) * found.width + x) * 3;
        int apart = 0;
        for (int c = 0; c < 3; c++)
          apart = std::max(apart, std::abs(found.rgb[i + c] - expected.rgb[i + c]));
        piled += apart > kTolerance && apart <= kPiledApart;
        if (apart > kPiledApart && differing++ == 0) {
          first_x = x;
          first_y = y;
        }
        worst = std::max(worst, apart);
        // Where the circles are aliased in an antialiasing backend (GDI+
        // under wine), a pixel that the reference paints in a pure colour
        // is wholly covered, and that colour whatever the rounding: an
        // image of full alpha painted over the bitmap of those pixels would
        // make red 254 there, within the tolerance, but caught here.
        const bool pure = Pure(&expected.rgb[i]);
        inked += pure && !White(&expected.rgb[i]);
        lost_colour += pure && apart != 0 && kDrawing == "gdiplus";
      }
    }
    EXPECT_EQ(differing, 0) << "pixels differ by up to " << worst << ", the first at (" << first_x
                            << ", " << first_y << ")";
    EXPECT_LE(piled, kPiledShare * found.width * found.height)
        << "pixels differ by up to " << worst;
    EXPECT_EQ(lost_colour, 0) << "pixels of a pure colour changed";
    EXPECT_GT(inked, 0) << "nothing was drawn";
  }

  static bool White(const unsigned char* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
  // White, black, red or blue: a mark's own colour, or the canvas.
  static bool Pure(const unsigned char* p) {
    for (int c = 0; c < 3; c++)
      if (p[c] != 0 && p[c] != 255) return false;
    return (p[0] == 255) + (p[1] == 255) + (p[2] == 255) != 2;
  }

  Fl_Window window;
  Scene_Canvas* canvas;
};

// The editor's start polygon, fitted into the canvas.
CubicBspline Start_Spline() {
  return Spline_From_Parts({{60, 50}, {60, 170}, {240, 50}, {240, 170}}, true);
}

Scene Scene_Of(const CubicBspline& spline, bool polygon, bool numbers, const Style& style) {
  Scene scene;
  scene.style = style;
  CubicBspline refined(2, true);
  if (spline.N() >= 4) spline.RefineTolerance(refined, style.flatness);
  Build_Scene(&spline, refined, polygon, numbers, &scene);
  return scene;
}

// The scenes of the comparison: the start, after 1 to 13 presses of 'r',
// random drags, marks along the four edges and on row and column 0, and
// numbers over circles and lines.
std::vector<std::pair<std::string, Scene>> Scenes(const Style& style) {
  std::vector<std::pair<std::string, Scene>> scenes;
  CubicBspline spline = Start_Spline();
  scenes.push_back({"start", Scene_Of(spline, true, true, style)});
  scenes.push_back({"start, numbers hidden", Scene_Of(spline, true, false, style)});
  for (int presses = 1; presses <= 13; presses++) {
    spline.Refine(spline);
    if (presses % 2 == 1)
      scenes.push_back(
          {std::to_string(presses) + " presses of r", Scene_Of(spline, true, true, style)});
  }
  scenes.push_back({"13 presses, polygon hidden", Scene_Of(spline, false, true, style)});
  std::mt19937 random(32);
  CubicBspline dragged = Start_Spline();
  for (int i = 0; i < 4; i++) dragged.Refine(dragged);
  std::uniform_real_distribution<float> x(-20, kWidth + 20), y(-20, kHeight + 20);
  for (int drag = 0; drag < 6; drag++) {
    for (int k = 0; k < 8; k++) {
      const float p[2] = {x(random), y(random)};
      dragged.Set_Control(p, static_cast<uint16_t>(random() % dragged.N()));
    }
    scenes.push_back({"random drag " + std::to_string(drag), Scene_Of(dragged, true, true, style)});
  }
  Points edges;
  for (int x = -4; x <= kWidth + 4; x += 23) edges.push_back({float(x), 0});
  for (int y = 0; y <= kHeight + 4; y += 19) edges.push_back({float(kWidth - 1), float(y)});
  for (int x = kWidth; x >= -4; x -= 29) edges.push_back({float(x), float(kHeight - 1)});
  for (int y = kHeight; y >= 0; y -= 17) edges.push_back({0.5f, float(y)});
  scenes.push_back(
      {"along the edges", Scene_Of(Spline_From_Parts(edges, true), true, true, style)});
  // Numbers of two and three digits, piled over circles and edges.
  Points piled;
  for (int i = 0; i < 300; i++) piled.push_back({100.0f + (i % 13) * 3.0f, 80.0f + (i % 7) * 4.0f});
  scenes.push_back({"numbers over circles and lines",
                    Scene_Of(Spline_From_Parts(piled, false), true, true, style)});
  return scenes;
}

// The scales FLTK 1.4's zoom keys step through, and 1.25 (a 120 dpi desktop).
// Plain GDI draws the reference alone: scale 1 there.
std::vector<float> Scales() {
#if FL_API_VERSION >= 10400
  if (kDrawing == "gdi") return {1.0f};
  if (Fl::screen_scaling_supported())
    return {1.0f,  0.5f,     2.0f / 3, 0.8f, 0.9f, 1.1f, 1.2f,
            1.25f, 4.0f / 3, 1.5f,     1.7f, 2.0f, 2.4f, 3.0f};
#endif
  return {1.0f};
}

// Whether the build's renderer composes its circles at `scale`, which the
// same pictures cannot tell: where that is proven at every scale, and
// through Cairo at whole ones.
bool Composes_At(float scale) {
  if (kDrawing == "xlib" || kDrawing == "gdiplus") return true;
  return kDrawing == "cairo" && scale == std::floor(scale);
}

TEST_F(RendererTest, DrawsTheReferencesPictureAtEveryScale) {
  Style blue_numbers;
  blue_numbers.numbers = kBlue;
  for (float scale : Scales()) {
    Set_Scale(scale);
    int composed = 0;
    for (const Style& style : {Style(), blue_numbers}) {
      const std::string style_name = style.numbers == kBlue ? ", blue numbers" : "";
      for (const auto& named : Scenes(style)) {
        Compare(named.second, named.first + style_name + ", scale " + std::to_string(scale));
        if (HasFatalFailure()) return;
        composed += canvas->renderer.Composed();
      }
    }
    if (Composes_At(scale)) {
      EXPECT_GT(composed, 0) << "nothing was composed at scale " << scale;
    }
  }
}

// Lines in every direction and across the window's edges, widths 1, 2 and
// 4, at every scale: the polygon's edges as the build's renderer sends them
// (segment lists through Xlib, paths through GDI+) against one fl_line each.
TEST_F(RendererTest, DrawsTheToolkitsOwnLines) {
  Points star;
  const int steps[][2] = {{1, 0},  {2, 1},  {1, 1},  {1, 2},   {0, 1},   {-1, 2},
                          {-1, 1}, {-2, 1}, {-1, 0}, {-2, -1}, {-1, -1}, {-1, -2},
                          {0, -1}, {1, -2}, {1, -1}, {2, -1}};
  for (int length : {140, 4}) {
    for (const auto& step : steps) {
      star.push_back({120, 90});
      star.push_back({120.0f + static_cast<float>(step[0] * length) / 2,
                      90.0f + static_cast<float>(step[1] * length) / 2});
    }
  }
  const int r = kWidth - 1, b = kHeight - 1;
  const Points leaving = {{10, 0},        {90, 0},   {90, -1},    {10, -1},      {0, 10},
                          {0, 90},        {-1, 90},  {-1, 10},    {20, b},       {120, b},
                          {120, kHeight}, {r, 20},   {r, 120},    {kWidth, 120}, {-40, 30},
                          {60, 30},       {400, 50}, {70, -50},   {70, 60},      {80, 500},
                          {-30, -20},     {50, 40},  {31000, 95}, {120, 90},     {100, -31000},
                          {0, 0},         {0, 0},    {-1, -1},    {50, 50}};
  for (float scale : Scales()) {
    Set_Scale(scale);
    for (int width : {1, 2, 4}) {
      for (const Points* points : std::vector<const Points*>{&star, &leaving}) {
        Style style;
        style.polygon_width = width;
        Scene scene;
        scene.style = style;
        for (const auto& p : *points) scene.polygon.push_back(WindowPoint{int(p[0]), int(p[1])});
        Compare(scene, "lines " + std::to_string(points->size()) + ", width " +
                           std::to_string(width) + ", scale " + std::to_string(scale));
        if (HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
