// One renderer from machine state to pixels, shared by every host that shows pixels, so a
// window, a screenshot and a headless PNG of the same moment are the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace render {

// RGBA, 8 bits per component, rows from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The displayed picture at the given frame (blink and the cursor go by frame number):
// text mode 720x400 (9-dot cells, 8x16 font); mode 13h 320x200 through the DAC; CGA mode
// 6 640x400 (line-doubled). The monochrome adapter follows MDA attribute rules.
void RenderScreen(const pc::MachineState& machine, std::int64_t frame, Image& out);

// The text segment the display shows (B800h or B000h, by adapter).
std::uint16_t DisplayedTextSegment(const pc::MachineState& machine);

// The picture as a PNG file, written safely (platform/host_files.h): never through a link,
// the old file whole when the write fails.
bool WritePng(const Image& image, const std::string& path, std::string& error);
// The PNG file's bytes, for a caller that writes them itself.
bool EncodePng(const Image& image, std::vector<std::uint8_t>& png, std::string& error);

// The 16 text colours as 0xRRGGBB (brown is AA5500h).
extern const std::uint32_t kTextPalette[16];

// ---- the pieces, for hosts that draw cells themselves (the terminal) and for tests ----

// Blinking characters and the text cursor each show for 16 frames and hide for 16.
inline constexpr int kBlinkHalfPeriodFrames = 16;
// True in the frames where blinking characters are hidden (their cells show background).
bool BlinkOffPhase(std::int64_t frame);
bool CursorOnPhase(std::int64_t frame);

// How a cell with `attr` looks on the machine's displayed adapter at `frame`: colour
// attributes through kTextPalette; the monochrome adapter by MDA rules (see render.cpp).
struct CellLook {
  std::uint32_t fg = 0;      // 0xRRGGBB
  std::uint32_t bg = 0;
  bool glyph_visible = true; // false during the blink-off phase (and for MDA 00h/08h)
  bool underline = false;    // MDA: foreground 1
};
CellLook LookOfCell(const pc::MachineState& machine, std::uint8_t attr, std::int64_t frame);
// The same for a given adapter (`mono`: the MDA's rules) and blink phase; the one place
// the attribute rules live, for every host that draws text cells.
CellLook LookOfAttribute(std::uint8_t attr, bool mono, bool blink_off_phase);

// The text cursor's scan lines in the 16-line cell, or false when no cursor is shown
// (bit 5 of the start line set, start after end, or outside text mode).
bool CursorScanLines(const pc::MachineState& machine, int& first_line, int& last_line);

// A 6-bit DAC component as 8 bits: (c * 255 + 31) / 63.
constexpr std::uint8_t DacTo8Bit(std::uint8_t c) {
  return static_cast<std::uint8_t>(((c & 0x3F) * 255 + 31) / 63);
}

}  // namespace render
