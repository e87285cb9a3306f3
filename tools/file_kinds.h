// Kinds of file told apart by their first bytes, so that a verb given the wrong kind of
// input says so instead of reading it as its own.
#pragma once

#include <cstddef>
#include <string_view>

namespace tool {

// Enough bytes to tell a kind.
inline constexpr std::size_t kKindHeadBytes = 128;

// The eight bytes every PNG file starts with.
bool IsPngSignature(std::string_view head);
// A PCX header: manufacturer 0Ah, version 0 to 5, run-length coding, 1, 2, 4 or 8 bits.
bool IsPcxHeader(std::string_view head);
// "a PNG picture", "a PCX picture", or nullptr for anything else.
const char* PictureKind(std::string_view head);

}  // namespace tool
