// The menu loop of the issue VIII build: Esc in the alignment and backdrop menus returns
// to the settings menu, and the root menu has no picture entry.
#include <gtest/gtest.h>

#include <string>

#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/random.h"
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

constexpr int kStillWaiting = 124;

void Prepare(const std::string& script) {
  pc::MachineConfig config;
  config.issue_dir = OwnScratchDir("menu-loop-viii");
  kvtest::StartMachine(script + kScriptTail, config);
  pc::SetCheckBreak(false);
  screen::SetAdapterFlag(screen::kAdapterColour);
  settings::Settings().screen_mode = settings::kModeColour;
  settings::BuildDefaultColours();
  screen::MouseReset();
  screen::DrawTitleLine();
  screen::DrawBackdrop();
  reader::SetCurrentMenu(1);
  issues::BuildIssueTable();
}

int Loop() { return kvtest::RunUntilHalt([] { reader::RunMenuLoop(); }); }

const std::string kToSettings = "End Up Enter ";

struct WayCase {
  const char* what;
  std::string script;
  std::uint8_t menu;
};

class MenuWaysViii : public ::testing::TestWithParam<WayCase> {};

TEST_P(MenuWaysViii, EndsUpInTheMenu) {
  Prepare(GetParam().script);
  EXPECT_EQ(Loop(), kStillWaiting);
  EXPECT_EQ(reader::CurrentMenu(), GetParam().menu) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MenuWaysViii,
    ::testing::Values(WayCase{"settings", kToSettings, 9},
                      WayCase{"Esc from the alignment menu", kToSettings + "Enter Esc", 9},
                      WayCase{"Esc from the backdrop menu", kToSettings + "Down Down Enter Esc", 9},
                      WayCase{"right click in the backdrop menu", kToSettings + "Down Down Enter wait:10 click:R@2,2", 9},
                      WayCase{"Esc from the settings menu", kToSettings + "Esc", 1},
                      WayCase{"Esc from a story menu", "Down Down Enter Esc", 1}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

TEST(MenuLoopViii, EscInTheRootMenuEndsTheLoop) {
  Prepare("Esc");
  EXPECT_EQ(Loop(), -1);
}

TEST(IssueTableViii, RootMenuHasTenEntriesAndNoPictures) {
  Prepare("");
  const screen::MenuBoxGeometry root = screen::MeasureMenuBox(1);
  EXPECT_EQ(root.entries, 10);
  EXPECT_EQ(root.widest, 39);
  EXPECT_EQ(root.left, 18);
  EXPECT_EQ(root.right, 63);
  EXPECT_EQ(root.top, 6);  // (24 - 14) div 2 + 1: top frame on row 7
  EXPECT_EQ(screen::MeasureMenuBox(3).entries, 0);
  for (int i = 1; i <= issues::kEntryCount; ++i) {
    EXPECT_NE(issues::Entry(i).kind, issues::kKindPicture) << i;
    EXPECT_NE(issues::Entry(i).kind, issues::kKindPictureSeries) << i;
  }
  EXPECT_TRUE(issues::Entry(4).title.empty());
  EXPECT_EQ(issues::Texts().settings_file, "RADO8.CFG");
  EXPECT_FALSE(issues::Texts().has_pictures);
}

}  // namespace
