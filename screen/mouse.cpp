// The mouse layer: one INT 33h driver call per operation. In the 80x25 text mode the
// driver counts 8 units to a text cell in both directions.
#include "screen/mouse.h"

#include <cstdint>

#include "platform/mouse_driver.h"

namespace screen {
namespace {

constexpr std::uint16_t kFnReset = 0;
constexpr std::uint16_t kFnShow = 1;
constexpr std::uint16_t kFnHide = 2;
constexpr std::uint16_t kFnStatus = 3;
constexpr std::uint16_t kLeftBit = 1;
constexpr std::uint16_t kRightBit = 2;
constexpr int kUnitsPerCell = 8;

bool mouse_present = false;
std::uint64_t driver_calls = 0;

pc::MouseRegs CallDriver(std::uint16_t function) {
  pc::MouseRegs regs;
  regs.ax = function;
  ++driver_calls;
  pc::Int33(regs);
  return regs;
}

}  // namespace

void MouseReset() { mouse_present = CallDriver(kFnReset).ax != 0; }
bool MousePresent() { return mouse_present; }
void SetMousePresent(bool present) { mouse_present = present; }
void ShowMouseCursor() { CallDriver(kFnShow); }
void HideMouseCursor() { CallDriver(kFnHide); }
bool LeftButtonDown() { return (CallDriver(kFnStatus).bx & kLeftBit) == kLeftBit; }
bool RightButtonDown() { return (CallDriver(kFnStatus).bx & kRightBit) == kRightBit; }
int MouseColumn() { return CallDriver(kFnStatus).cx / kUnitsPerCell + 1; }
int MouseRow() { return CallDriver(kFnStatus).dx / kUnitsPerCell + 1; }
std::uint64_t MouseDriverCalls() { return driver_calls; }

}  // namespace screen
