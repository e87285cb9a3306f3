// The article viewer: the line and percentage fields, the keys, the mouse targets of the
// status line, printing and the bell.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "settings/settings.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "tests/articles/article_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

using arttest::Cells;

// A click held for a few frames, so that a polling loop that sleeps between polls sees
// it, as a real hand's click is: "click:L@34,25" becomes a press and a later release.
std::string HeldClicks(const std::string& script) {
  std::istringstream in(script);
  std::string token, out;
  while (in >> token) {
    if (token.rfind("click:", 0) == 0 && token.size() > 8 && token[7] == '@') {
      const std::string button(1, token[6]);
      out += "mouse:" + token.substr(8) + " press:" + button + " wait:3 release:" + button + " wait:1 ";
    } else {
      out += token + " ";
    }
  }
  return out;
}

// Opens a numbered article of `lines` lines with `script` as the user's input; returns
// the exit code of RunUntilHalt (-1 when the viewer was left).
int View(const std::string& name, int lines, const std::string& script, bool printing_allowed = true,
         pc::MachineConfig config = {}) {
  const std::string dir = arttest::PrepareReader(name, HeldClicks(script), config);
  kvtest::WriteFile(dir + "/DAT/CIKK.DAT", arttest::NumberedArticle(lines));
  if (!config.printer.empty()) {
    const pc::DosResult lpt = pc::DosCreate("LPT1");
    EXPECT_TRUE(lpt.ok());
    articles::SetPrinterChannel(static_cast<pc::DosHandle>(lpt.value));
  }
  return kvtest::RunUntilHalt([printing_allowed] {
    articles::OpenArticle(pc::MakePString<255>("DAT\\CIKK.DAT"), 1, printing_allowed, false);
  });
}

// The top line as the line number field shows it.
int TopLine() { return std::stoi(Cells(25, 64, 67)); }

struct PositionCase {
  int top, count;
  const char* line_field;
  const char* percent_field;
};

TEST(DrawLinePosition, FieldsAndRoundedPercentage) {
  arttest::PrepareReader("viewer-position", "");
  const std::vector<PositionCase> cases = {
      {1, 1, "   1", "100"},  {1, 23, "   1", "100"},   {1, 24, "   1", "  0"},  {2, 24, "   2", "100"},
      {2, 31, "   2", " 13"},  // 100 / 8 = 12.5, halves upwards
      {1, 100, "   1", "  0"}, {2, 100, "   2", "  1"},  {40, 100, "  40", " 51"}, {77, 100, "  77", " 99"},
      {78, 100, "  78", "100"}, {9999, 20000, "9999", " 50"},
      {10000, 20000, "0000", " 50"},  // the last four characters of the number
      {12345, 12345, "2345", "100"},
  };
  const std::uint8_t header = settings::Settings().colours[settings::kHeaderAttr];
  for (const PositionCase& c : cases) {
    articles::DrawLinePosition(static_cast<std::int16_t>(c.top), static_cast<std::int16_t>(c.count));
    EXPECT_EQ(Cells(25, 64, 67), c.line_field) << c.top << " of " << c.count;
    EXPECT_EQ(Cells(25, 74, 76), c.percent_field) << c.top << " of " << c.count;
    for (int k : {64, 65, 66, 67, 74, 75, 76}) EXPECT_EQ(screen::AttrAt(25, k), header) << k;
  }
}

TEST(DrawStatusLine, TargetsAndLabelsInTheHeaderAttribute) {
  arttest::PrepareReader("viewer-status", "");
  articles::DrawStatusLine();
  EXPECT_EQ(kvtest::ScreenRow(25),
            "   ↑↑↑↑↑↑      ↓↓↓↓↓↓      ↑↑    ↓↓    Vissza             Sor:               %  ");
  const std::uint8_t header = settings::Settings().colours[settings::kHeaderAttr];
  for (int k = 1; k <= 80; ++k) EXPECT_EQ(screen::AttrAt(25, k), header) << k;
}

struct KeyCase {
  int lines;
  std::string script;
  int top;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.lines << " lines, " << c.script; }

class ViewerKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ViewerKeys, MoveTheTopLineByTheMoveRule) {
  const KeyCase& c = GetParam();
  ASSERT_EQ(View("viewer-keys", c.lines, c.script + " Esc"), -1);
  EXPECT_EQ(TopLine(), c.top);
  const std::string first = "Zeile " + std::to_string(c.top) + " ";
  EXPECT_EQ(Cells(2, 1, static_cast<int>(first.size())), first);
}

INSTANTIATE_TEST_SUITE_P(
    Article, ViewerKeys,
    ::testing::Values(KeyCase{100, "End", 78}, KeyCase{100, "PgDn", 21}, KeyCase{100, "PgDn PgDn", 41},
                      KeyCase{100, "PgDn PgDn PgDn", 61}, KeyCase{100, "PgDn PgDn PgDn PgDn", 78},
                      KeyCase{100, "Down Down Down Down PgUp", 1}, KeyCase{100, "Up", 1},
                      KeyCase{100, "Down Down Up", 2}, KeyCase{100, "End Up", 77}, KeyCase{100, "End Home", 1},
                      KeyCase{100, "End Down", 78}, KeyCase{24, "Down Down Down", 2}, KeyCase{23, "End PgDn Down", 1},
                      KeyCase{1, "End", 1}, KeyCase{10, "PgDn Down End", 1},
                      // Keys the viewer does not know change nothing.
                      KeyCase{100, "Down Left Right Tab x Enter F1", 2}),
    [](const auto& info) { return kvtest::CaseName(std::to_string(info.param.lines) + " lines " + info.param.script); });

// An article of 23 lines or fewer never moves, whatever key or target is used.
TEST(ViewArticle, ShortArticlesStayAtTheFirstLine) {
  for (int lines = 1; lines <= 23; ++lines) {
    ASSERT_EQ(View("viewer-short", lines,
                   "End PgDn Down click:R@16,25 click:L@17,25 click:L@34,25 Esc"),
              -1)
        << lines;
    EXPECT_EQ(Cells(25, 64, 67), "   1") << lines;
    EXPECT_EQ(Cells(25, 74, 76), "100") << lines;
    EXPECT_EQ(Cells(2, 1, 8), "Zeile 1 ") << lines;
  }
}

TEST(ViewArticle, LastPageAndFillerLines) {
  ASSERT_EQ(View("viewer-last-page", 100, "End Esc"), -1);
  EXPECT_EQ(Cells(24, 1, 9), "Zeile 100");
  EXPECT_EQ(Cells(25, 74, 76), "100");
  ASSERT_EQ(View("viewer-filler", 10, "Esc"), -1);
  EXPECT_EQ(Cells(11, 1, 8), "Zeile 10");
  const std::uint8_t blank = settings::AttrOf(' ');
  for (int row = 12; row <= 24; ++row) {
    EXPECT_EQ(Cells(row, 1, 80), std::string(80, ' ')) << row;
    for (int k = 1; k <= 80; ++k) {
      // The mouse cursor stands where the driver's reset put it, in the middle, with the
      // cell's colours inverted.
      const bool cursor = row == 13 && k == 41;
      ASSERT_EQ(screen::AttrAt(row, k), cursor ? (blank & 0x77) ^ 0x77 : blank) << row << "," << k;
    }
  }
  // Every character of a line takes its colour table entry, the blanks after it too.
  EXPECT_EQ(screen::AttrAt(2, 1), settings::AttrOf('Z'));
  EXPECT_EQ(screen::AttrAt(2, 2), settings::AttrOf('e'));
  EXPECT_EQ(screen::AttrAt(2, 7), settings::AttrOf('1'));
  EXPECT_EQ(screen::AttrAt(2, 40), blank);
}

struct MouseCase {
  const char* what;
  int lines;
  std::string script;
  int top;
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.what; }

class ViewerMouse : public ::testing::TestWithParam<MouseCase> {};

TEST_P(ViewerMouse, StatusLineTargets) {
  const MouseCase& c = GetParam();
  ASSERT_EQ(View("viewer-mouse", c.lines, c.script + " Esc"), -1) << c.what;
  EXPECT_EQ(TopLine(), c.top) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ViewerMouse,
    ::testing::Values(MouseCase{"left on the two down-arrows steps one line", 100, "click:L@34,25", 2},
                      MouseCase{"left on both columns of the two down-arrows", 100, "click:L@35,25 click:L@34,25", 3},
                      MouseCase{"left on the two up-arrows", 100, "End click:L@28,25 click:L@29,25", 76},
                      MouseCase{"right on the six down-arrows goes to the end", 100, "click:R@16,25", 78},
                      MouseCase{"right on the two down-arrows goes to the end", 100, "click:R@35,25", 78},
                      MouseCase{"right on the six up-arrows goes to the start", 100, "End click:R@9,25", 1},
                      MouseCase{"right on the two up-arrows goes to the start", 100, "End click:R@28,25", 1},
                      MouseCase{"right on a short article stays at 1", 10, "click:R@16,25", 1},
                      MouseCase{"left between the targets", 100, "click:L@10,25 click:L@22,25 click:L@50,25", 1},
                      MouseCase{"right between the targets", 100, "click:R@3,25 click:R@46,25 click:R@40,25", 1},
                      MouseCase{"left on the page", 100, "click:L@17,10", 1}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

TEST(ViewArticle, RightClickOnShortArticleKeepsHundredPercent) {
  ASSERT_EQ(View("viewer-short-right", 10, "click:R@17,25 Esc"), -1);
  EXPECT_EQ(Cells(25, 64, 67), "   1");
  EXPECT_EQ(Cells(25, 74, 76), "100");
}

// Holding the left button on the six arrows scrolls on every pass; on the two arrows the
// viewer waits for the release after one line.
TEST(ViewArticle, HeldButtonScrollsOnTheSixArrowsOnly) {
  ASSERT_EQ(View("viewer-held-six", 100, "mouse:17,25 press:L wait:12 release:L Esc"), -1);
  const int six = TopLine();
  EXPECT_GE(six, 3);  // more than one line for one press
  ASSERT_EQ(View("viewer-held-two", 100, "mouse:34,25 press:L wait:12 release:L Esc"), -1);
  EXPECT_EQ(TopLine(), 2);
  ASSERT_EQ(View("viewer-held-six-up", 100, "End mouse:5,25 press:L wait:12 release:L Esc"), -1);
  EXPECT_LE(TopLine(), 76);
}

struct LeaveCase {
  const char* what;
  std::string script;
  int code;  // -1 left the viewer; 124 still waiting when the script ran out
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.what; }

class ViewerLeave : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(ViewerLeave, LeavesOnlyByTheRightTargets) {
  const LeaveCase& c = GetParam();
  EXPECT_EQ(View("viewer-leave", 100, c.script), c.code) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ViewerLeave,
    ::testing::Values(LeaveCase{"Esc", "Esc", -1}, LeaveCase{"right click on the page", "click:R@40,12", -1},
                      LeaveCase{"right click on the title row", "click:R@1,1", -1},
                      LeaveCase{"right click on row 24", "click:R@80,24", -1},
                      // "Vissza" leaves while the button is still down.
                      LeaveCase{"left on Vissza, never released", "mouse:42,25 press:L", -1},
                      LeaveCase{"left on Vissza's last column", "click:L@45,25", -1},
                      LeaveCase{"right on Vissza does nothing", "click:R@42,25", 124},
                      LeaveCase{"right button held on the page waits for the release", "mouse:40,12 press:R", 124},
                      LeaveCase{"left click on the page does nothing", "click:L@40,12", 124}),
    [](const auto& info) { return kvtest::CaseName(info.param.what); });

TEST(ViewArticle, WithoutAMouseDriverClicksDoNothing) {
  pc::MachineConfig config;
  config.mouse_installed = false;
  const std::string dir = arttest::PrepareReader("viewer-no-mouse", "click:L@42,25 click:R@40,12", config);
  ASSERT_FALSE(screen::MousePresent());
  kvtest::WriteFile(dir + "/DAT/CIKK.DAT", arttest::NumberedArticle(5));
  const std::uint64_t calls = screen::MouseDriverCalls();
  EXPECT_EQ(kvtest::RunUntilHalt([] { articles::OpenArticle(pc::MakePString<255>("DAT\\CIKK.DAT"), 1, true, false); }),
            124);
  EXPECT_EQ(screen::MouseDriverCalls(), calls);
}

std::string PrinterPath(const std::string& name) { return arttest::TestDir(name) + "/lpt1.out"; }

std::string ReadIfThere(const std::string& path) {
  return std::filesystem::exists(path) ? kvtest::ReadFile(path) : std::string();
}

// The whole article goes to the printer, line 1 first, whatever page is shown.
TEST(ViewArticle, PrintsTheWholeArticle) {
  pc::MachineConfig config;
  config.printer = PrinterPath("viewer-printer-out");
  ASSERT_EQ(View("viewer-print", 30, "PgDn Esc", true, config), -1);
  const std::vector<std::string> unprinted = kvtest::ScreenRows();
  ASSERT_EQ(View("viewer-print", 30, "PgDn p Esc", true, config), -1);
  std::string expected;
  for (int i = 1; i <= 30; ++i) expected += "Zeile " + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadIfThere(config.printer), expected);
  EXPECT_EQ(kvtest::ScreenRows(), unprinted);
  // "P" prints again from line 1.
  ASSERT_EQ(View("viewer-print", 2, "P End P Esc", true, config), -1);
  EXPECT_EQ(ReadIfThere(config.printer), expected + "Zeile 1\r\nZeile 2\r\nZeile 1\r\nZeile 2\r\n");
}

TEST(ViewArticle, DownNeverPrints) {
  pc::MachineConfig config;
  config.printer = PrinterPath("viewer-printer-down");
  ASSERT_EQ(View("viewer-print-down", 30, "Down Down Esc", true, config), -1);
  EXPECT_EQ(ReadIfThere(config.printer), "");
}

// A failing printer ends printing silently; the viewer goes on as before.
TEST(ViewArticle, FailingPrinterStopsPrintingAndTheViewerGoesOn) {
  for (const std::string printer : {"/dev/full", ""}) {
    pc::MachineConfig config;
    config.printer = printer;
    ASSERT_EQ(View("viewer-print-fail", 30, "Down Esc", true, config), -1);
    const std::vector<std::string> unprinted = kvtest::ScreenRows();
    ASSERT_EQ(View("viewer-print-fail", 30, "P Down Esc", true, config), -1) << printer;
    EXPECT_EQ(kvtest::ScreenRows(), unprinted) << printer;
    EXPECT_EQ(TopLine(), 2);
  }
}

// Without a channel from start-up, printing fails as on an off-line printer.
TEST(ViewArticle, NoPrinterChannelPrintsNothing) {
  EXPECT_EQ(View("viewer-no-channel", 30, "P Esc", true), -1);
  EXPECT_EQ(pc::Machine().bell_count, 0u);
}

TEST(ViewArticle, UnprintableArticleRingsTheBellAndChangesNothing) {
  pc::MachineConfig config;
  config.printer = PrinterPath("viewer-printer-bell");
  ASSERT_EQ(View("viewer-bell", 30, "Down Esc", false, config), -1);
  const std::vector<std::string> before = kvtest::ScreenRows();
  ASSERT_EQ(View("viewer-bell", 30, "Down P p Esc", false, config), -1);
  EXPECT_EQ(pc::Machine().bell_count, 2u);
  EXPECT_EQ(kvtest::ScreenRows(), before);
  EXPECT_EQ(ReadIfThere(config.printer), "");
}

}  // namespace
