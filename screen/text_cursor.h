#pragma once
namespace screen {
// Switch the BIOS text cursor off and on, keeping its scan lines.
void HideTextCursor();
void ShowTextCursor();
}  // namespace screen
