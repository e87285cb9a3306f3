// The menu loop of the issue IX build, driven by scripted keys and clicks: the way
// between menus, the settings entries and what is redrawn.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "issues/contents.h"
#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "platform/video_memory.h"
#include "reader/reader_shell.h"
#include "settings/settings.h"
#include "screen/menu_box.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "tests/support/machine_fixture.h"

namespace {

// A scratch directory of this test's own, so that tests may run in parallel.
std::string OwnScratchDir(const std::string& prefix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "-" + info->test_suite_name() + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '-';
  return kvtest::ScratchDir(name);
}

// The headless host ends a program that polls for input once its script is used up, also
// between reading the last key and acting on it (the box still polls the mouse then); a
// trailing key that no menu uses keeps it alive until the box has acted.
const std::string kScriptTail = " F12";

using Snapshot = std::array<std::uint8_t, pc::kTextScreenBytes>;

constexpr int kStillWaiting = 124;  // the script ran out while the loop waited for input

std::string issue_dir;

// The menu screen as start-up leaves it, in colour mode with a mouse.
void Prepare(const std::string& script, const std::string& name = "loop", bool mouse = true) {
  issue_dir = OwnScratchDir("menu-loop-" + name);
  pc::MachineConfig config;
  config.issue_dir = issue_dir;
  config.mouse_installed = mouse;
  kvtest::StartMachine(script + kScriptTail, config);
  pc::SetCheckBreak(false);
  pc::RandomSeed(1);
  screen::SetAdapterFlag(screen::kAdapterColour);
  settings::Settings().screen_mode = settings::kModeColour;
  settings::BuildDefaultColours();
  screen::MouseReset();
  screen::DrawTitleLine();
  screen::DrawBackdrop();
  reader::SetCurrentMenu(1);
  issues::BuildIssueTable();
  if (screen::MousePresent()) screen::ShowMouseCursor();
}

int Loop() { return kvtest::RunUntilHalt([] { reader::RunMenuLoop(); }); }

Snapshot Take() {
  Snapshot s{};
  auto seg = pc::Segment(screen::VideoSegment());
  for (int i = 0; i < pc::kTextScreenBytes; ++i) s[i] = seg[i];
  return s;
}

std::string Chars(int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(screen::CharAt(row, c)));
  return s;
}

std::string Title(int index) { return std::string(issues::Entry(index).title.view()); }

// The keys from the root menu into the settings menu (its last entry but one).
const std::string kToSettings = "End Up Enter ";

TEST(MenuLoop, EscInTheRootMenuEndsTheLoop) {
  Prepare("Esc");
  EXPECT_EQ(Loop(), -1);
}

TEST(MenuLoop, TheExitEntryEndsTheLoop) {
  Prepare("End Enter");
  EXPECT_EQ(Loop(), -1);
}

TEST(MenuLoop, RightClickInTheRootMenuDoesNothing) {
  Prepare("click:R@40,12");
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(reader::CurrentMenu(), 1);
}

TEST(MenuLoop, RightClickElsewhereLeadsToTheParent) {
  Prepare("Down Down Enter wait:10 click:R@40,12");
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(reader::CurrentMenu(), 1);
}

// A table the reader of any issue would refuse: the third root entry leads into menu 8,
// which has no entries, and Esc from there goes round 8 -> 10 -> 8. The loop stops after
// as many empty menus as there are, instead of spinning without input.
TEST(MenuLoop, ACircleOfMenusWithoutEntriesEndsTheLoop) {
  Prepare("Down Down Enter");
  issues::Entry(3).target.assign("8");
  issues::ParentMenu(8) = 10;
  issues::ParentMenu(10) = 8;
  EXPECT_EQ(Loop(), -1);
  EXPECT_TRUE(reader::CurrentMenu() == 8 || reader::CurrentMenu() == 10);
}

struct WayCase {
  const char* what;
  std::string script;
  std::uint8_t menu;
};

class MenuWays : public ::testing::TestWithParam<WayCase> {};

TEST_P(MenuWays, EndsUpInTheMenu) {
  Prepare(GetParam().script);
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(reader::CurrentMenu(), GetParam().menu) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuWays,
    ::testing::Values(WayCase{"submenu", "Down Down Enter", 2},
                      WayCase{"Esc from a submenu", "Down Down Enter Esc", 1},
                      WayCase{"settings", kToSettings, 9},
                      WayCase{"Esc from the settings menu", kToSettings + "Esc", 1},
                      WayCase{"Vissza from the settings menu", kToSettings + "End Enter", 1},
                      WayCase{"alignment menu", kToSettings + "Enter", 17},
                      WayCase{"Esc from the alignment menu", kToSettings + "Enter Esc", 1},
                      WayCase{"Esc from the backdrop menu", kToSettings + "Down Down Enter Esc", 1},
                      WayCase{"an alignment entry", kToSettings + "Enter Enter", 9},
                      WayCase{"a backdrop entry", kToSettings + "Down Down Enter Enter", 9},
                      WayCase{"Vissza of a story menu", "Down Down Enter End Enter", 1}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

TEST(MenuLoop, MenuSevenReopensOnTheEntryItWasLeftOn) {
  // Root entry 9 is "Egyéb"; in menu 7 the bar goes to the fifth entry, Esc leaves it.
  Prepare("Home Down Down Down Down Down Down Down Down Enter Down Down Down Down Esc Enter");
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(reader::CurrentMenu(), 7);
  // Menu 7: L = 16, T = 2; the bar starts in column 18 on row T + 2 + 5.
  EXPECT_EQ(screen::AttrAt(9, 18), 0x50);
  EXPECT_EQ(screen::AttrAt(5, 18), 0);
  EXPECT_EQ(issues::RememberedSelection(1), 9);
}

TEST(MenuLoop, MintaRedrawsTheBackdropAtOnce) {
  Prepare(kToSettings + "Down Down Enter Down Enter");
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(settings::Settings().backdrop_style, 2);
  EXPECT_EQ(reader::CurrentMenu(), 9);
  // The root box is gone under the pattern; the settings box (rows 8 to 18, columns 27
  // to 54) is drawn over it.
  const std::uint8_t pattern = settings::Settings().colours[settings::kPatternAttr];
  for (int r = 2; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      if (r >= 8 && r <= 18 && c >= 27 && c <= 54) continue;
      ASSERT_EQ(screen::CharAt(r, c), 176) << r << "," << c;
      ASSERT_EQ(screen::AttrAt(r, c), pattern) << r << "," << c;
    }
  EXPECT_EQ(screen::CharAt(8, 27), 218);
  // The bar is back on "Háttér", the entry last chosen in the settings menu.
  EXPECT_EQ(screen::AttrAt(12, 29), 0x50);
}

TEST(MenuLoop, BalraIgazitasDrawsTheSettingsMenuLeftAlignedOverWhatWasThere) {
  Prepare(kToSettings + "Enter Down Enter");
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(settings::Settings().menu_alignment, 2);
  EXPECT_EQ(reader::CurrentMenu(), 9);
  // Settings box: L = 27, entries from column 30 on rows 10 to 16.
  for (int j = 0; j < 7; ++j) EXPECT_EQ(Chars(10 + j, 30, 29 + int(Title(81 + j).size())), Title(81 + j));
  // No backdrop was drawn in between: the root box's frame is still there around it.
  EXPECT_EQ(screen::CharAt(6, 18), 218);
  EXPECT_EQ(screen::CharAt(20, 63), 188);
}

TEST(MenuLoop, SavingWritesTheFileAndLeavesTheScreenAlone) {
  // Two runs that end waiting in the settings menu with the bar on "Beállítások
  // elmentése": one has chosen it, the other has only moved there.
  Prepare(kToSettings + "Down Down Down", "save-moved");
  settings::Settings().highlight_mask = 3;
  ASSERT_EQ(Loop(), kStillWaiting);
  const Snapshot moved = Take();

  Prepare(kToSettings + "Down Down Down Enter", "save-chosen");
  settings::Settings().highlight_mask = 3;
  ASSERT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(reader::CurrentMenu(), 9);
  const std::string file = kvtest::ReadFile(issue_dir + "/RODO9.CFG");
  ASSERT_EQ(file.size(), 266u);
  EXPECT_EQ(static_cast<std::uint8_t>(file[263]), 3);
  EXPECT_EQ(static_cast<std::uint8_t>(file[65]), settings::Settings().colours[65]);
  // The mask shows in the bar; apart from the bar row both screens are the same.
  const Snapshot chosen = Take();
  for (int i = 0; i < pc::kTextScreenBytes; ++i) {
    if (i / 160 + 1 == 13 && i % 2 == 1) continue;
    ASSERT_EQ(chosen[i], moved[i]) << i;
  }
}

TEST(MenuLoop, LoadingAndDefaultsRedraw) {
  Prepare(kToSettings + "Down Down Down Down Down Enter", "defaults");
  settings::Settings().highlight_mask = 2;
  settings::Settings().menu_alignment = 2;
  settings::Settings().colours[65] = 0x44;
  ASSERT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(settings::Settings().highlight_mask, 5);
  EXPECT_EQ(settings::Settings().menu_alignment, 1);
  EXPECT_EQ(settings::Settings().colours[65], 10);
  // Title line and backdrop redrawn: the root box's corner is backdrop again.
  EXPECT_NE(screen::CharAt(6, 18), 218);
  EXPECT_EQ(screen::AttrAt(1, 40), settings::Settings().colours[settings::kHeaderAttr]);

  Prepare(kToSettings + "Down Down Down Down Enter", "load");
  std::string bytes(266, '\x1E');
  bytes[262] = 0;
  bytes[263] = 1;
  bytes[264] = 1;
  bytes[265] = 2;
  kvtest::WriteFile(issue_dir + "/RODO9.CFG", bytes);
  ASSERT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(settings::Settings().highlight_mask, 1);
  EXPECT_EQ(settings::Settings().backdrop_style, 2);
  EXPECT_EQ(screen::CharAt(25, 1), 176);
}

TEST(MenuLoop, ColourSetupInMonochromeModeOnlyRedraws) {
  Prepare(kToSettings + "Down Enter", "mono-setup");
  settings::Settings().screen_mode = settings::kModeMono;
  settings::BuildDefaultColours();
  const auto before = settings::Settings();
  ASSERT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(reader::CurrentMenu(), 9);
  EXPECT_EQ(settings::Settings().colours, before.colours);
  EXPECT_NE(screen::CharAt(6, 18), 218);  // redrawn
}

TEST(MenuLoop, WithoutAMouseDriverOnlyTheResetCallsIt) {
  // Settings, backdrop menu, "Minta" (a backdrop drawing), alignment menu, Esc, a click.
  Prepare(kToSettings + "Down Down Enter Down Enter Up Up Enter Esc click:L@40,12", "no-mouse", false);
  ASSERT_FALSE(screen::MousePresent());
  const std::uint64_t calls = screen::MouseDriverCalls();
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(screen::MouseDriverCalls(), calls);
  EXPECT_EQ(reader::CurrentMenu(), 1);
}

TEST(MenuLoop, CtrlBreakInTheMenusIsIgnored) {
  Prepare("Ctrl-Break Down Enter");
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(reader::CurrentMenu(), 1);
}

struct TargetCase {
  const char* text;
  int value;  // -1: not a number
};

class DecimalTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(DecimalTargets, LeadingBlanksThenDigits) {
  const auto result = issues::ReadDecimalTarget(GetParam().text);
  if (GetParam().value < 0) {
    EXPECT_FALSE(result.has_value()) << GetParam().text;
  } else {
    ASSERT_TRUE(result.has_value()) << GetParam().text;
    EXPECT_EQ(*result, GetParam().value) << GetParam().text;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, DecimalTargets,
                         ::testing::Values(TargetCase{"1", 1}, TargetCase{"17", 17}, TargetCase{"  9", 9},
                                           TargetCase{"007", 7}, TargetCase{"300", 44}, TargetCase{"", -1},
                                           TargetCase{"   ", -1}, TargetCase{"x", -1}, TargetCase{"1x", -1},
                                           TargetCase{"1 ", -1}, TargetCase{"-1", -1}),
    [](const auto& info) {
      std::string text;  // blanks and signs named, so "1 ", "-1" and "1" differ
      for (const char* c = info.param.text; *c != '\0'; ++c)
        text += *c == ' ' ? std::string(" blank ") : *c == '-' ? std::string(" minus ") : std::string(1, *c);
      return kvtest::CaseName(text);
    });

// Entries whose data the tables never hold are ignored, and nothing is written out of
// bounds.
struct BadEntryCase {
  const char* what;
  std::uint8_t kind;
  const char* target;
};

class BadEntries : public ::testing::TestWithParam<BadEntryCase> {};

TEST_P(BadEntries, LeaveTheReaderInTheRootMenu) {
  Prepare("Down Down Enter");
  issues::MenuEntry& e = issues::Entry(3);
  e.kind = GetParam().kind;
  e.target.assign(GetParam().target);
  const auto settings = settings::Settings();
  EXPECT_EQ(Loop(), kStillWaiting) << GetParam().what;
  EXPECT_EQ(reader::CurrentMenu(), 1) << GetParam().what;
  EXPECT_EQ(settings::Settings().menu_alignment, settings.menu_alignment);
  EXPECT_EQ(settings::Settings().backdrop_style, settings.backdrop_style);
}

INSTANTIATE_TEST_SUITE_P(
    Bad, BadEntries,
    ::testing::Values(BadEntryCase{"submenu not a number", issues::kKindSubmenu, "abc"},
                      BadEntryCase{"submenu 0", issues::kKindSubmenu, "0"},
                      BadEntryCase{"submenu above 100", issues::kKindSubmenu, "150"},
                      BadEntryCase{"submenu without entries", issues::kKindSubmenu, "8"},
                      BadEntryCase{"alignment not a number", issues::kKindAlignment, "?"},
                      BadEntryCase{"backdrop not a number", issues::kKindBackdrop, ""},
                      BadEntryCase{"kind 0", 0, "2"}, BadEntryCase{"kind 14", 14, "2"},
                      BadEntryCase{"kind 255", 255, "2"}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

TEST(MenuLoop, ARootMenuWithoutEntriesEndsTheLoop) {
  Prepare("");
  for (int i = 1; i <= issues::kScannedEntries; ++i)
    if (issues::Entry(i).menu == 1) issues::Entry(i).menu = 0;
  EXPECT_EQ(Loop(), -1);
}

}  // namespace
