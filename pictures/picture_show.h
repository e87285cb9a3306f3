// The PCX picture show, also the decoder the intro uses.
#pragma once

#include <cstdint>

#include "platform/pstring.h"

namespace pictures {

void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Colour flag 0: grey levels; any other value: the picture's own colours.
void ShowPicture(const pc::PString<255>& file_name, std::uint8_t colour_flag);

// The grey level of an 8-bit colour: (red + green + blue) / 3 rounded to the nearest.
constexpr std::uint8_t GreyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint8_t>((red + green + blue + 1) / 3);
}
// The 6-bit DAC value of an 8-bit component at fade step 0..16: (step x value / 16,
// rounded, halves upwards) / 4; step 16 is full brightness.
constexpr std::uint8_t FadeComponent(std::uint8_t value, int step) {
  return static_cast<std::uint8_t>((step * value + 8) / 64);
}
// Waits for the start of the next vertical retrace: while port 3DAh bit 3 is set, then
// until it is set.
void WaitForRetrace();
// Every DAC entry black, 0 to 255 in order.
void BlackenDac();

}  // namespace pictures
