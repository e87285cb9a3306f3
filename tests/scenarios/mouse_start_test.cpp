// The mouse driver's cursor when the reader starts: in the middle of the screen (row 13,
// column 41, inside the root menu's box), the one cell that differs from a run without
// the driver, its colours inverted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

TEST(MouseStart, TheCursorStandsInTheMiddleOfTheRootMenu) {
  struct Build {
    const char* program;
    const char* issue;
  };
  for (const Build b : {Build{"reader/kelvarondis9", "/issue-ix"}, Build{"reader/kelvarondis8", "/issue-viii"}}) {
    const std::string program = b.program;
    SCOPED_TRACE(program);
    const std::string dir = kvtest::ScratchDir("mouse-start");
    const std::string issue = std::string(KV_BUILD_DIR) + b.issue;
    std::string screens[2];
    for (int mouse = 0; mouse < 2; ++mouse) {
      const std::string dump = dir + "/root" + std::to_string(mouse) + ".bin";
      std::vector<std::string> args = {"--host=headless", "--issue=" + issue, "--keys=wait:30 Space wait:40",
                                       "--dump=" + dump, "s"};
      if (mouse == 0) args.insert(args.begin(), "--no-mouse");
      ASSERT_EQ(kvtest::RunProgram(program, args).exit_code, 124);
      screens[mouse] = kvtest::ReadFile(dump);
      ASSERT_EQ(screens[mouse].size(), 4000u);
    }
    const std::size_t at = (13 - 1) * 160 + (41 - 1) * 2;
    EXPECT_EQ(screens[1][at], screens[0][at]) << "the character stays";
    const auto plain = static_cast<unsigned char>(screens[0][at + 1]);
    EXPECT_EQ(static_cast<unsigned char>(screens[1][at + 1]), (plain & 0x77) ^ 0x77);
    screens[1][at + 1] = screens[0][at + 1];
    EXPECT_EQ(screens[1], screens[0]) << "only the cursor's cell differs";
  }
}

}  // namespace
