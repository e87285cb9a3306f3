// Half blocks through libchafa. The canvas is always truecolour: the frame writer brings
// its colours down to what the terminal has, like every other cell's.
#include "hosts/tty/tty_graphics.h"

#include <chafa.h>

#include <algorithm>

namespace ttyhost {

struct HalfBlockPainter::Canvas {
  ChafaSymbolMap* symbols = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  int cols = 0;
  int rows = 0;

  ~Canvas() {
    if (canvas) chafa_canvas_unref(canvas);
    if (config) chafa_canvas_config_unref(config);
    if (symbols) chafa_symbol_map_unref(symbols);
  }
};

ScreenArea PlaceGraphics(int cols, int rows) {
  // 4:3 with cells of 1:2 is 8:3 in cells.
  ScreenArea area;
  area.cols = std::max(1, std::min(cols, rows * 8 / 3));
  area.rows = std::max(1, std::min(rows, (area.cols * 3 + 4) / 8));
  area.col = (cols - area.cols) / 2 + 1;
  area.row = (rows - area.rows) / 2 + 1;
  return area;
}

HalfBlockPainter::HalfBlockPainter() = default;
HalfBlockPainter::~HalfBlockPainter() = default;

void HalfBlockPainter::Paint(const render::Image& image, const ScreenArea& area, CellGrid& grid) {
  if (image.width <= 0 || image.height <= 0 || area.cols <= 0 || area.rows <= 0) return;
  if (!canvas_ || canvas_->cols != area.cols || canvas_->rows != area.rows) {
    auto c = std::make_unique<Canvas>();
    c->cols = area.cols;
    c->rows = area.rows;
    c->symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(c->symbols, CHAFA_SYMBOL_TAG_HALF);
    c->config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(c->config, area.cols, area.rows);
    chafa_canvas_config_set_canvas_mode(c->config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_pixel_mode(c->config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_symbol_map(c->config, c->symbols);
    chafa_canvas_config_set_dither_mode(c->config, CHAFA_DITHER_MODE_NONE);
    c->canvas = chafa_canvas_new(c->config);
    canvas_ = std::move(c);
  }
  chafa_canvas_draw_all_pixels(canvas_->canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, image.rgba.data(), image.width,
                               image.height, image.width * 4);
  for (int row = 0; row < area.rows; ++row) {
    for (int col = 0; col < area.cols; ++col) {
      const int tc = area.col - 1 + col, tr = area.row - 1 + row;
      if (tc < 0 || tr < 0 || tc >= grid.cols || tr >= grid.rows) continue;
      gint fg = 0, bg = 0;
      chafa_canvas_get_colors_at(canvas_->canvas, col, row, &fg, &bg);
      Cell& cell = grid.At(tc, tr);
      cell.glyph = chafa_canvas_get_char_at(canvas_->canvas, col, row);
      cell.fg = fg < 0 ? 0x000000u : static_cast<std::uint32_t>(fg) & 0xFFFFFFu;
      cell.bg = bg < 0 ? 0x000000u : static_cast<std::uint32_t>(bg) & 0xFFFFFFu;
      cell.flags = 0;
    }
  }
}

}  // namespace ttyhost
