// The PCX picture show, also the decoder the intro uses.
#pragma once

#include <cstdint>

#include "platform/pstring.h"

namespace pictures {

void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Colour flag 0: grey levels; any other value: the picture's own colours.
void ShowPicture(const pc::PString<255>& file_name, std::uint8_t colour_flag);

}  // namespace pictures
