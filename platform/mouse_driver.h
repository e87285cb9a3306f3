// The INT 33h mouse driver.
#pragma once

#include <cstdint>

namespace pc {

struct MouseRegs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// Functions 0 (reset: AX = FFFFh and BX = 2 when a driver is present, else AX = 0;
// the cursor hidden, hide counter -1, and put in the middle: x = 320, y = 100), 1 (show: counter + 1, drawn when it reaches 0),
// 2 (hide: counter - 1, the cell restored when it leaves 0), 3 (BX buttons, bit 0 left,
// bit 1 right; CX horizontal 0..639, DX vertical 0..199; a text cell is 8x8 units). An
// input poll. Without a driver (--no-mouse) every call leaves the registers unchanged,
// as an empty interrupt vector would.
void Int33(MouseRegs& regs);

}  // namespace pc
