// The text screen layer of the issue VIII build: its own texts, and no random numbers.
#include <gtest/gtest.h>

#include <string>

#include "platform/random.h"
#include "tests/screen/screen_helpers.h"

namespace {

using screentest::Prepare;
using screentest::RowChars;

TEST(TitleLineViii, BothForms) {
  Prepare();
  screen::DrawTitleLine();
  EXPECT_EQ(RowChars(1), std::string(32, ' ') + "Kelvarondis VIII." + std::string(31, ' '));
  screen::DrawTitleLineLeft();
  EXPECT_EQ(RowChars(1), " Kelvarondis VIII." + std::string(62, ' '));
}

TEST(BackdropViii, AlwaysItsOwnTextAndNoRandomNumber) {
  Prepare();
  const std::string text = "Kelvarondis VIII.  ";
  const std::uint64_t draws = pc::RandomDraws();
  for (int i = 0; i < 30; ++i) {
    screen::DrawBackdrop();
    std::string cells;
    for (int r = 2; r <= 25; ++r) cells += RowChars(r);
    std::string expected;
    while (expected.size() < cells.size()) expected += text;
    ASSERT_EQ(cells, expected.substr(0, cells.size()));
  }
  EXPECT_EQ(pc::RandomDraws(), draws);
  // 1920 cells are 101 whole texts and 1 character.
  EXPECT_EQ(screen::CharAt(25, 80), 'K');
}

}  // namespace
