// The run-length decoding, rows, tail and palette, on files held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pictures/pcx_decoder.h"
#include "tests/pictures/pcx_fixture.h"

namespace {

using pcxtest::Bytes;
using pcxtest::MakePcx;

struct Decoded {
  std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(pictures::kScreenBytes, 0xEE);
  pictures::Palette palette{};
  bool has_palette = false;
  std::uint8_t at(int row, int column) const {  // both 1-based
    return screen[static_cast<std::size_t>(row - 1) * 320 + static_cast<std::size_t>(column - 1)];
  }
};

Decoded Decode(const Bytes& file) {
  Decoded d;
  d.has_palette = pictures::DecodePcxFile(file, d.screen, d.palette);
  return d;
}

// Decodes `data` on a fresh 320-pixel line and returns the line buffer and the column.
struct Pixels {
  std::vector<std::uint8_t> line;
  int column;
};
Pixels DecodeLine(const Bytes& data) {
  pictures::PcxDecoder d;
  d.line_length = 320;
  std::vector<std::uint8_t> screen(pictures::kScreenBytes, 0);
  pictures::DecodePcxBytes(d, data, screen);
  return {std::vector<std::uint8_t>(d.line.begin(), d.line.begin() + d.column - 1), d.column};
}

TEST(PcxRunLength, MarkersAndPixels) {
  struct Case {
    const char* name;
    Bytes data;
    std::vector<std::uint8_t> pixels;
  };
  const std::vector<Case> cases = {
      {"C1h 05h is one pixel of 5", {0xC1, 0x05}, {5}},
      {"C0h alone is a pixel of 192", {0xC0}, {192}},
      {"plain bytes are pixels", {0x00, 0x07, 0xBF}, {0, 7, 0xBF}},
      {"C2h C1h repeats the value C1h", {0xC2, 0xC1}, {0xC1, 0xC1}},
      {"FFh 07h is 63 pixels of 7", {0xFF, 0x07}, std::vector<std::uint8_t>(63, 7)},
      {"a marker without its value emits nothing yet", {0x03, 0xC4}, {3}},
  };
  for (const Case& c : cases) {
    Pixels p = DecodeLine(c.data);
    EXPECT_EQ(p.line, c.pixels) << c.name;
  }
}

TEST(PcxRunLength, RunCrossesTheEndOfARow) {
  // 317 pixels of 1, then a run of 5 pixels of 9 that begins 3 before the row's end.
  Bytes data;
  for (int i = 0; i < 5; ++i) data.insert(data.end(), {0xFF, 1});
  data.insert(data.end(), {0xC2, 1, 0xC5, 9});
  Decoded d = Decode(MakePcx(320, data, {}));
  EXPECT_EQ(d.at(1, 317), 1);
  for (int col = 318; col <= 320; ++col) EXPECT_EQ(d.at(1, col), 9) << col;
  // The partly decoded second row is not shown.
  EXPECT_EQ(d.at(2, 1), 0);
  pictures::PcxDecoder decoder;
  decoder.line_length = 320;
  std::vector<std::uint8_t> screen(pictures::kScreenBytes, 0);
  pictures::DecodePcxBytes(decoder, data, screen);
  EXPECT_EQ(decoder.row, 2);
  EXPECT_EQ(decoder.column, 3);
  EXPECT_EQ(decoder.line[0], 9);
  EXPECT_EQ(decoder.line[1], 9);
}

TEST(PcxRunLength, RunAndValueInDifferentReadChunks) {
  // The marker is the file's byte 4095, the last of the first chunk; its value opens the
  // next. 3967 pixels before it: 12 rows and 127 pixels of row 13.
  Bytes data(4095 - 128, 3);
  data.insert(data.end(), {0xC4, 0x2A});
  data.insert(data.end(), 320 - 127 - 4, 5);
  Bytes file = MakePcx(320, data, pcxtest::StandardTail());
  ASSERT_EQ(file[4095], 0xC4);
  Decoded d = Decode(file);
  EXPECT_EQ(d.at(13, 127), 3);
  for (int col = 128; col <= 131; ++col) EXPECT_EQ(d.at(13, col), 0x2A) << col;
  EXPECT_EQ(d.at(13, 132), 5);
  EXPECT_EQ(d.at(13, 320), 5);
  // Short of 200 rows, the decoding uses up the whole file: the palette bytes were pixels.
  EXPECT_FALSE(d.has_palette);
  EXPECT_EQ(d.at(14, 1), 0x0C);
}

TEST(PcxRows, LineLengths) {
  struct Case {
    int line_length;
    int filled_columns;  // columns 1..n hold the picture, the rest colour 0
  };
  for (Case c : {Case{320, 320}, Case{200, 200}, Case{1, 1}}) {
    Bytes data;
    for (int row = 0; row < 200; ++row)
      for (int col = 0; col < c.line_length; ++col) data.push_back(static_cast<std::uint8_t>(1 + (row + col) % 150));
    Decoded d = Decode(MakePcx(c.line_length, data, pcxtest::StandardTail()));
    for (int row : {1, 100, 200}) {
      EXPECT_EQ(d.at(row, 1), 1 + (row - 1) % 150) << c.line_length;
      EXPECT_NE(d.at(row, c.filled_columns), 0) << c.line_length;
      if (c.filled_columns < 320) {
        EXPECT_EQ(d.at(row, c.filled_columns + 1), 0) << c.line_length;
      }
      EXPECT_EQ(d.at(row, 320), c.filled_columns == 320 ? 1 + (row - 1 + 319) % 150 : 0) << c.line_length;
    }
    EXPECT_TRUE(d.has_palette);
  }
}

TEST(PcxRows, WiderThanTheScreenIsCroppedToItsLeft320Pixels) {
  // Line length 400: each row holds 400 pixels; columns 321-400 are dropped.
  Bytes data;
  for (int row = 0; row < 200; ++row) {
    data.insert(data.end(), 320, static_cast<std::uint8_t>(row % 100 + 1));
    data.insert(data.end(), 80, 0xBB);
  }
  Decoded d = Decode(MakePcx(400, data, pcxtest::StandardTail()));
  for (int row = 1; row <= 200; ++row) {
    ASSERT_EQ(d.at(row, 1), (row - 1) % 100 + 1) << row;
    ASSERT_EQ(d.at(row, 320), (row - 1) % 100 + 1) << row;
  }
  EXPECT_TRUE(d.has_palette);
  EXPECT_EQ(d.palette[3 * 7], 7);
}

TEST(PcxRows, LineLengthZeroMakesEveryPixelARow) {
  Decoded d = Decode(MakePcx(0, {4, 5, 6}, {}));
  EXPECT_EQ(d.at(1, 1), 4);
  EXPECT_EQ(d.at(2, 1), 5);
  EXPECT_EQ(d.at(3, 1), 6);
  EXPECT_EQ(d.at(1, 2), 0);
}

TEST(PcxRows, OnlyTheFirst200RowsOfATallerPictureAreShown) {
  Bytes data = pcxtest::SolidRows(230, [](int r) { return static_cast<std::uint8_t>(r % 180 + 1); });
  Bytes file = MakePcx(320, data, pcxtest::StandardTail());
  Decoded d = Decode(file);
  EXPECT_EQ(d.at(1, 1), 1);
  EXPECT_EQ(d.at(200, 320), 199 % 180 + 1);
  EXPECT_TRUE(d.has_palette);
  // The palette is still the file's last 768 bytes.
  EXPECT_TRUE(std::equal(d.palette.begin(), d.palette.end(), file.end() - 768));
  EXPECT_EQ(d.palette[3 * 200 + 1], 55);
}

TEST(PcxRows, Row200EndsDecodingInsideARun) {
  // 199 full rows, 318 pixels, then a run of 10: 2 pixels finish row 200, the rest is
  // dropped, and the bytes after the run are the tail.
  Bytes data = pcxtest::SolidRows(199, [](int) { return std::uint8_t{1}; });
  data.insert(data.end(), 318, 2);
  data.insert(data.end(), {0xCA, 3});
  Bytes tail(768, 0x44);
  Decoded d = Decode(MakePcx(320, data, tail));
  EXPECT_EQ(d.at(200, 318), 2);
  EXPECT_EQ(d.at(200, 319), 3);
  EXPECT_EQ(d.at(200, 320), 3);
  EXPECT_TRUE(d.has_palette);
  EXPECT_EQ(d.palette[0], 0x44);
}

TEST(PcxPalette, TailCases) {
  Bytes picture = pcxtest::SolidRows(200, [](int r) { return static_cast<std::uint8_t>(r); });
  struct Case {
    const char* name;
    Bytes file;
    bool has_palette;
  };
  Bytes short_tail(10, 0x77);
  std::vector<Case> cases = {
      {"no tail: no palette", MakePcx(320, picture, {}), false},
      {"the standard tail", MakePcx(320, picture, pcxtest::StandardTail()), true},
      {"a tail of 10 bytes: the file's last 768", MakePcx(320, picture, short_tail), true},
      {"an empty file", {}, false},
      {"a header cut short", Bytes(60, 0xC5), false},
      {"a header alone", MakePcx(320, {}, {}), false},
      {"one pixel after the header, no tail", MakePcx(320, {9}, {}), false},
  };
  for (const Case& c : cases) {
    Decoded d = Decode(c.file);
    EXPECT_EQ(d.has_palette, c.has_palette) << c.name;
    if (c.has_palette && c.file.size() >= 768) {
      EXPECT_TRUE(std::equal(d.palette.begin(), d.palette.end(), c.file.end() - 768)) << c.name;
    }
  }
  // A file of 128 bytes or less shows nothing: the screen is all colour 0.
  Decoded header_only = Decode(Bytes(100, 0xC7));
  EXPECT_EQ(std::count(header_only.screen.begin(), header_only.screen.end(), 0), 64000);
}

TEST(PcxPalette, AFileShorterThanThePaletteEndsItsPalette) {
  // Line length 1: 200 bytes are 200 rows; a tail of 10 bytes makes a file of 338 bytes,
  // which are the last 338 bytes of the palette.
  Bytes file = MakePcx(1, Bytes(200, 0x11), Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0x55});
  ASSERT_EQ(file.size(), 338u);
  Decoded d = Decode(file);
  ASSERT_TRUE(d.has_palette);
  EXPECT_EQ(d.at(200, 1), 0x11);
  EXPECT_EQ(d.palette[767], 0x55);
  EXPECT_EQ(d.palette[768 - 338], 0x0A);
  EXPECT_EQ(d.palette[767 - 338], 0);  // before the file's first byte: black
}

}  // namespace

namespace {

// Files the show does not handle: any bytes, any line length, any size. Nothing is read
// or written outside its buffer (the sanitizer build checks), every row stays in the
// screen, and a palette comes only with a tail.
TEST(PcxRobustness, ArbitraryFilesStayInsideTheirBuffers) {
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 300; ++round) {
    std::size_t size = next() % (round < 150 ? 1200 : 70000);
    Bytes file(size);
    for (auto& b : file) b = static_cast<std::uint8_t>(next() & 0xFF);
    if (size > 67 && round % 3 == 0) {  // line lengths around and far above 320
      std::uint16_t ll = static_cast<std::uint16_t>(next() % 3 == 0 ? next() % 65536 : next() % 700);
      file[66] = static_cast<std::uint8_t>(ll & 0xFF);
      file[67] = static_cast<std::uint8_t>(ll >> 8);
    }
    std::vector<std::uint8_t> screen(pictures::kScreenBytes + 64, 0x5A);
    pictures::Palette palette{};
    bool has_palette = pictures::DecodePcxFile(file, std::span(screen).first(pictures::kScreenBytes), palette);
    for (std::size_t i = pictures::kScreenBytes; i < screen.size(); ++i) ASSERT_EQ(screen[i], 0x5A) << round;
    if (size <= 128) {
      EXPECT_FALSE(has_palette) << round;
    }
  }
}

}  // namespace
