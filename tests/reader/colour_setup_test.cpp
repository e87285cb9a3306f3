// The colour setup screen, driven by scripted keys and clicks on a fresh machine.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/colour_setup.h"
#include "settings/settings.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "tests/support/machine_fixture.h"

namespace {

using Table = std::array<std::uint8_t, settings::kColourTableSize>;

// A colour-mode reader on a colour adapter with a mouse, the menu screen drawn.
void Prepare(const std::string& script, std::uint8_t adapter = screen::kAdapterColour) {
  pc::MachineConfig config;
  if (adapter == screen::kAdapterMono) config.adapter = pc::Adapter::Mono;
  kvtest::StartMachine(script, config);
  screen::SetAdapterFlag(adapter);
  settings::Settings().screen_mode = settings::kModeColour;
  settings::BuildDefaultColours();
  screen::MouseReset();
  if (screen::MousePresent()) screen::ShowMouseCursor();
  screen::DrawTitleLine();
  screen::DrawBackdrop();
}

int RunSetup() {
  return kvtest::RunUntilHalt([] { reader::ColourSetup(); });
}

std::string Repeat(const std::string& token, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += token + " ";
  return s;
}

// The keys that choose category `category`, attribute `attribute` and grid cell
// (column, row), then close the screen.
std::string ChooseKeys(int category, int attribute, int column, int row) {
  std::string s = Repeat("Down", category - 1) + "Enter ";
  s += Repeat("Down", attribute - 1) + "Enter ";
  if (attribute != 3) s += Repeat("Down", row - 1) + Repeat("Right", column - 1) + "Enter ";
  return s + "Esc";
}

bool InCategory(int category, int index) {
  struct R { int a, b; };
  static const std::vector<std::vector<R>> sets = {
      {}, {},
      {{97, 122}, {129, 140}, {145, 145}, {147, 148}, {150, 150}, {160, 164}},
      {{65, 90}, {128, 128}, {141, 144}, {146, 146}, {149, 149}, {151, 154}, {165, 165}, {167, 167}},
      {{33, 47}, {58, 64}, {91, 96}, {123, 127}, {155, 159}, {166, 166}, {168, 175}},
      {{48, 57}}, {{224, 240}}, {{179, 218}}, {{260, 260}}, {{261, 261}}, {},
      {{1, 32}, {176, 178}, {219, 223}, {241, 255}},
  };
  for (R r : sets[category])
    if (index >= r.a && index <= r.b) return true;
  return false;
}

struct Case {
  int category, attribute, column, row;
};

class CategoryChange : public ::testing::TestWithParam<Case> {};

// Only the category's entries change, and of each only the chosen field.
TEST_P(CategoryChange, ChangesOnlyTheCategoryAndTheField) {
  Case c = GetParam();
  Prepare(ChooseKeys(c.category, c.attribute, c.column, c.row));
  Table before = settings::Settings().colours;
  ASSERT_EQ(RunSetup(), -1);
  const Table& after = settings::Settings().colours;
  for (int i = 0; i < settings::kColourTableSize; ++i) {
    std::uint8_t e = before[i];
    std::uint8_t want = e;
    if (InCategory(c.category, i)) {
      if (c.attribute == 1) want = static_cast<std::uint8_t>((e & 0x8F) | (c.row - 1) << 4);
      if (c.attribute == 2) want = static_cast<std::uint8_t>((e & 0xF0) | ((c.column - 1) * 8 + c.row - 1));
      if (c.attribute == 3) want = static_cast<std::uint8_t>(e ^ 0x80);
    }
    EXPECT_EQ(after[i], want) << "entry " << i;
  }
  EXPECT_EQ(settings::Settings().highlight_mask, 5);
}

INSTANTIATE_TEST_SUITE_P(Categories, CategoryChange,
                         ::testing::Values(Case{2, 1, 1, 5}, Case{3, 2, 2, 4}, Case{4, 3, 1, 1},
                                           Case{5, 2, 1, 8}, Case{6, 1, 1, 2}, Case{7, 2, 2, 8},
                                           Case{8, 1, 1, 4}, Case{9, 2, 2, 1}, Case{11, 1, 1, 7},
                                           Case{11, 3, 1, 1}),
    [](const auto& info) { return "category_" + std::to_string(info.param.category) + "_field_" + std::to_string(info.param.column) + "_" + std::to_string(info.param.row); });

TEST(ColourSetup, OneCharacterChangesThatCodeAndCodeZeroNothing) {
  // The cell right of the top-left one is code 1; the top-left one is code 0.
  Prepare("Enter Right Enter Down Enter Down Down Enter Esc");
  Table before = settings::Settings().colours;
  ASSERT_EQ(RunSetup(), -1);
  Table want = before;
  want[1] = static_cast<std::uint8_t>((before[1] & 0xF0) | 2);
  EXPECT_EQ(settings::Settings().colours, want);

  Prepare("Enter Enter Enter Down Down Enter Esc");
  before = settings::Settings().colours;
  ASSERT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours, before);
}

TEST(ColourSetup, BackgroundStaysInTheLeftGridColumn) {
  // Right, then Enter: still the left column, colour 1 as background.
  Prepare("Down Enter Enter Down Right Enter Esc");
  ASSERT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours['a'] >> 4 & 7, 1);
  EXPECT_EQ(settings::Settings().colours['a'] & 15, 2);
  // A click in the right column chooses nothing; Enter then takes the left one of row 1.
  Prepare("Down Enter Enter click:L@30,17 Enter Esc");
  ASSERT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours['a'], 2);
}

TEST(ColourSetup, MenuWithBlackMakesBarsInvisible) {
  Prepare(Repeat("Down", 9) + "Enter Enter Esc");
  ASSERT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().highlight_mask, 0);
  std::uint8_t before = screen::AttrAt(12, 30);
  screen::Highlight(1, 12, 80);
  EXPECT_EQ(screen::AttrAt(12, 30), before);
}

TEST(ColourSetup, BlinkTwiceRestores) {
  Prepare("Down Enter Down Down Enter Enter Down Down Enter Esc");
  Table before = settings::Settings().colours;
  ASSERT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours, before);
}

TEST(ColourSetup, EscapeInEachStep) {
  // Category list: closes at once.
  Prepare("Esc");
  EXPECT_EQ(RunSetup(), -1);
  // Character map: the whole screen closes.
  Prepare("Enter Esc");
  EXPECT_EQ(RunSetup(), -1);
  // Attribute list: back to the category list, which still takes keys.
  Prepare("Down Enter Esc Esc");
  Table before = settings::Settings().colours;
  EXPECT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours, before);
  // Colour grid: back to the category list with nothing changed.
  Prepare("Down Enter Enter Down Down Esc Esc");
  before = settings::Settings().colours;
  EXPECT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours, before);
}

TEST(ColourSetup, EndMovesToVisszaWithoutChoosingIt) {
  // End, then Up onto "Egyéb", which is then chosen and changed.
  Prepare("End Up Enter Enter Down Enter Esc");
  ASSERT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours[32] >> 4 & 7, 1);
  // Enter on "Vissza" closes.
  Prepare("End Enter");
  EXPECT_EQ(RunSetup(), -1);
}

TEST(ColourSetup, LabelsFollowTheMenuAlignment) {
  Prepare("");
  EXPECT_EQ(RunSetup(), 124);
  EXPECT_EQ(screen::CharAt(10, 52), 'E');
  EXPECT_EQ(screen::CharAt(19, 56), 'M');
  EXPECT_EQ(screen::CharAt(19, 59), 0x81);  // ü

  Prepare("");
  settings::Settings().menu_alignment = 2;
  EXPECT_EQ(RunSetup(), 124);
  for (int row = 6; row <= 21; ++row) {
    if (row == 9) continue;
    EXPECT_NE(screen::CharAt(row, 50), ' ') << "row " << row;
    EXPECT_EQ(screen::CharAt(row, 49), ' ') << "row " << row;
  }
}

TEST(ColourSetup, TheBoxAndItsParts) {
  Prepare("");
  EXPECT_EQ(RunSetup(), 124);
  const std::uint8_t* t = settings::Settings().colours.data();
  EXPECT_EQ(screen::CharAt(4, 13), 218);
  EXPECT_EQ(screen::CharAt(4, 68), 183);
  EXPECT_EQ(screen::CharAt(23, 13), 212);
  EXPECT_EQ(screen::CharAt(23, 68), 188);
  EXPECT_EQ(screen::CharAt(12, 68), 186);
  EXPECT_EQ(screen::AttrAt(12, 68), t[186]);
  // The map: row 12 holds codes 224..255; code 65 sits in row 7, column 16.
  EXPECT_EQ(screen::CharAt(12, 15), 224);
  EXPECT_EQ(screen::CharAt(7, 16), 65);
  EXPECT_EQ(screen::AttrAt(7, 16), t[65]);
  // The grid: colour 3 in the left column, colour 12 in the right one.
  EXPECT_EQ(screen::CharAt(17, 16), 219);
  EXPECT_EQ(screen::AttrAt(17, 25), 3);
  EXPECT_EQ(screen::AttrAt(18, 26), 12);
  // The inside is blank in attribute 0.
  EXPECT_EQ(screen::AttrAt(22, 40), 0);
}

TEST(ColourSetup, MonochromeDisplayModeOnlyRedraws) {
  // No box is drawn and no key is read: the title line and the backdrop are redrawn.
  Prepare("");
  settings::Settings().screen_mode = settings::kModeMono;
  EXPECT_EQ(RunSetup(), -1);
  EXPECT_NE(screen::CharAt(4, 13), 218);
  EXPECT_NE(screen::CharAt(12, 15), 224);
  EXPECT_EQ(screen::CharAt(2, 1), 'K');
}

TEST(ColourSetup, MonochromeAdapterIgnoresTheMouse) {
  // A click on "Kisbetűk" does nothing; the keys still work.
  Prepare("click:L@55,11 wait:2 Down Down Enter Enter Down Enter Esc", screen::kAdapterMono);
  ASSERT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours['A'] >> 4 & 7, 1);
  EXPECT_EQ(settings::Settings().colours['a'], 2);
}

TEST(ColourSetup, MouseChoosesOnTheColourAdapter) {
  // Click "Nagybetűk", then "Előtérszín", then colour 9 (right column, second row).
  Prepare("click:L@55,12 wait:5 click:L@55,7 wait:5 click:L@30,15 wait:5 Esc");
  ASSERT_EQ(RunSetup(), -1);
  EXPECT_EQ(settings::Settings().colours['A'] & 15, 9);
  // A right click closes the screen.
  Prepare("click:R@55,12");
  EXPECT_EQ(RunSetup(), -1);
}

}  // namespace
