// The BIOS text cursor switched off and on through its start scan-line byte, whose bit 5
// turns the cursor off; the scan lines themselves are kept.
#include "screen/text_cursor.h"

#include <cstdint>

#include "platform/bios.h"

namespace screen {
namespace {
constexpr std::uint8_t kCursorOffBit = 0x20;
constexpr std::uint8_t kScanLineBits = 0x1F;
}  // namespace

void HideTextCursor() {
  pc::CursorInfo cursor = pc::BiosGetCursor();
  pc::BiosSetCursorShape(static_cast<std::uint8_t>(cursor.start_line | kCursorOffBit), cursor.end_line);
}

void ShowTextCursor() {
  pc::CursorInfo cursor = pc::BiosGetCursor();
  pc::BiosSetCursorShape(static_cast<std::uint8_t>(cursor.start_line & kScanLineBits), cursor.end_line);
}

}  // namespace screen
