// BIOS video services (interrupt 10h).
#pragma once

#include <cstdint>

namespace pc {

// BIOS video modes the programs use.
inline constexpr std::uint8_t kModeText80 = 0x03;  // 80x25 text, 16 colours
inline constexpr std::uint8_t kModeCga640 = 0x06;  // CGA 640x200, two colours
inline constexpr std::uint8_t kModeVga320 = 0x13;  // 320x200, 256 colours

// Function 00h. Mode 3: 80x25 text, every cell 20h in 07h at the adapter's text segment,
// default text palette, cursor at 0,0 with the shape 06h/07h. Mode 13h: 320x200x256,
// A000h cleared to 0, the default 256-colour DAC. Mode 6: CGA 640x200 two colours,
// B800h cleared. Other modes are ignored.
void BiosSetVideoMode(std::uint8_t mode);
std::uint8_t BiosVideoMode();

struct CursorInfo {
  std::uint8_t start_line;  // bit 5: cursor off
  std::uint8_t end_line;
  std::uint8_t row;         // 0-based
  std::uint8_t column;      // 0-based
};
// Function 03h, page 0.
CursorInfo BiosGetCursor();
// Function 01h.
void BiosSetCursorShape(std::uint8_t start_line, std::uint8_t end_line);
// Function 02h, page 0 (row and column 0-based; columns past the screen are kept).
void BiosSetCursorPosition(std::uint8_t row, std::uint8_t column);

// Function 0Eh, teletype output at the cursor. Text mode: the character into the cell
// (attribute kept), cursor advanced, wrap and scroll at the screen's end. Mode 13h: the
// 8x8 glyph in colour 7 on 0 at byte offset 320*8*row + 8*col (columns past 39 too, as
// a real BIOS lays it out), cursor advanced. The BIOS wraps only when the column reaches
// the row's width (40 in mode 13h, 80 in text) exactly, so a cursor put further right runs
// on: after column 79 in mode 13h it stands at column 80 of the same row, no wrap. 7 rings
// the bell and changes no cell, 13 returns to column 0, 10 moves down a row (scrolling on
// the last row in text mode only), 8 moves back.
void BiosTeletype(std::uint8_t ch);

}  // namespace pc
