// The text screen layer: the adapter, direct cell writes in the colour table's colours,
// the title line, the backdrop and the selection bars.
#pragma once

#include <cstdint>

namespace screen {

inline constexpr std::uint8_t kAdapterColour = 1;  // B800h
inline constexpr std::uint8_t kAdapterMono = 2;    // B000h

std::uint8_t AdapterFlag();
void SetAdapterFlag(std::uint8_t flag);  // for tests
// B800h when the flag is 1, B000h for any other value.
std::uint16_t VideoSegment();

// Byte offset of the character of cell (row, column), both 1-based.
constexpr std::uint16_t CellOffset(int row, int column) {
  return static_cast<std::uint16_t>((row - 1) * 160 + (column - 1) * 2);
}
// Raw cell access in the current video segment (no mouse bracket).
void StoreChar(int row, int column, std::uint8_t ch);
void StoreAttr(int row, int column, std::uint8_t attr);
std::uint8_t CharAt(int row, int column);
std::uint8_t AttrAt(int row, int column);
// The coloured character write: ch with attribute colour table[ch].
void PutColoured(int row, int column, std::uint8_t ch);

// Hides the mouse cursor on construction and shows it on destruction when a mouse driver
// is present. Every routine that writes video memory holds one.
struct MouseBracket {
  MouseBracket();
  ~MouseBracket();
  MouseBracket(const MouseBracket&) = delete;
  MouseBracket& operator=(const MouseBracket&) = delete;
};

void RunAdapterTest();
void DrawTitleLine();        // centred
void DrawTitleLineLeft();    // left-aligned
void DrawBackdrop();
// Toggle the selection bar on one row from the first to the last column.
void Highlight(std::uint8_t first_column, std::uint8_t row, std::uint8_t last_column);

}  // namespace screen
