// Real pixels: which protocol a terminal gets, and where the picture goes.
#include <gtest/gtest.h>

#include <memory>

#include "hosts/tty/tty_pixels.h"

namespace ttyhost {

void PrintTo(const PixelLayout& l, std::ostream* os) {
  *os << (l.valid ? "" : "invalid ") << l.width << "x" << l.height << " at cell " << l.col << "," << l.row << " +"
      << l.x_offset << "," << l.y_offset;
}

namespace {

TEST(ChooseGraphics, ByTheAnswersTheOptionAndTheMultiplexer) {
  TerminalReplies none;
  none.answered = true;
  TerminalReplies sixel = none;
  sixel.sixel = true;
  sixel.cell_width = 10;
  sixel.cell_height = 20;
  TerminalReplies kitty = sixel;
  kitty.kitty = true;
  TerminalReplies sixel_no_size = sixel;
  sixel_no_size.cell_width = sixel_no_size.cell_height = 0;
  TerminalReplies sixel_area = sixel_no_size;
  sixel_area.area_width = 800;
  sixel_area.area_height = 500;
  TerminalReplies silent;  // no device attributes within the time
  struct Case {
    const char* what;
    GraphicsChoice choice;
    bool multiplexer;
    TerminalReplies replies;
    GraphicsProtocol want;
  };
  const Case cases[] = {
      {"sixel terminal", GraphicsChoice::Auto, false, sixel, GraphicsProtocol::Sixel},
      {"kitty and sixel", GraphicsChoice::Auto, false, kitty, GraphicsProtocol::Kitty},
      {"neither", GraphicsChoice::Auto, false, none, GraphicsProtocol::Blocks},
      {"no answer", GraphicsChoice::Auto, false, silent, GraphicsProtocol::Blocks},
      {"no cell size", GraphicsChoice::Auto, false, sixel_no_size, GraphicsProtocol::Blocks},
      {"area size only", GraphicsChoice::Auto, false, sixel_area, GraphicsProtocol::Sixel},
      {"inside tmux", GraphicsChoice::Auto, true, kitty, GraphicsProtocol::Blocks},
      {"forced in tmux", GraphicsChoice::Sixel, true, none, GraphicsProtocol::Sixel},
      {"forced kitty", GraphicsChoice::Kitty, false, silent, GraphicsProtocol::Kitty},
      {"forced blocks", GraphicsChoice::Blocks, false, kitty, GraphicsProtocol::Blocks},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseGraphics(c.choice, c.multiplexer, c.replies), c.want) << c.what;
  EXPECT_TRUE(InMultiplexer("screen-256color", nullptr));
  EXPECT_TRUE(InMultiplexer("xterm", "/tmp/tmux-1000/default,1,0"));
  EXPECT_TRUE(InMultiplexer("tmux-256color", ""));
  EXPECT_FALSE(InMultiplexer("xterm-256color", ""));
  int w = 0, h = 0;
  CellPixels(sixel_area, 80, 25, w, h);
  EXPECT_EQ(w * 100 + h, 1020);
}

TEST(PlacePixels, FourToThreeInTheTextScreensCells) {
  struct Case {
    const char* what;
    GraphicsProtocol protocol;
    int cols, rows;
    PixelLayout want;  // valid, col, row, x_offset, y_offset, width, height
  };
  const Case cases[] = {
      // 80x25 cells of 10x20: 800x500. Sixel keeps off the last row: 800x480, 640x480
      // from pixel 80; kitty uses all 25 rows: 666x499 from pixel 67.
      {"sixel 80x25", GraphicsProtocol::Sixel, 80, 25, {true, 9, 1, 0, 0, 640, 480, 10, 20}},
      {"kitty 80x25", GraphicsProtocol::Kitty, 80, 25, {true, 7, 1, 7, 0, 666, 499, 10, 20}},
      // A larger terminal: the screen's 80x25 cells centred, the last row free already.
      {"sixel 100x30", GraphicsProtocol::Sixel, 100, 30, {true, 17, 3, 0, 0, 666, 499, 10, 20}},
      // 80x24: the 24 rows there are (sixel again one fewer).
      {"kitty 80x24", GraphicsProtocol::Kitty, 80, 24, {true, 9, 1, 0, 0, 640, 480, 10, 20}},
      {"sixel 80x24", GraphicsProtocol::Sixel, 80, 24, {true, 10, 1, 0, 0, 613, 459, 10, 20}},
      {"too small", GraphicsProtocol::Kitty, 79, 25, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlacePixels(c.protocol, c.cols, c.rows, 10, 20), c.want) << c.what;
}

TEST(Pictures, ScaledByNearestNeighbourAndChangedRows) {
  IndexedPicture small;
  small.width = 2;
  small.height = 2;
  small.pixels = {1, 2, 3, 4};
  IndexedPicture big;
  ScalePicture(small, 4, 3, big);
  EXPECT_EQ(big.pixels, (std::vector<std::uint8_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4}));
  IndexedPicture other = big;
  int first = -1, last = -1;
  EXPECT_FALSE(ChangedRows(big, other, first, last));
  other.pixels[5] = 9;
  ASSERT_TRUE(ChangedRows(big, other, first, last));
  EXPECT_EQ(first * 10 + last, 11);
  other.palette[3] = 1;
  ASSERT_TRUE(ChangedRows(big, other, first, last));
  EXPECT_EQ(first * 10 + last, 2);
}

// The CGA's 640x200: even lines from B800h, odd ones 2000h on, bit 7 leftmost, 1 white;
// mode 13h through the DAC; no picture in a text mode.
TEST(Pictures, CapturedFromTheGraphicsModes) {
  auto m = std::make_unique<pc::MachineState>();
  m->video.mode = pc::kModeCga640;
  m->mem.b800[0] = 0x80;           // line 0, dot 0
  m->mem.b800[0x2000 + 1] = 0x01;  // line 1, dot 15
  IndexedPicture p;
  ASSERT_TRUE(CapturePicture(*m, p));
  ASSERT_EQ(p.width * 1000 + p.height, 640200);
  EXPECT_EQ(p.pixels[0], 1);
  EXPECT_EQ(p.pixels[1], 0);
  EXPECT_EQ(p.pixels[640 + 15], 1);
  EXPECT_EQ(p.palette[1], 0xFFFFFFu);
  m->video.mode = pc::kModeVga320;
  m->mem.a000[320 * 5 + 7] = 9;
  m->dac.rgb[9 * 3] = 63;
  ASSERT_TRUE(CapturePicture(*m, p));
  EXPECT_EQ(p.pixels[320 * 5 + 7], 9);
  EXPECT_EQ(p.palette[9], 0xFF0000u);
  m->video.mode = pc::kModeText80;
  EXPECT_FALSE(CapturePicture(*m, p));
}

}  // namespace
}  // namespace ttyhost
