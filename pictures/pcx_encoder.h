// The PCX encoder, the decoder's counterpart: 320x200 pictures of 256 colours as version 5
// files with one plane of 8 bits, run-length coded rows, then the byte 0Ch and the
// 768-byte palette (8-bit red, green, blue). The sample generator and kelvarondis-tool
// write their pictures with it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

// `pixels`: 320 x 200 colour numbers, rows from the top. Runs stay within a row, as the
// format's readers expect; a single pixel of C0h or more is written as a run of one.
std::vector<std::uint8_t> EncodePcx(std::span<const std::uint8_t> pixels, const std::array<std::uint8_t, 768>& palette);

}  // namespace pictures
