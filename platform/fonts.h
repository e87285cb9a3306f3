// The built-in fonts, generated at build time from Debian's unifont and console-setup
// font data through the CWI-2 table; glyphs those lack are drawn by the project.
#pragma once

#include <array>
#include <cstdint>

namespace pc {
// 8x16 text-mode font: 16 rows per glyph, bit 7 the leftmost dot.
extern const std::array<std::array<std::uint8_t, 16>, 256> kFont8x16;
// 8x8 font of the graphics modes (BIOS teletype in mode 13h).
extern const std::array<std::array<std::uint8_t, 8>, 256> kFont8x8;
}  // namespace pc
