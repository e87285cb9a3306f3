/*
 * Builds the file in memory front to back: a zeroed 128-byte header patched at fixed offsets, then
 * the coded rows, then the palette appended last, where the decoder looks for it.
 */
#include "pictures/pcx_encoder.h"

#include "pictures/pcx_decoder.h"

namespace pictures {
namespace {

// The count shares its byte with the marker bits: C0h | 63 is FFh, the largest marker.
constexpr int kMaxRun = 63;

void PutWord(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(std::span<const std::uint8_t> pixels, const std::array<std::uint8_t, 768>& palette) {
  std::vector<std::uint8_t> out(kPcxHeaderSize, 0);
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version 5: 256-colour palette at the end
  out[2] = 1;     // run-length coding
  out[3] = 8;     // bits per pixel
  PutWord(out, 4, 0);
  PutWord(out, 6, 0);
  PutWord(out, 8, kScreenWidth - 1);
  PutWord(out, 10, kScreenHeight - 1);
  PutWord(out, 12, kScreenWidth);  // resolution, as paint programs of the time wrote it
  PutWord(out, 14, kScreenHeight);
  out[65] = 1;  // planes
  PutWord(out, kPcxLineLengthOffset, kScreenWidth);
  PutWord(out, 68, 1);  // palette information: colour
  PutWord(out, 70, kScreenWidth);
  PutWord(out, 72, kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    // `pixels` must hold all 64000 bytes, as rows are read through a plain pointer.
    const std::uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * kScreenWidth;
    for (int x = 0; x < kScreenWidth;) {
      const std::uint8_t value = row[x];
      int run = 1;
      while (x + run < kScreenWidth && run < kMaxRun && row[x + run] == value) ++run;
      // Five pixels of 07h give C5h 07h, a lone 07h just 07h, a lone C8h C1h C8h; bare, C8h would
      // read as a run of 8.
      if (run > 1 || value >= kRunMarkerBase) out.push_back(static_cast<std::uint8_t>(kRunMarkerBase | run));
      out.push_back(value);
      x += run;
    }
  }
  out.push_back(0x0C);
  out.insert(out.end(), palette.begin(), palette.end());
  return out;
}

}  // namespace pictures
