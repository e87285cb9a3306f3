// The intro's music: a four-channel module in the M.K. format, composed and its
// instruments synthesised here.
#pragma once

#include <cstdint>
#include <vector>

namespace samples {

std::vector<std::uint8_t> ComposeIntroModule();

}  // namespace samples
