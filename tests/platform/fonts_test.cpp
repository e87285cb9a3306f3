#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "platform/fonts.h"

namespace {

template <std::size_t N>
bool Blank(const std::array<std::uint8_t, N>& g) {
  for (auto row : g)
    if (row) return false;
  return true;
}

// Blank cells are exactly 00h, the space and the no-break space; every other code has a
// glyph in both fonts, so nothing the system writes vanishes.
TEST(Fonts, OnlyTheBlankCodesAreBlank) {
  for (int c = 0; c < 256; ++c) {
    bool blank = c == 0x00 || c == 0x20 || c == 0xFF;
    EXPECT_EQ(Blank(pc::kFont8x16[c]), blank) << "8x16 " << std::hex << c;
    EXPECT_EQ(Blank(pc::kFont8x8[c]), blank) << "8x8 " << std::hex << c;
  }
}

TEST(Fonts, FrameCharactersReachTheCellEdges) {
  // ─ and ═ run through the whole width; │ and ║ through the whole height, so frames
  // join across cells.
  for (int c : {0xC4, 0xCD}) {
    bool full_row = false;
    for (auto row : pc::kFont8x16[c]) full_row |= row == 0xFF;
    EXPECT_TRUE(full_row) << std::hex << c;
  }
  for (int c : {0xB3, 0xBA, 0xC5, 0xCE}) {
    EXPECT_NE(pc::kFont8x16[c][0], 0) << std::hex << c;
    EXPECT_NE(pc::kFont8x16[c][15], 0) << std::hex << c;
    EXPECT_NE(pc::kFont8x8[c][0], 0) << std::hex << c;
    EXPECT_NE(pc::kFont8x8[c][7], 0) << std::hex << c;
  }
  // The full block and the half blocks.
  for (auto row : pc::kFont8x16[0xDB]) EXPECT_EQ(row, 0xFF);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(pc::kFont8x16[0xDC][r], r < 8 ? 0x00 : 0xFF) << r;
  for (int r = 0; r < 16; ++r) EXPECT_EQ(pc::kFont8x16[0xDF][r], r < 8 ? 0xFF : 0x00) << r;
}

TEST(Fonts, AccentedCapitalsDifferFromTheirBaseLetters) {
  const struct {
    int accented, base;
  } pairs[] = {{0x8F, 'A'}, {0x90, 'E'}, {0x8D, 'I'}, {0x95, 'O'}, {0xA7, 'O'}, {0x99, 'O'},
               {0x97, 'U'}, {0x98, 'U'}, {0x9A, 'U'}, {0x93, 'o'}, {0x96, 'u'}};
  for (const auto& p : pairs) {
    EXPECT_NE(pc::kFont8x16[p.accented], pc::kFont8x16[p.base]) << std::hex << p.accented;
    EXPECT_NE(pc::kFont8x8[p.accented], pc::kFont8x8[p.base]) << std::hex << p.accented;
  }
  // The letters with a double acute against those with a diaeresis.
  for (const auto& [acute, diaeresis] : {std::pair{0x93, 0x94}, {0xA7, 0x99}, {0x96, 0x81}, {0x98, 0x9A}}) {
    EXPECT_NE(pc::kFont8x16[acute], pc::kFont8x16[diaeresis]) << std::hex << acute;
    EXPECT_NE(pc::kFont8x8[acute], pc::kFont8x8[diaeresis]) << std::hex << acute;
  }
}

// The 8x8 font of the graphics modes is the PC ROM's design: its A, and the block
// characters the scroller may show.
TEST(Fonts, TheEightByEightFontHasTheRomDesign) {
  EXPECT_EQ(pc::kFont8x8['A'], (std::array<std::uint8_t, 8>{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(pc::kFont8x8[0xDB][r], 0xFF) << r;
    EXPECT_EQ(pc::kFont8x8[0xDC][r], r < 4 ? 0x00 : 0xFF) << r;
    EXPECT_EQ(pc::kFont8x8[0xDF][r], r < 4 ? 0xFF : 0x00) << r;
    EXPECT_EQ(pc::kFont8x8[0xDD][r], 0xF0) << r;
    EXPECT_EQ(pc::kFont8x8[0xDE][r], 0x0F) << r;
  }
}

}  // namespace
