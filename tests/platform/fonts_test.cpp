#include <gtest/gtest.h>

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
  EXPECT_NE(pc::kFont8x16[0x93], pc::kFont8x16[0x94]);  // ő and ö
  EXPECT_NE(pc::kFont8x16[0xA7], pc::kFont8x16[0x99]);  // Ő and Ö
}

}  // namespace
