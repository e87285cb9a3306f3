// The menu box over the issue IX table: measuring, drawing and the selection.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "issues/issue_table.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/video_memory.h"
#include "settings/settings.h"
#include "screen/menu_box.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "tests/support/machine_fixture.h"

namespace {

// The headless host ends a program that polls for input once its script is used up, also
// between reading the last key and acting on it (the box still polls the mouse then); a
// trailing key that no menu uses keeps it alive until the box has acted.
const std::string kScriptTail = " F12";

using Snapshot = std::array<std::uint8_t, pc::kTextScreenBytes>;

constexpr int kEnter = 13 * 2000;
constexpr int kEsc = 27 * 2000;

void Prepare(const std::string& script = "", bool mouse = true) {
  pc::MachineConfig config;
  config.mouse_installed = mouse;
  kvtest::StartMachine(script + kScriptTail, config);
  screen::SetAdapterFlag(screen::kAdapterColour);
  settings::Settings().screen_mode = settings::kModeColour;
  settings::BuildDefaultColours();
  issues::BuildIssueTable();
  screen::MouseReset();
}

Snapshot Take() {
  Snapshot s{};
  auto seg = pc::Segment(screen::VideoSegment());
  for (int i = 0; i < pc::kTextScreenBytes; ++i) s[i] = seg[i];
  return s;
}

void FillDistinct() {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      screen::StoreChar(r, c, static_cast<std::uint8_t>(r * 7 + c));
      screen::StoreAttr(r, c, static_cast<std::uint8_t>(r * 13 + c * 3));
    }
}

// Runs the box on `menu`; the result, or the halt code (124: still waiting for input when
// the script ran out) as a negative number.
int Box(std::uint8_t menu) {
  int result = 0;
  const int halted = kvtest::RunUntilHalt([&] { result = screen::RunMenuBox(menu); });
  return halted >= 0 ? -halted : result;
}

std::string Chars(int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(screen::CharAt(row, c)));
  return s;
}

std::string Title(int index) { return std::string(issues::Entry(index).title.view()); }

struct GeometryCase {
  std::uint8_t menu;
  int entries, widest, left, right, top;
};

class MenuGeometry : public ::testing::TestWithParam<GeometryCase> {};

// Worked out by hand from the titles.
TEST_P(MenuGeometry, MeasuredFromTheEntries) {
  Prepare();
  const GeometryCase& c = GetParam();
  const screen::MenuBoxGeometry g = screen::MeasureMenuBox(c.menu);
  EXPECT_EQ(g.entries, c.entries);
  EXPECT_EQ(g.widest, c.widest);
  EXPECT_EQ(g.left, c.left);
  EXPECT_EQ(g.right, c.right);
  EXPECT_EQ(g.top, c.top);
}

INSTANTIATE_TEST_SUITE_P(
    IssueIx, MenuGeometry,
    ::testing::Values(
        // root: 11 entries, "Egyéb (nagyon-nagyon sok(kkk) kacat...)" is 39 long
        GeometryCase{1, 11, 39, 18, 63, 5},
        // alignment: "Középre igazítás", 16
        GeometryCase{17, 2, 16, 30, 51, 10},
        // settings: "Beállítások elmentése", 21
        GeometryCase{9, 7, 21, 27, 54, 7},
        // miscellany: 17 entries, "... krónikája II." is 44 long
        GeometryCase{7, 17, 44, 16, 65, 2},
        // no entries, and menu numbers outside 1..100
        GeometryCase{8, 0, 0, 38, 43, 11}, GeometryCase{0, 0, 0, 38, 43, 11},
        GeometryCase{101, 0, 0, 38, 43, 11}),
    [](const auto& info) { return "menu_" + std::to_string(info.param.menu); });

TEST(MenuBoxDrawing, FrameInteriorAndTitlesOfTheRootMenu) {
  Prepare("Esc");
  FillDistinct();
  const Snapshot before = Take();
  ASSERT_EQ(Box(1), kEsc + 1);
  const auto& colours = settings::Settings().colours;
  // L = 18, R = 63, T = 5: frame rows 6 and 20, entries on rows 8 to 18.
  struct Cell {
    int row, column;
    std::uint8_t ch;
  };
  const Cell frame[] = {{6, 18, 218}, {6, 19, 196}, {6, 62, 196}, {6, 63, 183},  {7, 18, 179},
                        {19, 18, 179}, {7, 63, 186}, {19, 63, 186}, {20, 18, 212}, {20, 19, 205},
                        {20, 62, 205}, {20, 63, 188}};
  for (const Cell& c : frame) {
    EXPECT_EQ(screen::CharAt(c.row, c.column), c.ch) << c.row << "," << c.column;
    EXPECT_EQ(screen::AttrAt(c.row, c.column), colours[c.ch]) << c.row << "," << c.column;
  }
  // The empty interior rows hold character 0 in attribute 0.
  for (int c = 19; c <= 62; ++c) {
    EXPECT_EQ(screen::CharAt(7, c), 0);
    EXPECT_EQ(screen::AttrAt(7, c), 0);
    EXPECT_EQ(screen::CharAt(19, c), 0);
    EXPECT_EQ(screen::AttrAt(19, c), 0);
  }
  // The longest title starts at L + 3 = 21; "Start" (5) at 21 + 34 / 2 = 38.
  EXPECT_EQ(Chars(16, 21, 59), Title(9));
  EXPECT_EQ(Chars(8, 38, 42), "Start");
  EXPECT_EQ(screen::CharAt(8, 37), 0);
  EXPECT_EQ(screen::AttrAt(8, 38), 0x50 ^ colours['S']);  // the bar is on the first row
  EXPECT_EQ(screen::AttrAt(9, 37), colours['W']);  // "Wanted" starts at 21 + 33 / 2
  // The exit entry comes last although its index is 100.
  EXPECT_EQ(Chars(18, 25, 55), Title(100));
  // The bar covers the interior but its first and last cell.
  EXPECT_EQ(screen::AttrAt(8, 19), 0);
  EXPECT_EQ(screen::AttrAt(8, 20), 0x50);
  EXPECT_EQ(screen::AttrAt(8, 61), 0x50);
  EXPECT_EQ(screen::AttrAt(8, 62), 0);
  // Nothing outside the box changes.
  const Snapshot after = Take();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      if (r >= 6 && r <= 20 && c >= 18 && c <= 63) continue;
      const int i = screen::CellOffset(r, c);
      ASSERT_EQ(after[i], before[i]) << r << "," << c;
      ASSERT_EQ(after[i + 1], before[i + 1]) << r << "," << c;
    }
}

TEST(MenuBoxDrawing, CentringTruncatesTheHalfDifference) {
  Prepare("Esc");
  ASSERT_EQ(Box(7), kEsc + 56);
  // L = 16, T = 2: a 44-character title and a 43-character one both start in column 19.
  EXPECT_EQ(Chars(4 + 13, 19, 61), Title(68));  // entry 13: "... krónikája I."
  EXPECT_EQ(Chars(4 + 14, 19, 62), Title(69));  // entry 14: "... krónikája II."
  EXPECT_EQ(screen::CharAt(4 + 13, 62), 0);
}

TEST(MenuBoxDrawing, LeftAlignedTitlesStartAtLPlusThree) {
  Prepare("Esc");
  settings::Settings().menu_alignment = 2;
  ASSERT_EQ(Box(17), kEsc + 88);
  EXPECT_EQ(Chars(13, 33, 48), Title(88));
  EXPECT_EQ(Chars(14, 33, 46), Title(89));
  // Centred, the shorter one moves right by one.
  Prepare("Esc");
  ASSERT_EQ(Box(17), kEsc + 88);
  EXPECT_EQ(Chars(14, 34, 47), Title(89));
  // Alignment 3 left-aligns too.
  Prepare("Esc");
  settings::Settings().menu_alignment = 3;
  ASSERT_EQ(Box(17), kEsc + 88);
  EXPECT_EQ(Chars(14, 33, 46), Title(89));
}

TEST(MenuBoxDrawing, SmallerBoxLeavesTheLargerFrameAround) {
  Prepare("Esc Esc");
  ASSERT_EQ(Box(1), kEsc + 1);
  ASSERT_EQ(Box(17), kEsc + 88);
  EXPECT_EQ(screen::CharAt(6, 18), 218);
  EXPECT_EQ(screen::CharAt(20, 63), 188);
  EXPECT_EQ(screen::CharAt(11, 30), 218);
  EXPECT_EQ(screen::CharAt(16, 51), 188);
}

struct KeyCase {
  const char* script;
  std::uint8_t menu;
  int result;
};

class MenuKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MenuKeys, MoveTheBarAndEnd) {
  Prepare(GetParam().script);
  EXPECT_EQ(Box(GetParam().menu), GetParam().result) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuKeys,
    ::testing::Values(KeyCase{"Enter", 1, kEnter + 1}, KeyCase{"Down Down Enter", 1, kEnter + 3},
                      KeyCase{"Up Enter", 1, kEnter + 100},  // Up on the first row wraps to the last
                      KeyCase{"End Down Enter", 1, kEnter + 1},  // Down on the last row wraps to the first
                      KeyCase{"End Enter", 1, kEnter + 100}, KeyCase{"End Up Home Enter", 1, kEnter + 1},
                      KeyCase{"Down Esc", 1, kEsc + 2},  // Esc in the root menu still ends the box
                      KeyCase{"Down Esc", 2, kEsc + 15},
                      // Every other key is ignored; so is the second byte of other extended keys.
                      KeyCase{"x Space Tab Left Right PgDn F1 Backspace Enter", 1, kEnter + 1},
                      KeyCase{"Down Down Down Down Down Down Down Down Down Down Enter", 1, kEnter + 100},
                      KeyCase{"Up Up Enter", 17, kEnter + 88}),
    [](const auto& info) { return kvtest::CaseName(std::string(info.param.script) + " in menu " + std::to_string(info.param.menu)); });

// Menu 2: 6 entries, "Ködvándor : A harmadik pecsét" (29) the longest, so L = 23,
// R = 58, T = 8: entry rows 11 to 16, bar columns 25 to 56.
struct ClickCase {
  const char* what;
  const char* script;
  int result;
};

class MenuClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(MenuClicks, OnlyEntryRowsInsideTheBarColumnsSelect) {
  Prepare(GetParam().script);
  ASSERT_TRUE(screen::MousePresent());
  screen::ShowMouseCursor();
  EXPECT_EQ(Box(2), GetParam().result) << GetParam().what;
}

// A click lands in the pass that reads the key before it unless time passes in between;
// the scripts wait where a key and a click must fall into separate passes.
INSTANTIATE_TEST_SUITE_P(
    Clicks, MenuClicks,
    ::testing::Values(ClickCase{"third row", "click:L@30,13", kEnter + 16},
                      ClickCase{"first bar column, last row", "click:L@25,16", kEnter + 20},
                      ClickCase{"last bar column, first row", "click:L@56,11", kEnter + 14},
                      ClickCase{"left frame", "click:L@23,12 Esc", kEsc + 14},
                      ClickCase{"top frame", "click:L@30,9 Esc", kEsc + 14},
                      ClickCase{"empty row above", "click:L@30,10 Esc", kEsc + 14},
                      ClickCase{"empty row below", "click:L@30,17 Esc", kEsc + 14},
                      ClickCase{"cell left of the bar", "click:L@24,12 Esc", kEsc + 14},
                      ClickCase{"cell right of the bar", "click:L@57,12 Esc", kEsc + 14},
                      ClickCase{"outside the box", "click:L@2,2 Esc", kEsc + 14},
                      ClickCase{"right click", "Down wait:10 click:R@2,2", kEsc + 15},
                      ClickCase{"left then right in one pass",
                                "mouse:30,13 press:L press:R release:L release:R", kEsc + 16}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

TEST(MenuClicksSamePass, AClickTakingAnExtendedKeysPlaceLeavesNoStrayByte) {
  // Down waits in the keyboard buffer and a button is already down when the box starts,
  // so both fall into its first pass: the click wins, and Down's second byte (80) must
  // not be left for the next screen.
  const struct {
    const char* script;  // releases the button later
    std::uint8_t buttons;
    int result;
  } cases[] = {{"wait:5 release:R", 2, kEsc + 14},
               {"wait:5 release:L", 1, kEnter + 16},
               // both buttons: the left click selects, the right one then makes it Esc
               {"press:L press:R wait:3 release:L wait:3 release:R", 0, kEsc + 16}};
  for (const auto& c : cases) {
    Prepare(c.script);
    screen::ShowMouseCursor();
    pc::input::MouseMoveTo((30 - 1) * 8, (13 - 1) * 8);
    pc::input::KeyDown(80, 0);
    if (c.buttons != 0) pc::input::MouseButtons(c.buttons);
    EXPECT_EQ(Box(2), c.result) << c.script;
    EXPECT_FALSE(pc::Machine().keyboard.pending_scan) << c.script;
    EXPECT_EQ(pc::Machine().keyboard.count, 0) << c.script;
  }
}

TEST(MenuClicksRoot, RightClickInTheRootMenuDoesNothing) {
  Prepare("click:R@40,10 Down Enter");
  ASSERT_TRUE(screen::MousePresent());
  screen::ShowMouseCursor();
  EXPECT_EQ(Box(1), kEnter + 2);
}

TEST(MenuClicksNoMouse, WithoutADriverClicksAreNotSeen) {
  Prepare("click:L@30,13 click:R@30,13 Enter", false);
  ASSERT_FALSE(screen::MousePresent());
  const std::uint64_t calls = screen::MouseDriverCalls();
  EXPECT_EQ(Box(2), kEnter + 14);
  EXPECT_EQ(screen::MouseDriverCalls(), calls);
}

TEST(RememberedSelection, KeptPerMenuForEnterAndEsc) {
  Prepare("Down Down Down Down Esc Enter Down Enter Enter");
  EXPECT_EQ(Box(7), kEsc + 60);  // the fifth entry of menu 7
  EXPECT_EQ(issues::RememberedSelection(7), 5);
  // Reopened, the bar is on the fifth row (T = 2: row 9).
  EXPECT_EQ(Box(7), kEnter + 60);
  EXPECT_EQ(screen::AttrAt(9, 18), 0x50);
  EXPECT_EQ(screen::AttrAt(5, 18), 0);
  // Another menu opens on its first row the first time.
  EXPECT_EQ(Box(2), kEnter + 15);
  EXPECT_EQ(Box(7), kEnter + 60);
  EXPECT_EQ(issues::RememberedSelection(2), 2);
}

TEST(OutOfRange, MenusWithoutEntriesDrawNothingAndEndAsEsc) {
  for (std::uint8_t menu : {0, 8, 19, 100, 101, 255}) {
    Prepare("");
    FillDistinct();
    const Snapshot before = Take();
    EXPECT_EQ(Box(menu), kEsc) << int(menu);
    EXPECT_EQ(Take(), before) << int(menu);
  }
}

TEST(OutOfRange, RowsBeyondIndex100AreNeverListed) {
  Prepare("End Enter");
  issues::Entry(150).title.assign("Hidden");
  issues::Entry(150).kind = issues::kKindArticle;
  issues::Entry(150).menu = 1;
  EXPECT_EQ(screen::MeasureMenuBox(1).entries, 11);
  EXPECT_EQ(Box(1), kEnter + 100);
}

TEST(OutOfRange, TwentyEntriesFillRowsTwoToTwentyFiveAndMoreAreLeftOut) {
  for (int count : {20, 25}) {
    Prepare("End Enter");
    for (int i = 0; i < count; ++i) {
      issues::MenuEntry& e = issues::Entry(72 + i);
      e.title.assign("Entry " + std::to_string(i + 1));
      e.kind = issues::kKindArticle;
      e.menu = 50;
    }
    const screen::MenuBoxGeometry g = screen::MeasureMenuBox(50);
    EXPECT_EQ(g.entries, 20);
    EXPECT_EQ(g.top, 1);
    FillDistinct();
    const Snapshot before = Take();
    EXPECT_EQ(Box(50), kEnter + 72 + 19) << count;
    // Top frame on row 2, bottom frame on row 25, row 1 untouched.
    EXPECT_EQ(screen::CharAt(2, g.left), 218);
    EXPECT_EQ(screen::CharAt(25, g.left), 212);
    const Snapshot after = Take();
    for (int i = 0; i < 160; ++i) ASSERT_EQ(after[i], before[i]);
  }
}

TEST(OutOfRange, OverlongTitleLengthIsCappedAtTheFieldSize) {
  Prepare("Esc");
  issues::MenuEntry& e = issues::Entry(88);
  e.title.assign(std::string(60, 'W'));
  e.title.length = 200;  // a corrupted length byte reads no further than the field
  const screen::MenuBoxGeometry g = screen::MeasureMenuBox(17);
  EXPECT_EQ(g.widest, 60);
  EXPECT_EQ(g.left, 8);
  EXPECT_EQ(Box(17), kEsc + 88);
  EXPECT_EQ(screen::CharAt(13, 11), 'W');
  EXPECT_EQ(screen::CharAt(13, 70), 'W');
  EXPECT_EQ(screen::CharAt(13, 71), 0);
}

}  // namespace
