// Where the screen sits in the window, and the pointer's way back to the driver's units.
#include <gtest/gtest.h>

#include "hosts/sdl/letterbox.h"

namespace {

using sdlhost::ComputeViewport;
using sdlhost::Fit;
using sdlhost::Rect;

struct ViewportCase {
  const char* what;
  int out_w, out_h, image_w, image_h;
  Fit fit;
  Rect expected;
};

constexpr Fit kFree{true, false};
constexpr Fit kSquare{false, false};
constexpr Fit kWhole{true, true};
constexpr Fit kWholeSquare{false, true};
constexpr Fit kRows{true, false, true};        // --filter=nearest
constexpr Fit kRowsSquare{false, false, true};  // with --aspect=off

const ViewportCase kViewports[] = {
    {"text at its 4:3 size", 720, 540, 720, 400, kFree, {0, 0, 720, 540}},
    {"mode 13h fills the same monitor", 720, 540, 320, 200, kFree, {0, 0, 720, 540}},
    {"CGA fills it too", 720, 540, 640, 400, kFree, {0, 0, 720, 540}},
    {"wide window: bars left and right", 1920, 1080, 720, 400, kFree, {240, 0, 1440, 1080}},
    {"tall window: bars above and below", 800, 1000, 320, 200, kFree, {0, 200, 800, 600}},
    {"odd sizes round to the nearest pixel", 1001, 1001, 720, 400, kFree, {0, 125, 1001, 751}},
    {"no correction: text keeps 9:5", 1920, 1080, 720, 400, kSquare, {0, 6, 1920, 1067}},
    {"no correction: mode 13h keeps 8:5", 1920, 1080, 320, 200, kSquare, {96, 0, 1728, 1080}},
    {"whole multiples: text once in a 1080p window", 1920, 1080, 720, 400, kWhole, {240, 0, 1440, 1080}},
    {"whole multiples: mode 13h four times", 1920, 1080, 320, 200, kWhole, {320, 60, 1280, 960}},
    {"whole multiples: the width that fits the height", 1440, 700, 720, 400, kWhole, {360, 80, 720, 540}},
    {"whole multiples without correction", 1920, 1080, 320, 200, kWholeSquare, {160, 40, 1600, 1000}},
    {"whole multiples: not even one fits, fit freely", 600, 450, 720, 400, kWhole, {0, 0, 600, 450}},
    {"whole rows: text twice in a 1080p window", 1920, 1080, 720, 400, kRows, {426, 140, 1067, 800}},
    {"whole rows: mode 13h four times, the same size", 1920, 1080, 320, 200, kRows, {426, 140, 1067, 800}},
    {"whole rows: CGA the same", 1920, 1080, 640, 400, kRows, {426, 140, 1067, 800}},
    {"whole rows: the nearest filter's first window filled", 1067, 800, 720, 400, kRows, {0, 0, 1067, 800}},
    {"whole rows: three times where 1200 rows fit", 1700, 1250, 320, 200, kRows, {50, 25, 1600, 1200}},
    {"whole rows: the width that fits holds it", 1100, 1300, 720, 400, kRows, {16, 250, 1067, 800}},
    {"whole rows: 400 rows would drop columns, fit freely", 720, 540, 720, 400, kRows, {0, 0, 720, 540}},
    {"whole rows without correction: whole multiples", 1920, 1080, 320, 200, kRowsSquare, {160, 40, 1600, 1000}},
    {"a window of nothing", 0, 0, 720, 400, kFree, {0, 0, 0, 0}},
};

TEST(Viewport, FitsTheMonitorShapeAndCentres) {
  for (const ViewportCase& c : kViewports) {
    SCOPED_TRACE(c.what);
    const Rect r = ComputeViewport(c.out_w, c.out_h, c.image_w, c.image_h, c.fit);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
    // Always inside the window.
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.w, c.out_w);
    EXPECT_LE(r.y + r.h, c.out_h);
  }
}

struct MouseCase {
  const char* what;
  int win_w, win_h;
  double px, py;  // output pixel
  int col, row;   // 1-based text cell the driver reports (units / 8 + 1)
  int units_x, units_y;
};

// The text screen in windows of several sizes: 720x540, twice that, a wide 1920x1080
// (bars left and right), a tall 800x1000 (bars above and below).
const MouseCase kMouse[] = {
    {"top left pixel", 720, 540, 0, 0, 1, 1, 0, 0},
    {"bottom right pixel", 720, 540, 719, 539, 80, 25, 639, 199},
    {"centre", 720, 540, 360, 270, 41, 13, 320, 100},
    {"column 2 starts at 9 pixels", 720, 540, 9, 0, 2, 1, 8, 0},
    {"just left of column 2", 720, 540, 8.99, 0, 1, 1, 7, 0},
    {"row 2 starts past 21.6 pixels", 720, 540, 0, 22, 1, 2, 0, 8},
    {"just above row 2", 720, 540, 0, 21, 1, 1, 0, 7},
    {"doubled: top left", 1440, 1080, 0, 0, 1, 1, 0, 0},
    {"doubled: last cell", 1440, 1080, 1439, 1079, 80, 25, 639, 199},
    {"doubled: cell 10, row 5", 1440, 1080, 9 * 18 + 1, 4 * 43.2 + 1, 10, 5, 72, 32},
    {"wide: the screen's left edge", 1920, 1080, 240, 0, 1, 1, 0, 0},
    {"wide: on the left bar, held at the edge", 1920, 1080, 100, 500, 1, 12, 0, 92},
    {"wide: on the right bar", 1920, 1080, 1800, 1079, 80, 25, 639, 199},
    {"wide: the screen's right edge", 1920, 1080, 1679, 0, 80, 1, 639, 0},
    {"tall: above the screen", 800, 1000, 400, 50, 41, 1, 320, 0},
    {"tall: first row", 800, 1000, 0, 200, 1, 1, 0, 0},
    {"tall: last row", 800, 1000, 0, 799, 1, 25, 0, 199},
    {"tall: below the screen", 800, 1000, 799, 990, 80, 25, 639, 199},
};

TEST(Viewport, PointerToDriverUnits) {
  for (const MouseCase& c : kMouse) {
    SCOPED_TRACE(c.what);
    const Rect vp = ComputeViewport(c.win_w, c.win_h, 720, 400, kFree);
    const sdlhost::MouseUnits u = sdlhost::ViewportToMouse(vp, c.px, c.py);
    EXPECT_EQ(u.x, c.units_x);
    EXPECT_EQ(u.y, c.units_y);
    EXPECT_EQ(u.x / 8 + 1, c.col);
    EXPECT_EQ(u.y / 8 + 1, c.row);
  }
}

TEST(Viewport, PointerOverTheBars) {
  const Rect vp = ComputeViewport(1920, 1080, 720, 400, kFree);  // 240..1679
  EXPECT_FALSE(sdlhost::InsideViewport(vp, 239.5, 500));
  EXPECT_TRUE(sdlhost::InsideViewport(vp, 240, 500));
  EXPECT_TRUE(sdlhost::InsideViewport(vp, 1679.9, 1079.9));
  EXPECT_FALSE(sdlhost::InsideViewport(vp, 1680, 500));
  EXPECT_FALSE(sdlhost::InsideViewport(Rect{}, 0, 0));
  const sdlhost::MouseUnits none = sdlhost::ViewportToMouse(Rect{}, 10, 10);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

// The first window fits the usable area with room for a frame: --scale=N is held to what
// fits; without it the largest rectangle of the shape that fits (the sharp and linear
// filters are even at any size), or with --filter=nearest the largest picture of whole
// rows (800, 1200 ... rows, 4:3), without the correction the largest whole step; a screen
// too small for 800 rows gets one step, one too small for a step the largest 4:3 that fits.
TEST(WindowSize, ScaleStepsAndTheDesktop) {
  struct SizeCase {
    int scale;
    bool aspect;
    bool whole_steps;
    int desk_w, desk_h;  // the usable area
    int w, h;
  };
  const SizeCase cases[] = {
      {1, true, false, 1920, 1080, 720, 540},
      {2, true, false, 1920, 1080, 720, 540},    // 1440x1080 would not fit with its title bar
      {2, true, true, 1280, 1024, 720, 540},     // nor on a 1280x1024 screen
      {2, true, false, 2560, 1440, 1440, 1080},
      {3, false, false, 2560, 1440, 2160, 1200},
      {0, true, false, 1920, 1080, 1376, 1032},  // 1904x1032 left for the window
      {0, true, false, 1280, 1024, 1264, 948},   // the width is what holds it
      {0, true, false, 2560, 1440, 1856, 1392},
      {0, false, false, 1920, 1080, 1858, 1032},
      {0, true, false, 800, 600, 736, 552},
      {0, true, true, 1920, 1080, 1067, 800},    // nearest: 800 rows, each text row twice
      {0, true, true, 1280, 1024, 1067, 800},
      {0, true, true, 2560, 1440, 1600, 1200},
      {0, false, true, 1920, 1080, 1440, 800},
      {0, true, true, 3840, 2160, 2667, 2000},
      {0, true, true, 800, 600, 720, 540},       // too small for 800 rows: one step
      {1, true, true, 1920, 1080, 720, 540},     // --scale asks for its own size
      {0, true, true, 640, 480, 576, 432},       // not even one step: the largest 4:3 that fits
      {0, true, false, 640, 480, 576, 432},
      {4, false, false, 640, 480, 624, 347},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << " whole " << c.whole_steps << " desk " << c.desk_w
                                    << "x" << c.desk_h);
    int w = 0, h = 0;
    sdlhost::InitialWindowSize(c.scale, c.aspect, c.whole_steps, c.desk_w, c.desk_h, w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

}  // namespace
