// The machine's display as terminal cells, on hand-made machine states.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "hosts/render/render.h"
#include "hosts/tty/tty_frame.h"
#include "hosts/tty/tty_graphics.h"
#include "platform/cwi2.h"

namespace ttyhost {
namespace {

// A machine in text mode with a blank screen (20h in 07h) on the given adapter.
std::unique_ptr<pc::MachineState> TextMachine(pc::Adapter adapter = pc::Adapter::Colour) {
  // Value-initialised by make_unique, so what the config, mode and loop lines below don't set
  // keeps its default.
  auto m = std::make_unique<pc::MachineState>();
  m->config.adapter = adapter;
  m->video.mode = pc::kModeText80;
  // Both text segments are blanked whatever the adapter, so a test can choose Colour, Mono or Both
  // and begin from the same screen. A cell is two bytes, the character at the even offset and its
  // attribute at the odd one; the last cell, 1999, starts at byte 3998.
  for (auto* seg : {m->mem.b800.data(), m->mem.b000.data()})
    for (int i = 0; i < pc::kTextColumns * pc::kTextRows; ++i) {
      seg[i * 2] = 0x20;
      seg[i * 2 + 1] = 0x07;
    }
  return m;
}

// Writes code page bytes into whichever segment the renderer would display, so the same call works
// for each adapter. One byte fills one cell and a long string runs on into the next row; the
// caller keeps row * 80 + col plus the length within the 2000 cells of the screen.
void Poke(pc::MachineState& m, int row, int col, std::string_view cwi, std::uint8_t attr = 0x07) {
  std::uint8_t* seg = render::DisplayedTextSegment(m) == pc::kSegMonoText ? m.mem.b000.data() : m.mem.b800.data();
  for (std::size_t i = 0; i < cwi.size(); ++i) {
    // Row 24, column 79 gives (1920 + 79) * 2 = 3998, the last character byte; its attribute is at
    // 3999.
    const std::size_t offset = static_cast<std::size_t>((row * 80 + col + static_cast<int>(i)) * 2);
    seg[offset] = static_cast<std::uint8_t>(cwi[i]);
    seg[offset + 1] = attr;
  }
}

// The low four bits pick the foreground, bits 4-6 the background, and bit 7 blinks. 1Eh is colour
// 14 on colour 1, yellow on blue; 9Fh keeps background 1 because its top bit goes to the blink
// flag instead of making the blue brighter.
TEST(TextCells, ColourAttributes) {
  struct Case {
    std::uint8_t attr;
    std::uint32_t fg, bg;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {0x07, 0xAAAAAA, 0x000000, 0},
      {0x1E, 0xFFFF55, 0x0000AA, 0},
      {0x4F, 0xFFFFFF, 0xAA0000, 0},
      {0x06, 0xAA5500, 0x000000, 0},  // brown
      {0x9F, 0xFFFFFF, 0x0000AA, kCellBlink},
      {0xF0, 0x000000, 0xAAAAAA, kCellBlink},  // bit 7 blinks, no bright background
  };
  for (const Case& c : cases) {
    // The last argument chooses the reading of the attribute: false for colour, true for the
    // monochrome forms tested below.
    const Cell cell = TextCell('A', c.attr, false);
    EXPECT_EQ(cell.glyph, U'A');
    // The attribute is cast to int in the messages because a uint8_t would be printed as a
    // character.
    EXPECT_EQ(cell.fg, c.fg) << std::hex << int(c.attr);
    EXPECT_EQ(cell.bg, c.bg) << std::hex << int(c.attr);
    EXPECT_EQ(cell.flags, c.flags) << std::hex << int(c.attr);
  }
}

// On the monochrome adapter an attribute selects a form, not two colours. 70h and F0h are reverse,
// 01h and 09h underline, 00h and 88h show nothing; the others tried here are normal text. Bit 3
// makes light text white and bit 7 blinks. So 1Eh, yellow on blue in colour, comes out as white on
// black with no trace of the background.
TEST(TextCells, MonochromeAttributeForms) {
  struct Case {
    std::uint8_t attr;
    bool glyph_shown;
    std::uint32_t fg, bg;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {0x00, false, 0x000000, 0x000000, 0},
      {0x88, false, 0x000000, 0x000000, 0},  // invisible even when blinking
      {0x07, true, 0xAAAAAA, 0x000000, 0},
      {0x0F, true, 0xFFFFFF, 0x000000, 0},
      {0x70, true, 0x000000, 0xAAAAAA, 0},  // reverse video
      {0xF0, true, 0x000000, 0xAAAAAA, kCellBlink},
      {0x01, true, 0xAAAAAA, 0x000000, kCellUnderline},
      {0x09, true, 0xFFFFFF, 0x000000, kCellUnderline},
      {0x1E, true, 0xFFFFFF, 0x000000, 0},  // a colour attribute: normal intense
      {0x87, true, 0xAAAAAA, 0x000000, kCellBlink},
  };
  for (const Case& c : cases) {
    const Cell cell = TextCell('A', c.attr, true);
    // A hidden character must become a space, not an A drawn black on black; the flags are clear
    // too, so 88h leaves no blinking cell behind.
    EXPECT_EQ(cell.glyph, c.glyph_shown ? U'A' : U' ') << std::hex << int(c.attr);
    EXPECT_EQ(cell.fg, c.fg) << std::hex << int(c.attr);
    EXPECT_EQ(cell.bg, c.bg) << std::hex << int(c.attr);
    EXPECT_EQ(cell.flags, c.flags) << std::hex << int(c.attr);
  }
}

// Bytes below 20h are pictures here, not control codes, and 00h is a blank. 8Fh and 93h tell the
// code page from 437, which has Å and ô in those places.
TEST(TextCells, GlyphsOfTheCodePage) {
  EXPECT_EQ(TextCell(0x00, 0x07, false).glyph, U' ');
  EXPECT_EQ(TextCell(0x01, 0x07, false).glyph, U'☺');
  EXPECT_EQ(TextCell(0x07, 0x07, false).glyph, U'•');
  EXPECT_EQ(TextCell(0x1A, 0x07, false).glyph, U'→');
  EXPECT_EQ(TextCell(0x7F, 0x07, false).glyph, U'⌂');
  EXPECT_EQ(TextCell(0x8F, 0x07, false).glyph, U'Á');
  EXPECT_EQ(TextCell(0x93, 0x07, false).glyph, U'ő');
  EXPECT_EQ(TextCell(0xC9, 0x07, false).glyph, U'╔');
  EXPECT_EQ(TextCell(0xDB, 0x07, false).glyph, U'█');
}

TEST(Placement, TextScreenCentred) {
  struct Case {
    int cols, rows;
    bool fits;
    int col, row;
  };
  const Case cases[] = {
      {80, 25, true, 1, 1}, {81, 26, true, 1, 1}, {100, 30, true, 11, 3}, {200, 60, true, 61, 18},
      // One row short: the title line above the terminal, rows 2-25 on its rows 1-24;
      // two (a tmux pane with its status line): the status line below it too.
      {80, 24, true, 1, 0}, {100, 24, true, 11, 0}, {80, 23, true, 1, 0},
      {79, 25, false, 0, 0}, {80, 22, false, 0, 0}, {20, 5, false, 0, 0},
  };
  for (const Case& c : cases) {
    ScreenArea area;
    EXPECT_EQ(PlaceTextScreen(c.cols, c.rows, area), c.fits) << c.cols << "x" << c.rows;
    if (!c.fits) continue;
    EXPECT_EQ(area.col, c.col) << c.cols << "x" << c.rows;
    EXPECT_EQ(area.row, c.row) << c.cols << "x" << c.rows;
    EXPECT_EQ(area.cols, 80);
    EXPECT_EQ(area.rows, 25);
    EXPECT_EQ(TitleLineHidden(area), c.rows < 25);
  }
}

TEST(Placement, GraphicsAtFourToThree) {
  struct Case {
    int cols, rows;
    int cell_width, cell_height;
    ScreenArea area;
  };
  const Case cases[] = {
      {80, 25, 10, 20, {8, 1, 66, 25}},
      {200, 50, 10, 20, {34, 1, 133, 50}},
      {80, 60, 10, 20, {1, 16, 80, 30}},  // narrow and tall: full width
      {10, 3, 10, 20, {2, 1, 8, 3}},
      // xterm's default font, 6x13: 69 columns of 6 and 24 rows of 13 are 414x312.
      {80, 24, 6, 13, {6, 1, 69, 24}},
      {80, 25, 6, 13, {5, 1, 72, 25}},
      // Square cells: 4:3 in cells too.
      {80, 25, 16, 16, {24, 1, 33, 25}},
      {40, 60, 16, 16, {1, 16, 40, 30}},
  };
  for (const Case& c : cases) {
    const ScreenArea a = PlaceGraphics(c.cols, c.rows, c.cell_width, c.cell_height);
    EXPECT_EQ(a.col, c.area.col) << c.cols << "x" << c.rows;
    EXPECT_EQ(a.row, c.area.row) << c.cols << "x" << c.rows;
    EXPECT_EQ(a.cols, c.area.cols) << c.cols << "x" << c.rows;
    EXPECT_EQ(a.rows, c.area.rows) << c.cols << "x" << c.rows;
  }
}

// The area counts from 1 and the grid from 0: the screen at (11, 3) starts at grid cell (10, 2),
// and its last cell, row 24, column 79, lands on (89, 26). The same picture is expected from each
// adapter, which fails if drawing reads a segment other than the displayed one.
TEST(TextScreen, DrawnAtItsPlaceWithTheDisplayedSegment) {
  for (pc::Adapter adapter : {pc::Adapter::Colour, pc::Adapter::Mono, pc::Adapter::Both}) {
    auto m = TextMachine(adapter);
    Poke(*m, 0, 0, "Kelvarondis", 0x0F);
    Poke(*m, 24, 79, "\x8f", 0x70);
    CellGrid grid;
    ResetGrid(grid, 100, 30);
    ScreenArea area;
    // An ASSERT, since drawing with an area that was never placed would make the checks below
    // meaningless.
    ASSERT_TRUE(PlaceTextScreen(100, 30, area));
    CursorView cursor;
    DrawTextScreen(*m, area, grid, cursor);
    EXPECT_EQ(grid.At(10, 2).glyph, U'K');
    EXPECT_EQ(grid.At(10, 2).fg, 0xFFFFFFu);
    EXPECT_EQ(grid.At(89, 26).glyph, U'Á');
    EXPECT_EQ(grid.At(89, 26).bg, 0xAAAAAAu);
    // Around the screen, the terminal's own blanks.
    EXPECT_EQ(grid.At(9, 2), Cell{});
    // One row above and one column to the right of the screen; a placement off by one would write
    // into these cells.
    EXPECT_EQ(grid.At(10, 1), Cell{});
    EXPECT_EQ(grid.At(90, 26), Cell{});
  }
}

TEST(TextScreen, EightyByTwentyFourShowsRowsTwoToTwentyFiveAndTitlesTheTerminal) {
  auto m = TextMachine();
  // A framed title line (C9h, CDh ... BBh), the first row below it, the status line.
  Poke(*m, 0, 0, "\xC9\xCD\xCD Kelvarondis  IX \xCD\xCD\xBB", 0x1F);
  // Screen rows 1 and 24 must appear on grid rows 0 and 23, as row 0 has no place on the terminal.
  Poke(*m, 1, 0, "first");
  Poke(*m, 24, 0, "status");
  ScreenArea area;
  ASSERT_TRUE(PlaceTextScreen(80, 24, area));
  CellGrid grid;
  ResetGrid(grid, 80, 24);
  CursorView cursor;
  m->video.cursor_row = 0;  // a cursor on the hidden row is not shown
  m->video.cursor_start = 0x06;
  m->video.cursor_end = 0x07;
  DrawTextScreen(*m, area, grid, cursor);
  EXPECT_EQ(grid.At(0, 0).glyph, U'f');
  EXPECT_EQ(grid.At(0, 23).glyph, U's');
  EXPECT_FALSE(cursor.visible);
  // The text is read from the machine, as the line is not in the grid. The frame characters at
  // both ends go, and the two spaces inside become one.
  EXPECT_EQ(TitleLineText(*m), "Kelvarondis IX");
  // The mouse: the terminal's first row is the screen's second (driver y 8).
  MouseTracker mouse;
  InputEvent report;
  report.kind = InputKind::Mouse;
  report.button = MouseButton::Left;
  report.pressed = true;
  report.col = 1;
  report.row = 1;
  ApplyMouseReport(mouse, report, area);
  EXPECT_EQ(mouse.y, 8);
  // With the area at row 0, the terminal's last row gives (24 - 0) * 8 = 192, the top of the
  // screen's last row, so the status line can still be clicked.
  report.row = 24;
  ApplyMouseReport(mouse, report, area);
  EXPECT_EQ(mouse.y, 192);
}

TEST(TextScreen, CursorByTheBios) {
  struct Case {
    std::uint8_t start, end, row, col;
    bool visible;
    CursorShape shape;
  };
  const Case cases[] = {
      {0x06, 0x07, 4, 9, true, CursorShape::Underline},
      {0x00, 0x07, 4, 9, true, CursorShape::Block},
      {0x04, 0x07, 4, 9, true, CursorShape::Block},
      {0x0D, 0x0E, 4, 9, true, CursorShape::Underline},  // 16-line terms
      {0x26, 0x07, 4, 9, false, CursorShape::Underline},  // bit 5: off
      {0x07, 0x06, 4, 9, false, CursorShape::Underline},  // start below end
      {0x06, 0x07, 4, 80, false, CursorShape::Underline}, // past the last column
      {0x06, 0x07, 25, 0, false, CursorShape::Underline},
  };
  for (const Case& c : cases) {
    auto m = TextMachine();
    m->video.cursor_start = c.start;
    m->video.cursor_end = c.end;
    m->video.cursor_row = c.row;
    m->video.cursor_col = c.col;
    CellGrid grid;
    ResetGrid(grid, 100, 30);
    ScreenArea area;
    PlaceTextScreen(100, 30, area);
    CursorView cursor;
    DrawTextScreen(*m, area, grid, cursor);
    EXPECT_EQ(cursor.visible, c.visible) << std::hex << int(c.start) << "/" << int(c.end);
    // A hidden cursor has no position or shape to compare; the Underline in those cases is a
    // filler.
    if (!c.visible) continue;
    // Column 9 on the screen is grid column 10 + 9 = 19, counted from 0 like the cells.
    EXPECT_EQ(cursor.col, 10 + c.col);
    EXPECT_EQ(cursor.row, 2 + c.row);
    EXPECT_EQ(cursor.shape, c.shape) << std::hex << int(c.start) << "/" << int(c.end);
  }
}

TEST(TextScreen, TooSmallTerminalAsksToEnlarge) {
  struct Case {
    int cols, rows;
    const char* start;  // what the line starts with
  };
  const Case cases[] = {{79, 24, "Please enlarge the terminal to at least 80x23 (it is 79x24)."},
                        {80, 22, "Please enlarge the terminal to at least 80x23 (it is 80x22)."}};
  for (const Case& c : cases) {
    CellGrid grid;
    ResetGrid(grid, c.cols, c.rows);
    DrawTooSmall(grid);
    const int row = (c.rows - 1) / 2;
    std::string line;
    for (int col = 0; col < c.cols; ++col) cwi2::AppendUtf8(line, grid.At(col, row).glyph);
    EXPECT_NE(line.find(c.start), std::string::npos) << line;
    for (int r = 0; r < c.rows; ++r) {
      if (r == row) continue;
      for (int col = 0; col < c.cols; ++col) EXPECT_EQ(grid.At(col, r), Cell{});
    }
  }
}

// Inside tmux or screen the request names what takes the room and how to get it back,
// broken between words to the width.
TEST(Placement, TooSmallInsideAMultiplexerSaysWhy) {
  struct Case {
    Multiplexer multiplexer;
    int cols, rows;
    const char* has;
  };
  const Case cases[] = {{Multiplexer::None, 20, 9, "Please enlarge the terminal to at least 80x23 (it is 20x9)."},
                        {Multiplexer::Tmux, 80, 22, "tmux set -g status off"},
                        {Multiplexer::Tmux, 40, 22, "prefix z"},
                        {Multiplexer::Screen, 60, 20, "C-a Q"}};
  for (const Case& c : cases) {
    CellGrid grid;
    ResetGrid(grid, c.cols, c.rows);
    DrawTooSmall(grid, c.multiplexer);
    std::string text;
    for (int r = 0; r < c.rows; ++r) {
      std::string line;
      for (int col = 0; col < c.cols; ++col) cwi2::AppendUtf8(line, grid.At(col, r).glyph);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      const std::size_t lead = line.find_first_not_of(' ');
      if (lead != std::string::npos) text += line.substr(lead) + " ";
    }
    EXPECT_NE(text.find("Please enlarge the terminal to at least 80x23"), std::string::npos) << text;
    EXPECT_NE(text.find(c.has), std::string::npos) << text;
  }
  EXPECT_EQ(MultiplexerFrom("/tmp/tmux-0/default,1,0", nullptr), Multiplexer::Tmux);
  EXPECT_EQ(MultiplexerFrom(nullptr, "123.pts-1.host"), Multiplexer::Screen);
  EXPECT_EQ(MultiplexerFrom("/tmp/tmux-0/default,1,0", "123.pts-1.host"), Multiplexer::Both);
  EXPECT_EQ(MultiplexerFrom("", ""), Multiplexer::None);
}

TEST(TextScreen, SomethingToShow) {
  auto m = TextMachine();
  EXPECT_FALSE(DisplayShowsSomething(*m));
  Poke(*m, 3, 3, "\xff", 0x07);  // the blank at FFh
  // The length is given explicitly: made from a plain literal, the view would end at the NUL, be
  // empty, and Poke would write nothing.
  Poke(*m, 4, 4, std::string_view("\x00", 1), 0x07);
  EXPECT_FALSE(DisplayShowsSomething(*m));
  Poke(*m, 5, 5, " ", 0x17);  // a blue blank is something
  EXPECT_TRUE(DisplayShowsSomething(*m));
  m = TextMachine();
  // The very last cell, which a scan stopping one short would miss.
  Poke(*m, 24, 79, ".", 0x07);
  EXPECT_TRUE(DisplayShowsSomething(*m));
  m = TextMachine();
  // A graphics mode counts as something to show even though nothing has been drawn.
  m->video.mode = pc::kModeVga320;
  EXPECT_TRUE(DisplayShowsSomething(*m));
  // The monochrome adapter shows nothing for attribute 00h.
  m = TextMachine(pc::Adapter::Mono);
  // On this adapter Poke writes to the monochrome segment, where attribute 00h hides the X.
  Poke(*m, 5, 5, "X", 0x00);
  EXPECT_FALSE(DisplayShowsSomething(*m));
}

// Blanks at the end of a row are cut and so are the empty rows after the last text, but blank rows
// in between and leading spaces stay: the x at row 2, column 4 gives an empty line and then four
// spaces. A wholly blank screen gives an empty string, without even a line end.
TEST(TextScreen, TextLeftBehindAtTheEnd) {
  auto m = TextMachine();
  EXPECT_EQ(TextLeftOnScreen(*m), "");
  // Converted to code page bytes because Poke stores one byte per cell; á would take two in UTF-8.
  // The result is compared with UTF-8 text, so the way back is tested too.
  const auto message = "Nincs hangkártyád! Kilépek."_cwi;
  Poke(*m, 0, 0, message.view());
  EXPECT_EQ(TextLeftOnScreen(*m), "Nincs hangkártyád! Kilépek.\r\n");
  Poke(*m, 2, 4, "x");
  EXPECT_EQ(TextLeftOnScreen(*m), "Nincs hangkártyád! Kilépek.\r\n\r\n    x\r\n");
  // The message is still in text memory, but a graphics mode does not display it, so nothing is
  // returned.
  m->video.mode = pc::kModeVga320;
  EXPECT_EQ(TextLeftOnScreen(*m), "");
}

// Calls the colour function once per pixel, row by row, and stores its 0xRRGGBB as four bytes:
// 102030h becomes 10h, 20h, 30h and an opaque FFh. The parameter is a plain function pointer, so
// only lambdas without captures can be passed.
render::Image Picture(int width, int height, std::uint32_t (*colour)(int x, int y)) {
  render::Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width * height * 4));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image.rgba[static_cast<std::size_t>((y * width + x) * 4)];
      const std::uint32_t c = colour(x, y);
      p[0] = static_cast<std::uint8_t>(c >> 16);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c);
      p[3] = 0xFF;
    }
  return image;
}

// Each half cell is the average of its patch: a 4x4 picture in two cells of two halves.
TEST(Graphics, HalfCellsAverageTheirPixels) {
  const render::Image image = Picture(4, 4, [](int x, int y) -> std::uint32_t {
    if (x < 2 && y < 2) return (x + y) % 2 ? 0xFFFFFF : 0x000000;  // checker: grey 808080
    if (x < 2) return 0x0000FF;                                    // blue below it
    return y < 2 ? 0x102030 : 0x102030;                            // one colour on the right
  });
  CellGrid grid;
  ResetGrid(grid, 4, 3);
  HalfBlockPainter painter;
  painter.Paint(image, ScreenArea{2, 2, 2, 1}, ColourDepth::TrueColour, grid);
  EXPECT_EQ(grid.At(1, 1), (Cell{U'▀', 0x808080, 0x0000FF, 0}));
  EXPECT_EQ(grid.At(2, 1), (Cell{U' ', 0x102030, 0x102030, 0}));  // one colour: a blank
  // Outside the area nothing is drawn.
  EXPECT_EQ(grid.At(0, 1), Cell{});
  EXPECT_EQ(grid.At(3, 1), Cell{});
  EXPECT_EQ(grid.At(1, 0), Cell{});
  EXPECT_EQ(grid.At(1, 2), Cell{});
}

// In 16 colours every half is one of the text colours: a colour that is one stays itself,
// a grey between two greys is a pattern of those two, and each half depends only on its
// own patch, so a change at the bottom leaves the top as it was.
TEST(Graphics, SixteenColoursArePatternsOfTheTextColours) {
  const ScreenArea area = PlaceGraphics(80, 25, 10, 20);
  auto paint = [&](std::uint32_t top, std::uint32_t bottom) {
    render::Image image;
    image.width = 320;
    image.height = 200;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const std::uint32_t c = y < 100 ? top : bottom;
        image.rgba.insert(image.rgba.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                             static_cast<std::uint8_t>(c), 0xFF});
      }
    CellGrid grid;
    ResetGrid(grid, 80, 25);
    HalfBlockPainter painter;
    painter.Paint(image, area, ColourDepth::Ansi16, grid);
    return grid;
  };
  auto colours_in = [&](const CellGrid& grid, int first_row, int rows) {
    std::set<std::uint32_t> seen;
    for (int r = first_row; r < first_row + rows; ++r)
      for (int c = area.col - 1; c < area.col - 1 + area.cols; ++c) {
        seen.insert(grid.At(c, r).fg);
        seen.insert(grid.At(c, r).bg);
      }
    return seen;
  };
  const CellGrid magenta = paint(render::kTextPalette[5], 0x808080);
  EXPECT_EQ(colours_in(magenta, 0, 12), (std::set<std::uint32_t>{render::kTextPalette[5]}));
  // 128 lies between dark grey (85) and light grey (170) in linear light too.
  EXPECT_EQ(colours_in(magenta, 13, 12), (std::set<std::uint32_t>{render::kTextPalette[7], render::kTextPalette[8]}));
  const CellGrid other = paint(render::kTextPalette[5], 0x00FF00);
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 80; ++c) EXPECT_EQ(other.At(c, r), magenta.At(c, r)) << c << "," << r;
}

// A whole screen: the red left half, the blue right half, a white band over black rows,
// at two sizes with the same painter.
TEST(Graphics, PictureScaledIntoItsArea) {
  const render::Image image = Picture(320, 200, [](int x, int y) -> std::uint32_t {
    if (y >= 96 && y < 100) return 0xFFFFFF;
    return x < 160 ? 0xFF0000 : 0x0000FF;
  });
  for (auto [cols, rows] : {std::pair{80, 25}, std::pair{160, 50}}) {
    CellGrid grid;
    ResetGrid(grid, cols, rows);
    const ScreenArea area = PlaceGraphics(cols, rows, 10, 20);
    HalfBlockPainter painter;
    painter.Paint(image, area, ColourDepth::TrueColour, grid);
    const int left = area.col - 1 + 2, right = area.col - 1 + area.cols - 3;
    EXPECT_EQ(grid.At(left, 3), (Cell{U' ', 0xFF0000, 0xFF0000, 0})) << cols;
    EXPECT_EQ(grid.At(right, 3), (Cell{U' ', 0x0000FF, 0x0000FF, 0})) << cols;
    // At 25 rows a cell is 8 pixel rows: rows 96-99 are the upper half of cell row 12.
    if (rows == 25) {
      EXPECT_EQ(grid.At(left, 12), (Cell{U'▀', 0xFFFFFF, 0xFF0000, 0}));
      EXPECT_EQ(grid.At(right, 11), (Cell{U' ', 0x0000FF, 0x0000FF, 0}));
    }
    EXPECT_EQ(grid.At(area.col - 2, 3), Cell{}) << cols;
  }
}

}  // namespace
}  // namespace ttyhost
