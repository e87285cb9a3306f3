#pragma once
namespace reader {
// Switch the BIOS text cursor off and on, keeping its scan lines.
void HideTextCursor();
void ShowTextCursor();
}  // namespace reader
