#include "hosts/sdl/letterbox.h"

#include <algorithm>
#include <cmath>

namespace sdlhost {

namespace {

// The driver's range: 640 by 200 units whatever the video mode.
constexpr int kMouseUnitsX = 640;
constexpr int kMouseUnitsY = 200;

// The text screen's size on a 4:3 monitor, one step of --scale.
constexpr int kStepWidth = 720;
constexpr int kStepHeightAspect = 540;
constexpr int kStepHeightSquare = 400;

// What a window manager adds around a window, at most, on the usual desktops.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 48;

Rect Centred(int out_w, int out_h, int w, int h) {
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The largest 4:3 rectangle of k times 400 rows that fits, at least 720 wide: 400 is the
// text's rows and twice the graphics modes' 200, so every row of each is a whole number of
// output rows.
bool WholeRows(int out_w, int out_h, Rect& r) {
  for (int k = out_h / kStepHeightSquare; k >= 1; --k) {
    const int h = k * kStepHeightSquare;
    const int w = (4 * h + 1) / 3;
    if (w < kStepWidth) break;
    if (w <= out_w) {
      r = Centred(out_w, out_h, w, h);
      return true;
    }
  }
  return false;
}

}  // namespace

Rect ComputeViewport(int out_w, int out_h, int image_w, int image_h, Fit fit) {
  if (out_w <= 0 || out_h <= 0 || image_w <= 0 || image_h <= 0) return {};
  // The shape as a ratio num:den.
  const long num = fit.aspect ? 4 : image_w;
  const long den = fit.aspect ? 3 : image_h;
  Rect rows;
  if (fit.whole_rows && fit.aspect && WholeRows(out_w, out_h, rows)) return rows;
  if (fit.integer || (fit.whole_rows && !fit.aspect)) {
    // The width steps by whole multiples; the height follows the shape.
    int k = out_w / image_w;
    while (k >= 1) {
      const long w = static_cast<long>(k) * image_w;
      const long h = fit.aspect ? (w * den + num / 2) / num : static_cast<long>(k) * image_h;
      if (h <= out_h) return Centred(out_w, out_h, static_cast<int>(w), static_cast<int>(h));
      --k;
    }
  }
  // The largest rectangle of the shape: full width or full height.
  if (static_cast<long>(out_w) * den <= static_cast<long>(out_h) * num) {
    const int h = static_cast<int>((static_cast<long>(out_w) * den + num / 2) / num);
    return Centred(out_w, out_h, out_w, std::max(h, 1));
  }
  const int w = static_cast<int>((static_cast<long>(out_h) * num + den / 2) / den);
  return Centred(out_w, out_h, std::max(w, 1), out_h);
}

void InitialWindowSize(int scale, bool aspect, bool whole_steps, int area_w, int area_h, int& w, int& h) {
  const int step_h = aspect ? kStepHeightAspect : kStepHeightSquare;
  // Room for a window manager's frame and title bar.
  const int room_w = std::max(1, area_w - kFrameWidth);
  const int room_h = std::max(1, area_h - kFrameHeight);
  const int fits = std::min(room_w / kStepWidth, room_h / step_h);
  Rect rows;
  if (scale <= 0 && whole_steps && aspect && WholeRows(room_w, room_h, rows)) {
    w = rows.w;
    h = rows.h;
    return;
  }
  if (fits < 1 || (scale <= 0 && !whole_steps)) {
    const Rect r = ComputeViewport(room_w, room_h, kStepWidth, step_h, Fit{false, false});
    w = r.w;
    h = r.h;
    return;
  }
  const int k = scale <= 0 ? fits : std::min(scale, fits);
  w = kStepWidth * k;
  h = step_h * k;
}

MouseUnits ViewportToMouse(const Rect& viewport, double px, double py) {
  if (viewport.w <= 0 || viewport.h <= 0) return {};
  const double fx = (px - viewport.x) * kMouseUnitsX / viewport.w;
  const double fy = (py - viewport.y) * kMouseUnitsY / viewport.h;
  const int x = std::clamp(static_cast<int>(std::floor(fx)), 0, kMouseUnitsX - 1);
  const int y = std::clamp(static_cast<int>(std::floor(fy)), 0, kMouseUnitsY - 1);
  return {x, y};
}

bool InsideViewport(const Rect& viewport, double px, double py) {
  return px >= viewport.x && py >= viewport.y && px < viewport.x + viewport.w && py < viewport.y + viewport.h;
}

}  // namespace sdlhost
