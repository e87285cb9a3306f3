// The BIOS text cursor switched off and on through bit 5 of its start scan line.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/machine.h"
#include "screen/text_cursor.h"
#include "tests/support/machine_fixture.h"

namespace {

struct ShapeCase {
  std::uint8_t start, end;  // the shape before
  std::uint8_t hidden;      // start line after HideTextCursor
  std::uint8_t shown;       // start line after ShowTextCursor
};

class TextCursor : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TextCursor, KeepsTheScanLines) {
  const ShapeCase& c = GetParam();
  kvtest::StartMachine();
  pc::BiosSetCursorShape(c.start, c.end);
  screen::HideTextCursor();
  EXPECT_EQ(pc::Machine().video.cursor_start, c.hidden);
  EXPECT_EQ(pc::Machine().video.cursor_end, c.end);
  screen::ShowTextCursor();
  EXPECT_EQ(pc::Machine().video.cursor_start, c.shown);
  EXPECT_EQ(pc::Machine().video.cursor_end, c.end);
}

INSTANTIATE_TEST_SUITE_P(Shapes, TextCursor,
                         ::testing::Values(ShapeCase{0x06, 0x07, 0x26, 0x06}, ShapeCase{0x0B, 0x0C, 0x2B, 0x0B},
                                           ShapeCase{0x00, 0x0D, 0x20, 0x00},
                                           // already hidden, or with the top bits set
                                           ShapeCase{0x26, 0x07, 0x26, 0x06}, ShapeCase{0xC6, 0x07, 0xE6, 0x06}),
    [](const auto& info) { return "lines_" + std::to_string(info.param.start) + "_to_" + std::to_string(info.param.end); });

}  // namespace
