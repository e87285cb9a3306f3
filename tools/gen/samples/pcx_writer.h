// A writer of 320x200 256-colour PCX pictures: version 5, one plane of 8 bits, run-length
// coded rows, then the byte 0Ch and the 768-byte palette (8-bit red, green, blue).
// Header-only: the sample generator and kelvarondis-tool both use it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pcxout {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

inline void PutWord(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// `pixels`: 320 x 200 colour numbers, rows from the top. Runs stay within a row, as the
// format's readers expect; a single pixel of C0h or more is written as a run of one.
inline std::vector<std::uint8_t> EncodePcx(std::span<const std::uint8_t> pixels,
                                           const std::array<std::uint8_t, 768>& palette) {
  std::vector<std::uint8_t> out(128, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version 5: 256-colour palette at the end
  out[2] = 1;     // run-length coding
  out[3] = 8;     // bits per pixel
  PutWord(out, 4, 0);
  PutWord(out, 6, 0);
  PutWord(out, 8, kWidth - 1);
  PutWord(out, 10, kHeight - 1);
  PutWord(out, 12, 320);  // resolution, as paint programs of the time wrote it
  PutWord(out, 14, 200);
  out[65] = 1;            // planes
  PutWord(out, 66, kWidth);  // bytes per line
  PutWord(out, 68, 1);    // palette information: colour
  PutWord(out, 70, kWidth);
  PutWord(out, 72, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * kWidth;
    for (int x = 0; x < kWidth;) {
      std::uint8_t value = row[x];
      int run = 1;
      while (x + run < kWidth && run < 63 && row[x + run] == value) ++run;
      if (run > 1 || value >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
      out.push_back(value);
      x += run;
    }
  }
  out.push_back(0x0C);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

}  // namespace pcxout
