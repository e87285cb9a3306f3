// Half blocks by area averaging.
#include "hosts/tty/tty_graphics.h"

#include <algorithm>

namespace ttyhost {

// Fits a picture into the terminal and paints it with two colours per cell, one above the other.
// PlaceGraphics chooses the area; Paint divides the image into one span of pixel columns per cell
// column and one span of pixel rows per half row, averages each patch into `halves_`, then joins
// two half rows into each row of cells. The spans are rebuilt only when a size changes, while the
// averages are computed anew on each call. For 80x24 the area is 64x24 at column 9, row 1.
ScreenArea PlaceGraphics(int cols, int rows) {
  // 4:3 with cells of 1:2 is 8:3 in cells.
  ScreenArea area;
  area.cols = std::max(1, std::min(cols, rows * 8 / 3));
  area.rows = std::max(1, std::min(rows, (area.cols * 3 + 4) / 8));
  area.col = (cols - area.cols) / 2 + 1;
  area.row = (rows - area.rows) / 2 + 1;
  return area;
}

void HalfBlockPainter::Paint(const render::Image& image, const ScreenArea& area, CellGrid& grid) {
  if (image.width <= 0 || image.height <= 0 || area.cols <= 0 || area.rows <= 0) return;
  // The loops below index the buffer by width and height alone, so a shorter one must be turned
  // away here.
  if (image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) return;
  const int half_rows = area.rows * 2;
  // The area's position is not compared: spans depend on sizes only, and the position enters when
  // the cells are written.
  if (image.width != image_width_ || image.height != image_height_ || area.cols != cols_ || half_rows != half_rows_) {
    image_width_ = image.width;
    image_height_ = image.height;
    cols_ = area.cols;
    half_rows_ = half_rows;
    // Every pixel in exactly one span; a span never empty (a picture narrower than the
    // area repeats pixels).
    auto spans = [](int pixels, int parts) {
      std::vector<Span> out(static_cast<std::size_t>(parts));
      for (int i = 0; i < parts; ++i) {
        Span& s = out[static_cast<std::size_t>(i)];
        // Each span ends where the next begins: 320 pixels in 128 parts give 0-2, 2-5, 5-7 and so
        // on, ends excluded. The product is taken in 64 bits so that it cannot overflow.
        s.first = static_cast<int>(static_cast<long long>(i) * pixels / parts);
        // With 2 pixels for 4 parts the plain bounds would make part 0 empty; this widens it to
        // 0-1, and the parts show pixels 0, 0, 1, 1.
        s.end = std::max(s.first + 1, static_cast<int>(static_cast<long long>(i + 1) * pixels / parts));
        s.end = std::min(s.end, pixels);
        s.first = std::min(s.first, s.end - 1);
      }
      return out;
    };
    columns_ = spans(image.width, cols_);
    rows_ = spans(image.height, half_rows_);
    halves_.assign(static_cast<std::size_t>(cols_ * half_rows_), 0);
  }

  std::vector<std::uint32_t> sums(static_cast<std::size_t>(cols_) * 3);
  for (int hr = 0; hr < half_rows_; ++hr) {
    // The sums belong to one half row and must start from zero for the next.
    std::fill(sums.begin(), sums.end(), 0u);
    const Span& ys = rows_[static_cast<std::size_t>(hr)];
    for (int y = ys.first; y < ys.end; ++y) {
      const std::uint8_t* line = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
      for (int c = 0; c < cols_; ++c) {
        const Span& xs = columns_[static_cast<std::size_t>(c)];
        std::uint32_t r = 0, g = 0, b = 0;
        for (int x = xs.first; x < xs.end; ++x) {
          r += line[x * 4];
          g += line[x * 4 + 1];
          b += line[x * 4 + 2];
        }
        sums[static_cast<std::size_t>(c) * 3] += r;
        sums[static_cast<std::size_t>(c) * 3 + 1] += g;
        sums[static_cast<std::size_t>(c) * 3 + 2] += b;
      }
    }
    for (int c = 0; c < cols_; ++c) {
      const Span& xs = columns_[static_cast<std::size_t>(c)];
      // Never zero, as no span is empty. Adding n / 2 rounds to the nearest: a sum of 10 over 4
      // pixels gives 12 / 4 = 3.
      const std::uint32_t n = static_cast<std::uint32_t>((xs.end - xs.first) * (ys.end - ys.first));
      const std::uint32_t r = (sums[static_cast<std::size_t>(c) * 3] + n / 2) / n;
      const std::uint32_t g = (sums[static_cast<std::size_t>(c) * 3 + 1] + n / 2) / n;
      const std::uint32_t b = (sums[static_cast<std::size_t>(c) * 3 + 2] + n / 2) / n;
      halves_[static_cast<std::size_t>(hr * cols_ + c)] = r << 16 | g << 8 | b;
    }
  }

  for (int row = 0; row < area.rows; ++row) {
    for (int col = 0; col < area.cols; ++col) {
      const int tc = area.col - 1 + col, tr = area.row - 1 + row;
      if (tc < 0 || tr < 0 || tc >= grid.cols || tr >= grid.rows) continue;
      // Cell row r takes half rows 2r and 2r + 1.
      const std::uint32_t top = halves_[static_cast<std::size_t>(row * 2 * cols_ + col)];
      const std::uint32_t bottom = halves_[static_cast<std::size_t>((row * 2 + 1) * cols_ + col)];
      Cell& cell = grid.At(tc, tr);
      // One colour is a blank in it; two are the upper half block on the lower colour.
      cell.glyph = top == bottom ? U' ' : U'▀';
      cell.fg = top;
      cell.bg = bottom;
      cell.flags = 0;
    }
  }
}

}  // namespace ttyhost
