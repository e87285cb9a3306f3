// Placeholder until the picture show lands.
#include "pictures/picture_show.h"

namespace pictures {
void SetDacEntry(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}
void ShowPicture(const pc::PString<255>&, std::uint8_t) {}
}  // namespace pictures
