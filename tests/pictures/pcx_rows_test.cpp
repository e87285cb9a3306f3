// The decoder against a plain pixel-by-pixel reading of the same bytes, for line lengths
// on both sides of every boundary the decoder treats apart (a run's 63 pixels, the
// screen's 320 columns), fed in chunks of many sizes, and stopping anywhere: whole
// pictures, pictures cut short, and data past row 200.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "pictures/pcx_decoder.h"

namespace {

// One pixel at a time, as the decoder's header describes it.
struct PlainDecoder {
  std::vector<std::uint8_t> line = std::vector<std::uint8_t>(320, 0);
  int column = 1;
  int row = 1;
  int pending = 0;
  int line_length = 0;

  void Pixel(std::uint8_t v, std::span<std::uint8_t> screen) {
    if (column <= 320) line[static_cast<std::size_t>(column - 1)] = v;
    if (column < line_length) {
      ++column;
      return;
    }
    std::copy(line.begin(), line.end(), screen.begin() + (row - 1) * 320);
    ++row;
    column = 1;
    std::fill(line.begin(), line.end(), 0);
  }
  std::size_t Decode(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> screen) {
    std::size_t used = 0;
    while (used < bytes.size() && row <= 200) {
      const std::uint8_t b = bytes[used++];
      if (pending == 0 && b > 0xC0) {
        pending = b - 0xC0;
        continue;
      }
      const int n = pending == 0 ? 1 : pending;
      pending = 0;
      for (int k = 0; k < n && row <= 200; ++k) Pixel(b, screen);
    }
    return used;
  }
};

// Picture data of random pixels and runs, `tokens` of them.
std::vector<std::uint8_t> RandomData(std::mt19937& random, int tokens) {
  std::vector<std::uint8_t> data;
  for (int t = 0; t < tokens; ++t) {
    const std::uint32_t r = random();
    if (r % 3 == 0) {
      data.push_back(static_cast<std::uint8_t>(0xC1 + (r >> 8) % 63));
      data.push_back(static_cast<std::uint8_t>(r >> 16));
    } else {
      data.push_back(static_cast<std::uint8_t>((r >> 8) % 0xC1));  // up to C0h, a pixel
    }
  }
  return data;
}

TEST(PcxPixelByPixel, EveryLineLengthAndChunkingDecodesTheSame) {
  std::mt19937 random(1995);
  for (int line_length : {0, 1, 2, 62, 63, 64, 65, 127, 200, 318, 319, 320, 321, 322, 383, 384, 400, 1000}) {
    // Enough tokens to end well before, around and after row 200.
    for (int tokens : {0, 1, 2, 50, 3000, 40000, 400000}) {
      if (static_cast<long>(tokens) > 40L * std::max(line_length, 1) * 200 / 20 + 3000) continue;
      const std::vector<std::uint8_t> data = RandomData(random, tokens);
      for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}, data.size() + 1}) {
        SCOPED_TRACE("line length " + std::to_string(line_length) + ", " + std::to_string(tokens) +
                     " tokens, chunks of " + std::to_string(chunk));
        PlainDecoder plain;
        plain.line_length = line_length;
        pictures::PcxDecoder fast;
        fast.line_length = static_cast<std::uint16_t>(line_length);
        // Rows never stored keep what the screen had.
        std::vector<std::uint8_t> plain_screen(pictures::kScreenBytes, 0xEE);
        std::vector<std::uint8_t> fast_screen(pictures::kScreenBytes, 0xEE);
        std::size_t plain_used = 0;
        std::size_t fast_used = 0;
        for (std::size_t pos = 0; pos < data.size(); pos += chunk) {
          const std::span<const std::uint8_t> piece(data.data() + pos, std::min(chunk, data.size() - pos));
          plain_used += plain.Decode(piece, plain_screen);
          fast_used += pictures::DecodePcxBytes(fast, piece, fast_screen);
          ASSERT_EQ(fast_used, plain_used) << "after byte " << pos;
        }
        ASSERT_EQ(fast.row, plain.row);
        ASSERT_EQ(fast.column, plain.column);
        ASSERT_EQ(fast.pending_run, plain.pending);
        ASSERT_TRUE(std::equal(fast.line.begin(), fast.line.end(), plain.line.begin())) << "the row being built";
        ASSERT_EQ(fast_screen, plain_screen);
      }
    }
  }
}

}  // namespace
