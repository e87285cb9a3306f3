// The graphics modes (320x200 through the DAC, CGA 640x200) in a terminal: the
// renderer's picture turned into Unicode half blocks by libchafa, at 4:3 as large as the
// terminal allows.
#pragma once

#include <cstdint>
#include <memory>

#include "hosts/render/render.h"
#include "hosts/tty/tty_input.h"
#include "hosts/tty/tty_screen.h"

namespace ttyhost {

// The largest 4:3 area of a terminal of `cols` x `rows`, centred, taking a cell to be
// twice as high as wide (a half block is then a square pixel).
ScreenArea PlaceGraphics(int cols, int rows);

// A half-block painter; keeps its libchafa canvas between frames of the same size.
class HalfBlockPainter {
 public:
  HalfBlockPainter();
  ~HalfBlockPainter();
  HalfBlockPainter(const HalfBlockPainter&) = delete;
  HalfBlockPainter& operator=(const HalfBlockPainter&) = delete;

  // Draws `image` over `area` of `grid`, cells outside it left as they are.
  void Paint(const render::Image& image, const ScreenArea& area, CellGrid& grid);

 private:
  struct Canvas;
  std::unique_ptr<Canvas> canvas_;
};

}  // namespace ttyhost
