/*
 * Recognises PNG and PCX data by its leading bytes; a head too short for a test, even an empty
 * one, counts as no match.
 */
#include "tools/file_kinds.h"

namespace tool {

bool IsPngSignature(std::string_view head) { return head.substr(0, 8) == std::string_view("\x89PNG\r\n\x1A\n", 8); }

bool IsPcxHeader(std::string_view head) {
  if (head.size() < 4) return false;
  const auto version = static_cast<unsigned char>(head[1]);
  const auto bits = static_cast<unsigned char>(head[3]);
  // Version 1 does not pass: 0 and 2 to 5 do.
  return head[0] == 0x0A && (version == 0 || (version >= 2 && version <= 5)) && head[2] == 1 &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

const char* PictureKind(std::string_view head) {
  if (IsPngSignature(head)) return "a PNG picture";
  if (IsPcxHeader(head)) return "a PCX picture";
  return nullptr;
}

}  // namespace tool
