// LineBatch against the toolkit's own fl_line, in a real window: the same
// lines, drawn each way, must give the same pixels. Through Xlib the batch
// sends segment lists with the ends FLTK's own line drawing would send
// (editor/xlib_segments.cpp), so a toolkit release that changed those rules
// fails here; elsewhere the batch leaves lines of no length out where the
// backend draws nothing for them.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "line_batch.h"

namespace {

const int kWidth = 240;
const int kHeight = 180;

using Line = std::array<int, 4>;  // x0, y0, x1, y1

// Draws `lines` in red, `width` wide, on white: through a LineBatch, or one
// fl_line each.
class Line_Canvas : public Fl_Widget {
 public:
  Line_Canvas() : Fl_Widget(0, 0, kWidth, kHeight) {}
  void draw() override {
    fl_color(FL_WHITE);
    fl_rectf(x(), y(), w(), h());
    fl_push_clip(x(), y(), w(), h());
    fl_color(FL_RED);
    fl_line_style(FL_SOLID, width);
    LineBatch batch;
    for (const Line& line : lines) {
      if (batched) {
        batch.Add(line[0], line[1], line[2], line[3]);
      } else {
        fl_line(line[0], line[1], line[2], line[3]);
      }
    }
    batch.Draw(width);
    fl_line_style(FL_SOLID, 1);
    fl_pop_clip();
    draws++;
  }
  std::vector<Line> lines;
  int width = 1;
  bool batched = false;
  int draws = 0;
};

class LineBatchTest : public ::testing::Test {
 protected:
  LineBatchTest() : window(0, 0, kWidth, kHeight, "line batch test") {
    window.begin();
    canvas = new Line_Canvas;
    window.end();
    window.show();
    window.wait_for_expose();
  }
  ~LineBatchTest() override {
    window.hide();
    Fl::check();
  }

  // The window's pixels, RGB, after the canvas drew itself once more.
  std::vector<unsigned char> Picture() {
    const int before = canvas->draws;
    canvas->redraw();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (canvas->draws == before && std::chrono::steady_clock::now() < deadline) Fl::wait(0.05);
    EXPECT_GT(canvas->draws, before) << "the canvas was not drawn";
    std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    window.make_current();
    fl_read_image(rgb.data(), 0, 0, kWidth, kHeight);
    return rgb;
  }

  // How many pixels differ between the lines drawn each way; `red` gets how
  // many are red when they are drawn one fl_line each.
  int Differences(const std::vector<Line>& lines, int width, int* red) {
    canvas->lines = lines;
    canvas->width = width;
    canvas->batched = false;
    const std::vector<unsigned char> own = Picture();
    canvas->batched = true;
    const std::vector<unsigned char> batched = Picture();
    int differing = 0;
    *red = 0;
    for (size_t i = 0; i < own.size(); i += 3) {
      differing +=
          own[i] != batched[i] || own[i + 1] != batched[i + 1] || own[i + 2] != batched[i + 2];
      *red += own[i] == 255 && own[i + 1] == 0 && own[i + 2] == 0;
    }
    return differing;
  }

  Fl_Window window;
  Line_Canvas* canvas;
};

// From a centre, to 16 directions and back, short and long: every octant,
// the axes and the diagonals.
std::vector<Line> Every_Direction(int cx, int cy, int length) {
  std::vector<Line> lines;
  const int steps[][2] = {{1, 0},  {2, 1},  {1, 1},  {1, 2},   {0, 1},   {-1, 2},
                          {-1, 1}, {-2, 1}, {-1, 0}, {-2, -1}, {-1, -1}, {-1, -2},
                          {0, -1}, {1, -2}, {1, -1}, {2, -1}};
  for (const auto& step : steps) {
    const int ex = cx + step[0] * length / 2, ey = cy + step[1] * length / 2;
    lines.push_back({cx, cy, ex, ey});
    lines.push_back({ex + 3, ey + 3, cx + 3, cy + 3});  // the other way round
  }
  return lines;
}

// Lines along the window's edges and across them: rows and columns -1, 0 and
// the last, ends far outside, and lines wholly outside.
std::vector<Line> Leaving_The_Window() {
  const int r = kWidth - 1, b = kHeight - 1;
  return {{10, 0, 90, 0},       {90, -1, 10, -1},          {0, 10, 0, 90},
          {-1, 90, -1, 10},     {20, b, 120, b},           {120, kHeight, 20, kHeight},
          {r, 20, r, 120},      {kWidth, 120, kWidth, 20}, {-40, 30, 60, 30},
          {60, 50, 400, 50},    {70, -50, 70, 60},         {80, 60, 80, 500},
          {-30, -20, 50, 40},   {200, 150, 300, 260},      {-100, 90, 400, 100},
          {-20, -5, -3, -5},    {5, -30, 5, -2},           {-60, 200, 300, 200},
          {120, 90, 31000, 95}, {120, 90, 100, -31000},    {0, 0, 0, 0},
          {r, b, r, b},         {-1, -1, -1, -1},          {50, 50, 50, 50}};
}

TEST_F(LineBatchTest, GivesThePixelsOfTheToolkitsOwnLines) {
  const struct {
    std::string name;
    std::vector<Line> lines;
  } sets[] = {
      {"every direction, long", Every_Direction(120, 90, 140)},
      {"every direction, short", Every_Direction(60, 60, 4)},
      {"leaving the window", Leaving_The_Window()},
  };
  for (int width : {1, 2, 4}) {
    for (const auto& set : sets) {
      SCOPED_TRACE(set.name + ", width " + std::to_string(width));
      int red = 0;
      EXPECT_EQ(Differences(set.lines, width, &red), 0);
      EXPECT_GT(red, 0) << "no line was drawn";
    }
  }
}

}  // namespace
