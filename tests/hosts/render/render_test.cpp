/*
 * Fills a machine's video memory and state by hand, has RenderScreen turn them into an RGBA image,
 * and compares chosen pixels with values worked out from the VGA, MDA and CGA rules. The adapter,
 * mode, cursor and memory have to be in place before the call, and the frame number passed to it
 * sets the blink phase. Text tests start from a blank machine with the cursor hidden; the graphics
 * tests set up their own. The palette, DAC scaling, cursor lines and choice of segment are also
 * tested directly, without an image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "hosts/render/render.h"
#include "platform/fonts.h"

namespace {

// Packs red, green and blue as 0xRRGGBB and leaves out the fourth byte, so alpha is not tested.
// With a width of 720, x 3 and y 2 give byte (1440 + 3) * 4 = 5772. There is no range check, so x
// and y must lie within the image.
std::uint32_t Pixel(const render::Image& img, int x, int y) {
  const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// A machine in text mode 3 with the cursor hidden, every cell a blank in 07h.
std::unique_ptr<pc::MachineState> TextMachine(pc::Adapter adapter = pc::Adapter::Colour) {
  auto m = std::make_unique<pc::MachineState>();
  m->config.adapter = adapter;
  m->video.mode = pc::kModeText80;
  m->video.cursor_start = 0x26;
  m->video.cursor_end = 0x07;
  for (auto* seg : {&m->mem.b800, &m->mem.b000})
    for (int i = 0; i < pc::kTextScreenBytes; i += 2) {
      (*seg)[i] = ' ';
      (*seg)[i + 1] = 0x07;
    }
  return m;
}

// Writes where the renderer will look, so the adapter must be set first. Row 2, column 3 is cell
// 163: the character goes to byte 326 and the attribute to 327.
void PutCell(pc::MachineState& m, int row, int col, std::uint8_t ch, std::uint8_t attr) {
  auto& seg = render::DisplayedTextSegment(m) == pc::kSegMonoText ? m.mem.b000 : m.mem.b800;
  seg[(row * 80 + col) * 2] = ch;
  seg[(row * 80 + col) * 2 + 1] = attr;
}

TEST(Render, PaletteIsTheVgaTextPalette) {
  // Colours 0 to 7 use the levels 00 and AA, and 8 to 15 use 55 and FF. Colour 6 breaks the
  // pattern: its green is 55, not AA, which makes it brown.
  const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(render::kTextPalette[i], expected[i]) << i;
}

TEST(Render, DacComponentsExpandToTheNearestEightBitLevel) {
  // No level falls halfway between two integers, so the rounding direction for ties never matters.
  // 31 gives 125.48 and so 125; a plain shift by two bits would give 124, and 252 for 63.
  for (int c = 0; c < 64; ++c)
    EXPECT_EQ(render::DacTo8Bit(static_cast<std::uint8_t>(c)), std::lround(c * 255.0 / 63.0)) << c;
  EXPECT_EQ(render::DacTo8Bit(0), 0);
  EXPECT_EQ(render::DacTo8Bit(63), 255);
}

TEST(Render, DisplayedSegmentFollowsTheAdapter) {
  EXPECT_EQ(render::DisplayedTextSegment(*TextMachine(pc::Adapter::Colour)), pc::kSegColourText);
  EXPECT_EQ(render::DisplayedTextSegment(*TextMachine(pc::Adapter::Mono)), pc::kSegMonoText);
  EXPECT_EQ(render::DisplayedTextSegment(*TextMachine(pc::Adapter::Both)), pc::kSegMonoText);
}

// Every code in a cell of its own, each dot checked against the font: dots 0-7 are the
// glyph, the ninth repeats the eighth for C0h-DFh and is background for all others.
TEST(Render, EveryCharacterCellMatchesTheFontWithTheNinthDotRule) {
  auto m = TextMachine();
  for (int c = 0; c < 256; ++c) PutCell(*m, c / 80, c % 80, static_cast<std::uint8_t>(c), 0x1E);
  render::Image img;
  render::RenderScreen(*m, 0, img);
  ASSERT_EQ(img.width, 720);
  ASSERT_EQ(img.height, 400);
  const std::uint32_t fg = 0xFFFF55, bg = 0x0000AA;
  int ninth_dots_lit = 0;
  for (int c = 0; c < 256; ++c) {
    int x0 = (c % 80) * 9, y0 = (c / 80) * 16;
    for (int line = 0; line < 16; ++line) {
      unsigned bits = pc::kFont8x16[c][line];
      for (int dot = 0; dot < 8; ++dot)
        ASSERT_EQ(Pixel(img, x0 + dot, y0 + line), ((bits >> (7 - dot)) & 1) ? fg : bg)
            << "code " << std::hex << c << " line " << std::dec << line << " dot " << dot;
      bool ninth = c >= 0xC0 && c <= 0xDF && (bits & 1);
      // Counted so that the test cannot pass with a font that never lights a ninth dot.
      ninth_dots_lit += ninth;
      ASSERT_EQ(Pixel(img, x0 + 8, y0 + line), ninth ? fg : bg) << "code " << std::hex << c << " line " << line;
    }
  }
  EXPECT_GT(ninth_dots_lit, 0);
  // Cells that were not written stay blank in 07h: black.
  EXPECT_EQ(Pixel(img, 719, 399), 0x000000u);
}

// Blinking characters show for 16 frames and are hidden (background only) for 16.
TEST(Render, BlinkHidesTheGlyphInTheOffPhase) {
  auto m = TextMachine();
  PutCell(*m, 0, 0, 0xDB, 0x9E);  // a full block, yellow on blue, blinking
  PutCell(*m, 0, 1, 0xDB, 0x1E);  // the same without blink
  const struct {
    std::int64_t frame;
    bool visible;
  } cases[] = {{0, true}, {15, true}, {16, false}, {31, false}, {32, true}, {48, false}, {1008, false}, {1024, true}};
  for (const auto& c : cases) {
    render::Image img;
    render::RenderScreen(*m, c.frame, img);
    // Hidden means the plain blue of colour 1: bit 7 of 9Eh is blink and must not turn the
    // background bright blue. The phase is frame / 16, odd for hidden: 48 gives 3, 1024 gives 64.
    EXPECT_EQ(Pixel(img, 3, 8), c.visible ? 0xFFFF55u : 0x0000AAu) << "frame " << c.frame;
    EXPECT_EQ(Pixel(img, 9 + 3, 8), 0xFFFF55u) << "frame " << c.frame;
    EXPECT_EQ(render::BlinkOffPhase(c.frame), !c.visible);
  }
}

TEST(Render, CursorShapeMapsToTheSixteenLineCell) {
  // The shown shapes ending at 07h are given for an 8-line cell and get scaled: 4 becomes 8 and 7
  // becomes 14, while 6 becomes 13 and not 12. Those ending at 0Eh or 0Fh are taken as they stand.
  const struct {
    std::uint8_t start, end;
    bool shown;
    int first, last;
  } cases[] = {
      {0x06, 0x07, true, 13, 14},   // the mode 3 underline cursor
      {0x00, 0x07, true, 0, 14},    // a full block
      {0x04, 0x07, true, 8, 14},    // the lower half
      {0x07, 0x07, true, 14, 14},
      {0x0D, 0x0E, true, 13, 14},   // given in the VGA's own lines
      {0x00, 0x0F, true, 0, 15},
      {0x26, 0x07, false, 0, 0},    // bit 5: off
      {0x20, 0x0F, false, 0, 0},
      {0x07, 0x06, false, 0, 0},    // start after end: no cursor
  };
  for (const auto& c : cases) {
    auto m = TextMachine();
    m->video.cursor_start = c.start;
    m->video.cursor_end = c.end;
    int first = -1, last = -1;
    ASSERT_EQ(render::CursorScanLines(*m, first, last), c.shown) << int{c.start} << "/" << int{c.end};
    if (c.shown) {
      EXPECT_EQ(first, c.first) << int{c.start} << "/" << int{c.end};
      EXPECT_EQ(last, c.last) << int{c.start} << "/" << int{c.end};
    }
  }
}

TEST(Render, CursorIsDrawnInTheCellForegroundAndBlinks) {
  auto m = TextMachine();
  m->video.cursor_start = 0x06;
  m->video.cursor_end = 0x07;
  m->video.cursor_row = 2;
  m->video.cursor_col = 3;
  PutCell(*m, 2, 3, ' ', 0x1E);
  const int x0 = 3 * 9, y0 = 2 * 16;
  for (std::int64_t frame : {0, 15, 16, 32}) {
    bool on = (frame / 16) % 2 == 0;
    render::Image img;
    render::RenderScreen(*m, frame, img);
    for (int line = 0; line < 16; ++line)
      for (int dot = 0; dot < 9; ++dot)
        ASSERT_EQ(Pixel(img, x0 + dot, y0 + line), on && (line == 13 || line == 14) ? 0xFFFF55u : 0x0000AAu)
            << "frame " << frame << " line " << line;
  }
  m->video.cursor_start = 0x26;
  render::Image img;
  render::RenderScreen(*m, 0, img);
  EXPECT_EQ(Pixel(img, x0, y0 + 13), 0x0000AAu);
}

// The monochrome adapter: normal and intense dots on black, underline for foreground 1,
// reverse video for 70h, nothing for 00h.
TEST(Render, MonochromeAttributesFollowMdaRules) {
  // Bit 3 makes the dots intense, and a 1 in the low three bits underlines them, so 09h gives
  // both. 1Eh has bit 3 set and shows white; 17h has not and shows grey.
  const struct {
    std::uint8_t attr;
    std::uint32_t dot, background;
    bool underline;
  } cases[] = {
      {0x07, 0xAAAAAA, 0x000000, false}, {0x0F, 0xFFFFFF, 0x000000, false},
      {0x01, 0xAAAAAA, 0x000000, true},  {0x09, 0xFFFFFF, 0x000000, true},
      {0x70, 0x000000, 0xAAAAAA, false}, {0x00, 0x000000, 0x000000, false},
      {0x1E, 0xFFFFFF, 0x000000, false},  // other backgrounds show as black
      {0x17, 0xAAAAAA, 0x000000, false},
  };
  for (const auto& c : cases) {
    auto m = TextMachine(pc::Adapter::Mono);
    PutCell(*m, 0, 0, 0xDB, c.attr);   // full block: every glyph dot lit
    PutCell(*m, 0, 1, ' ', c.attr);    // blank: background, and the underline
    render::Image img;
    render::RenderScreen(*m, 0, img);
    EXPECT_EQ(Pixel(img, 4, 4), c.dot) << std::hex << int{c.attr};
    EXPECT_EQ(Pixel(img, 9 + 4, 4), c.background) << std::hex << int{c.attr};
    EXPECT_EQ(Pixel(img, 9 + 4, 14), c.underline ? c.dot : c.background) << std::hex << int{c.attr};
  }
  // Blink works on the monochrome adapter too, and B800h is not what it shows.
  auto m = TextMachine(pc::Adapter::Mono);
  PutCell(*m, 0, 0, 0xDB, 0x87);
  // Cell 1 of the colour segment gets a bright white block. Pixel 13, 4 would be FFFFFFh if B800h
  // were read.
  m->mem.b800[2] = 0xDB;
  m->mem.b800[3] = 0x0F;
  render::Image img;
  render::RenderScreen(*m, 16, img);
  EXPECT_EQ(Pixel(img, 4, 4), 0x000000u);
  EXPECT_EQ(Pixel(img, 9 + 4, 4), 0x000000u);
}

TEST(Render, Mode13hGoesThroughTheDac) {
  pc::MachineState m;
  m.video.mode = pc::kModeVga320;
  for (int i = 0; i < 64; ++i) {
    m.dac.rgb[i * 3] = static_cast<std::uint8_t>(i);
    m.dac.rgb[i * 3 + 1] = static_cast<std::uint8_t>(63 - i);
    m.dac.rgb[i * 3 + 2] = 0;
    m.mem.a000[i] = static_cast<std::uint8_t>(i);
  }
  m.dac.rgb[200 * 3] = 63;
  m.dac.rgb[200 * 3 + 1] = 0;
  m.dac.rgb[200 * 3 + 2] = 31;
  m.mem.a000[199 * 320 + 319] = 200;
  render::Image img;
  render::RenderScreen(m, 0, img);
  ASSERT_EQ(img.width, 320);
  ASSERT_EQ(img.height, 200);
  for (int i = 0; i < 64; ++i) {
    std::uint32_t expected = (std::uint32_t(render::DacTo8Bit(i)) << 16) | (std::uint32_t(render::DacTo8Bit(63 - i)) << 8);
    EXPECT_EQ(Pixel(img, i, 0), expected) << i;
  }
  EXPECT_EQ(Pixel(img, 319, 199), 0xFF007Du);  // 31 -> 125
  // Unwritten bytes select entry 0, whose green is 63 here, so this is bright green and not black.
  EXPECT_EQ(Pixel(img, 100, 100), Pixel(img, 0, 0));  // colour 0
}

TEST(Render, CgaModeInterleavesBanksAndDoublesLines) {
  pc::MachineState m;
  m.video.mode = pc::kModeCga640;
  m.mem.b800[0] = 0x80;           // line 0, leftmost dot
  m.mem.b800[0x2000] = 0x01;      // line 1 (BA00h), dot 7
  m.mem.b800[80] = 0xF0;          // line 2, dots 0-3
  m.mem.b800[0x2000 + 99 * 80 + 79] = 0x01;  // line 199, the last dot
  render::Image img;
  render::RenderScreen(m, 0, img);
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  const struct {
    int x, y;
    bool white;
  } cases[] = {{0, 0, true},  {0, 1, true},  {1, 0, false}, {0, 2, false}, {7, 2, true},  {7, 3, true},
               {6, 2, false}, {0, 4, true},  {3, 5, true},  {4, 4, false}, {639, 398, true}, {639, 399, true},
               {638, 399, false}, {639, 396, false}};
  for (const auto& c : cases)
    EXPECT_EQ(Pixel(img, c.x, c.y), c.white ? 0xFFFFFFu : 0x000000u) << c.x << "," << c.y;
}

TEST(Render, WritesAPngFile) {
  auto m = TextMachine();
  render::Image img;
  render::RenderScreen(*m, 0, img);
  std::string path = std::string(KV_BUILD_DIR) + "/render-test.png";
  std::string error;
  ASSERT_TRUE(render::WritePng(img, path, error)) << error;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  EXPECT_EQ(sig[3], 'G');
  EXPECT_FALSE(render::WritePng(img, "/nonexistent-dir/x.png", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
