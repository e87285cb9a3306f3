// The mouse layer over the INT 33h driver. Every operation but MouseReset is called only
// while MousePresent() is true; callers test it.
#pragma once

namespace screen {
void MouseReset();
bool MousePresent();
void SetMousePresent(bool present);  // for tests
void ShowMouseCursor();
void HideMouseCursor();
bool LeftButtonDown();
bool RightButtonDown();
int MouseColumn();  // 1..80
int MouseRow();     // 1..25
}  // namespace screen
