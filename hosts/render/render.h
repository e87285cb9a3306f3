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

bool WritePng(const Image& image, const std::string& path, std::string& error);

// The 16 text colours as 0xRRGGBB (brown is AA5500h).
extern const std::uint32_t kTextPalette[16];

}  // namespace render
