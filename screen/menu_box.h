// The menu box: one menu of the issue table in a framed box over the backdrop, and the
// choice of an entry with the keyboard or the mouse.
#pragma once

#include <cstdint>

namespace screen {

inline constexpr int kMenuKeyEnter = 13;
inline constexpr int kMenuKeyEsc = 27;
inline constexpr int kMenuResultBase = 2000;  // result = key * 2000 + entry index
inline constexpr int kMaxMenuEntries = 20;    // what fits between rows 2 and 25
inline constexpr int kMaxTitleLength = 60;

// The frame of the box (CWI-2 box drawing: single lines at the top and left, double at
// the right and bottom), which the colour setup's box has too.
inline constexpr std::uint8_t kFrameTop = 196;          // ─
inline constexpr std::uint8_t kFrameTopLeft = 218;      // ┌
inline constexpr std::uint8_t kFrameTopRight = 183;     // ╖
inline constexpr std::uint8_t kFrameLeft = 179;         // │
inline constexpr std::uint8_t kFrameRight = 186;        // ║
inline constexpr std::uint8_t kFrameBottom = 205;       // ═
inline constexpr std::uint8_t kFrameBottomLeft = 212;   // ╘
inline constexpr std::uint8_t kFrameBottomRight = 188;  // ╝

// Where a menu's box lies: n entries, the longest title w, the left and right frame
// columns and T (the top frame is on row T + 1, entry j on row T + 2 + j).
struct MenuBoxGeometry {
  int entries = 0;
  int widest = 0;
  int left = 0;
  int right = 0;
  int top = 0;
};

// A menu outside 1..100 has no entries; of a longer menu only the first 20 are listed.
MenuBoxGeometry MeasureMenuBox(std::uint8_t menu);
// The issue-table index of the menu's entry on row `position` (1-based), 0 for none.
int MenuEntryAt(std::uint8_t menu, int position);

// Draws the box, runs the selection until Enter or Esc, stores the bar's row as the
// menu's remembered selection and returns key * 2000 + the chosen entry's index. A menu
// without entries draws nothing and returns Esc with index 0 at once.
int RunMenuBox(std::uint8_t menu);

}  // namespace screen
