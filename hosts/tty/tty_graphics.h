// The graphics modes (320x200 through the DAC, CGA 640x200) in a terminal: the
// renderer's picture turned into Unicode half blocks, at 4:3 as large as the terminal
// allows. Each cell is an upper half block in the colour of the top half of its patch of
// the picture on the colour of the bottom half, each the average of its pixels; fast
// enough for a picture that changes every frame (the intro's scroller).
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/render/render.h"
#include "hosts/tty/tty_input.h"
#include "hosts/tty/tty_screen.h"

namespace ttyhost {

// The largest 4:3 area of a terminal of `cols` x `rows`, centred, taking a cell to be
// twice as high as wide (a half block is then a square pixel).
ScreenArea PlaceGraphics(int cols, int rows);

// A half-block painter; keeps the pixel spans of each half cell between frames of the
// same sizes.
class HalfBlockPainter {
 public:
  // Draws `image` over `area` of `grid`, cells outside it left as they are.
  void Paint(const render::Image& image, const ScreenArea& area, CellGrid& grid);

 private:
  struct Span {
    int first = 0;
    int end = 0;  // one past the last
  };
  int image_width_ = 0, image_height_ = 0, cols_ = 0, half_rows_ = 0;
  std::vector<Span> columns_;  // pixel columns of each cell column
  std::vector<Span> rows_;     // pixel rows of each half-cell row
  std::vector<std::uint32_t> halves_;  // the average colour of each half cell
};

}  // namespace ttyhost
