// The mouse layer: detection, positions as text cells, buttons, and one driver call per
// operation.
#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/machine.h"
#include "screen/mouse.h"
#include "tests/support/machine_fixture.h"

namespace {

void Start(bool mouse) {
  pc::MachineConfig config;
  config.mouse_installed = mouse;
  // Status calls are input polls; a pending key far ahead keeps the headless host from
  // ending the test program while they run.
  kvtest::StartMachine("wait:1000 F12", config);
  // Clears the flag so that a true value seen later must come from MouseReset and not from an
  // earlier test; a test that needs the mouse therefore calls MouseReset after Start.
  screen::SetMousePresent(false);
}

TEST(Mouse, ResetFindsTheDriverAndLeavesItsCursorHidden) {
  Start(true);
  const std::uint64_t calls = screen::MouseDriverCalls();
  screen::MouseReset();
  EXPECT_TRUE(screen::MousePresent());
  EXPECT_EQ(screen::MouseDriverCalls() - calls, 1u);
  EXPECT_EQ(pc::Machine().mouse.hide_counter, -1);
  screen::ShowMouseCursor();
  EXPECT_EQ(pc::Machine().mouse.hide_counter, 0);
  screen::HideMouseCursor();
  // The counter nests: from 0, two hides take it to -2, so the single show below only gets back to
  // -1 and the cursor stays hidden.
  screen::HideMouseCursor();
  screen::ShowMouseCursor();
  EXPECT_EQ(pc::Machine().mouse.hide_counter, -1);
}

TEST(Mouse, NoDriverLeavesTheFlagFalse) {
  Start(false);
  // Set to true first, so the false expected below proves that MouseReset clears the flag when it
  // finds no driver.
  screen::SetMousePresent(true);
  screen::MouseReset();
  EXPECT_FALSE(screen::MousePresent());
}

struct PositionCase {
  int x, y, column, row;
};

class MousePosition : public ::testing::TestWithParam<PositionCase> {};

// Cells count from 1, so a coordinate maps to its value / 8 + 1, truncated: x = 319 gives 39 + 1 =
// 40 and y = 100 gives 12 + 1 = 13.
TEST_P(MousePosition, EightUnitsToACell) {
  Start(true);
  screen::MouseReset();
  pc::input::MouseMoveTo(GetParam().x, GetParam().y);
  EXPECT_EQ(screen::MouseColumn(), GetParam().column);
  EXPECT_EQ(screen::MouseRow(), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(Corners, MousePosition,
                         ::testing::Values(PositionCase{0, 0, 1, 1}, PositionCase{639, 199, 80, 25},
                                           PositionCase{7, 7, 1, 1}, PositionCase{8, 8, 2, 2},
                                           PositionCase{319, 100, 40, 13}),
    [](const auto& info) { return "x" + std::to_string(info.param.x) + "_y" + std::to_string(info.param.y); });

TEST(Mouse, ButtonsEachOnTheirOwnAndTogether) {
  Start(true);
  screen::MouseReset();
  // Bit 0 is the left button and bit 1 the right. Each mask replaces the whole state, so going
  // from 1 to 2 also releases the left button.
  const struct {
    std::uint8_t buttons;
    bool left, right;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const auto& c : cases) {
    pc::input::MouseButtons(c.buttons);
    EXPECT_EQ(screen::LeftButtonDown(), c.left) << int(c.buttons);
    EXPECT_EQ(screen::RightButtonDown(), c.right) << int(c.buttons);
  }
}

TEST(Mouse, EveryOperationIsOneDriverCall) {
  Start(true);
  screen::MouseReset();
  // Read after MouseReset, so that its own driver call stays out of the three expected below.
  const std::uint64_t calls = screen::MouseDriverCalls();
  (void)screen::LeftButtonDown();
  (void)screen::MouseColumn();
  (void)screen::MouseRow();
  EXPECT_EQ(screen::MouseDriverCalls() - calls, 3u);
}

}  // namespace
