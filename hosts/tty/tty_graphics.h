// The graphics modes (320x200 through the DAC, CGA 640x200) in a terminal: the
// renderer's picture turned into Unicode half blocks, at 4:3 as large as the terminal
// allows. Each cell is an upper half block in the colour of the top half of its patch of
// the picture on the colour of the bottom half, each the average of its pixels; fast
// enough for a picture that changes every frame (the intro's scroller). A terminal of 16
// colours gets for each colour the mixture of two of them that looks most like it (in the
// OKLab space), laid out by an ordered 4x4 pattern over the halves, so that the colours in
// between show and a half that does not change stays as it was.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hosts/render/render.h"
#include "hosts/tty/tty_input.h"
#include "hosts/tty/tty_screen.h"

namespace ttyhost {

// The largest area of a terminal of `cols` x `rows` that shows 4:3 with cells of
// `cell_width` x `cell_height` pixels, centred (cells twice as high as wide, 10x20, make
// a half block a square pixel; xterm's 6x13 do not).
ScreenArea PlaceGraphics(int cols, int rows, int cell_width, int cell_height);

// Two of the 16 text colours mixed: `second` in `share` of 16 places of a pattern.
struct Mixture {
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  std::uint8_t share = 0;  // 0-16
};

// A half-block painter; keeps the pixel spans of each half cell between frames of the
// same sizes.
class HalfBlockPainter {
 public:
  // Draws `image` over `area` of `grid`, cells outside it left as they are; in
  // ColourDepth::Ansi16 every colour is one of the 16 text colours.
  void Paint(const render::Image& image, const ScreenArea& area, ColourDepth depth, CellGrid& grid);

 private:
  struct Span {
    int first = 0;
    int end = 0;  // one past the last
  };
  int image_width_ = 0, image_height_ = 0, cols_ = 0, half_rows_ = 0;
  std::vector<Span> columns_;  // pixel columns of each cell column
  std::vector<Span> rows_;     // pixel rows of each half-cell row
  std::vector<std::uint32_t> halves_;  // the average colour of each half cell
  // The best mixture of the 16 text colours for each colour met (16 colours only).
  std::unordered_map<std::uint32_t, Mixture> mixtures_;
};

}  // namespace ttyhost
