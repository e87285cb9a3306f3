// Where the emulated screen sits in the window: the largest rectangle of the monitor's
// shape that fits, centred, the rest black; and the way back from a window position to
// the mouse driver's units.
#pragma once

namespace sdlhost {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Fit {
  bool aspect = true;       // show every mode at 4:3, as a PC monitor did
  bool integer = false;     // whole multiples of the screen's pixels only (--scale)
  bool whole_rows = false;  // a 4:3 picture of a whole multiple of 400 rows (--filter=nearest)
};

// The screen's rectangle in an output of out_w x out_h pixels for a picture of
// image_w x image_h (720x400 text, 320x200 mode 13h, 640x400 CGA). With the aspect
// correction the rectangle is 4:3, else the picture's own shape. Integer fitting uses the
// largest whole multiple of the picture's width (and of its height without the
// correction) that fits, and fits freely when not even one does. Whole rows (with the
// correction) make the rectangle 800, 1200, 1600 ... rows tall, the most that fits, so
// that every row of every mode is repeated the same number of times; the 4:3 width is
// never narrower than the text's 720 columns (none is dropped), and an output too small
// for 800 rows is fitted freely.
Rect ComputeViewport(int out_w, int out_h, int image_w, int image_h, Fit fit);

// The first window's size on a usable screen area of area_w x area_h (the desktop less its
// panels), no larger than the area leaves room for (a window manager's frame included):
// N times the text screen for --scale=N, held to the largest whole multiple that fits;
// with N = 0 and whole_steps (a filter that is even only at whole multiples) the largest
// whole-rows rectangle (see Fit) with the 4:3 correction, the largest whole multiple of
// the text screen without it; else the largest rectangle of the screen's shape that fits.
// Where not even one of those fits, one step, else that largest rectangle. A step is
// 720x540 with the 4:3 correction, 720x400 without.
void InitialWindowSize(int scale, bool aspect, bool whole_steps, int area_w, int area_h, int& w, int& h);

// The mouse driver's position (0..639, 0..199; a text cell is 8x8 units) of the output
// pixel (px, py): the viewport spans the driver's whole range and a pointer outside it is
// held at the nearest edge.
struct MouseUnits {
  int x = 0, y = 0;
};
MouseUnits ViewportToMouse(const Rect& viewport, double px, double py);

// Whether the output pixel lies on the screen (not on the black bars).
bool InsideViewport(const Rect& viewport, double px, double py);

}  // namespace sdlhost
