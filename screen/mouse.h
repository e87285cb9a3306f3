// The mouse layer over the INT 33h driver. Every operation but MouseReset is called only
// while MousePresent() is true; callers test it.
#pragma once

#include <cstdint>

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

// The key of a pass of a loop that polls the keyboard and the mouse in turn when no key
// was waiting: a byte no key the loops act on gives.
inline constexpr std::uint8_t kNoKey = 254;
// How many driver calls this layer has made since the program started.
std::uint64_t MouseDriverCalls();
}  // namespace screen
