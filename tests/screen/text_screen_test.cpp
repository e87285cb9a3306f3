// The text screen layer of the issue IX build: the adapter test, the title lines, the
// backdrop, the selection bars and the mouse bracket.
#include <gtest/gtest.h>

#include <string>

#include "issues/issue_table.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/random.h"
#include "tests/screen/screen_helpers.h"

namespace {

using screentest::FillDistinct;
using screentest::Prepare;
using screentest::RowChars;
using screentest::Take;

// Drives the text screen layer against an emulated machine and reads the results back cell by
// cell, as characters and attributes. Prepare gives a test a known start: colour adapter, no
// mouse, default colours for the chosen mode. Most drawing tests then fill the screen with
// FillDistinct or set the settings, draw, and compare the cells with a snapshot or an expected
// text. Settings, adapter flag, mouse state and random generator are shared by the whole program,
// so a test changes them only after Prepare. The two backdrop texts here are what DrawBackdrop is
// expected to repeat over rows 2 to 25.
const std::string kBackdrop = "Kelvarondis IX.  ";
const std::string kBackdropAlt = "Kelvarondis MMMCCXCVIII/A.  ";

// The whole backdrop as the text running on from row 2, column 1.
std::string BackdropCells() {
  // Gives 24 rows of 80 characters, 1920 in all, without row breaks, so a text that wraps from one
  // row to the next can be compared in one go.
  std::string s;
  for (int r = 2; r <= 25; ++r) s += RowChars(r);
  return s;
}

// Appends whole copies until there are enough characters, then cuts: 17 characters repeated to
// 1920 grow to 113 copies, 1921 characters, and lose the last one. The text must not be empty, or
// the loop would never end.
std::string Repeated(const std::string& text, std::size_t n) {
  std::string s;
  while (s.size() < n) s += text;
  return s.substr(0, n);
}

// An installed adapter and the flag RunAdapterTest has to end with: 1 for colour text memory, 2
// for monochrome.
struct AdapterCase {
  pc::Adapter adapter;
  std::uint8_t flag;
};

class AdapterTest : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(AdapterTest, FindsTheAdapterTheConsoleWritesTo) {
  pc::MachineConfig config;
  config.adapter = GetParam().adapter;
  Prepare(settings::kModeColour, "", config);
  // Prepare has already set the colour flag. Clearing it makes sure that the flag read below comes
  // from the adapter test itself.
  screen::SetAdapterFlag(0);
  pc::ClrScr();
  screen::RunAdapterTest();
  EXPECT_EQ(screen::AdapterFlag(), GetParam().flag);
  EXPECT_EQ(screen::VideoSegment(), GetParam().flag == 1 ? pc::kSegColourText : pc::kSegMonoText);
  // The screen is cleared again behind the test text.
  EXPECT_EQ(RowChars(1), std::string(80, ' '));
  EXPECT_EQ(pc::WhereX(), 1);
  EXPECT_EQ(pc::WhereY(), 1);
}

// With both adapters the monochrome test comes last and wins.
INSTANTIATE_TEST_SUITE_P(Adapters, AdapterTest,
                         ::testing::Values(AdapterCase{pc::Adapter::Colour, 1}, AdapterCase{pc::Adapter::Mono, 2},
                                           AdapterCase{pc::Adapter::Both, 2}),
    [](const auto& info) {
      return info.param.adapter == pc::Adapter::Colour ? "colour" : info.param.adapter == pc::Adapter::Mono ? "mono" : "both";
    });

TEST(AdapterTestNeither, NoTestLetterInEitherTextMemoryKeepsColour) {
  // In mode 13h the console writes through the BIOS into graphics memory.
  pc::MachineConfig config;
  // Both adapters are fitted, so keeping colour here follows from the video mode and not from a
  // missing monochrome card.
  config.adapter = pc::Adapter::Both;
  Prepare(settings::kModeColour, "", config);
  screen::SetAdapterFlag(0);
  pc::BiosSetVideoMode(pc::kModeVga320);
  screen::RunAdapterTest();
  EXPECT_EQ(screen::AdapterFlag(), screen::kAdapterColour);
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 0), ' ');
  EXPECT_EQ(pc::Peek(pc::kSegMonoText, 0), ' ');
}

TEST(TitleLine, CentredAndLeftAlignedInTheHeaderAttribute) {
  Prepare();
  // With every cell of row 1 filled beforehand, the blanks around the title must really be
  // written; they cannot be left over from an empty screen.
  FillDistinct();
  const std::uint8_t header = settings::Settings().colours[settings::kHeaderAttr];
  screen::DrawTitleLine();
  EXPECT_EQ(RowChars(1), std::string(33, ' ') + "Kelvarondis IX." + std::string(32, ' '));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen::AttrAt(1, c), header) << c;
  screen::DrawTitleLineLeft();
  // Columns 17 to 80 stay blank until the article loader writes its title there.
  EXPECT_EQ(RowChars(1), " Kelvarondis IX." + std::string(64, ' '));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(screen::AttrAt(1, c), header) << c;
  // Only row 1 is touched.
  FillDistinct();
  // The screen was filled again so that this snapshot holds no title. Row 1 takes bytes 0 to 159,
  // hence the comparison from byte 160.
  const auto before = Take();
  screen::DrawTitleLine();
  const auto after = Take();
  for (int i = 160; i < pc::kTextScreenBytes; ++i) ASSERT_EQ(after[i], before[i]) << i;
}

TEST(Backdrop, TitleTextRunsOnAcrossRows) {
  Prepare();
  pc::RandomSeed(7);
  // Draw until the ordinary text comes up (nine drawings in ten show it).
  for (int tries = 0; tries < 50 && RowChars(2, 1, 17) != kBackdrop; ++tries) screen::DrawBackdrop();
  // Tells a loop that ran out of tries from one that found the ordinary text; the checks below
  // hold for that text only.
  ASSERT_EQ(RowChars(2, 1, 17), kBackdrop);
  EXPECT_EQ(BackdropCells(), Repeated(kBackdrop, 1920));
  // Row 3 starts with the 13th character; row 25 ends on the 16th (1920 = 112 * 17 + 16).
  EXPECT_EQ(screen::CharAt(3, 1), kBackdrop[12]);
  EXPECT_EQ(screen::CharAt(25, 80), kBackdrop[15]);
  EXPECT_EQ(screen::CharAt(25, 79), kBackdrop[14]);
}

TEST(Backdrop, AttributesByCharacterClass) {
  Prepare();
  // A reference to the live table, so the values set here are both what DrawBackdrop uses and what
  // the cells are compared with. The defaults would not do: in the colour scheme entries 257 and
  // 259 are both 11.
  auto& colours = settings::Settings().colours;
  // Distinct UI attributes, so that a wrong choice shows.
  for (int i = 0; i < 6; ++i) colours[settings::kBackdropCapitals + i] = static_cast<std::uint8_t>(0x11 * (i + 1));
  pc::RandomSeed(3);
  bool seen_plain = false, seen_alt = false;
  for (int tries = 0; tries < 300 && !(seen_plain && seen_alt); ++tries) {
    screen::DrawBackdrop();
    const std::string cells = BackdropCells();
    // The two texts share their first 12 characters, so the whole 28 of the alternative are
    // compared. A screen showing neither counts as ordinary here and fails in the next assertion.
    const bool alt = cells.substr(0, kBackdropAlt.size()) == kBackdropAlt;
    ASSERT_EQ(cells, Repeated(alt ? kBackdropAlt : kBackdrop, 1920));
    (alt ? seen_alt : seen_plain) = true;
    for (int r = 2; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const char ch = static_cast<char>(screen::CharAt(r, c));
        // The classes below do not overlap, so at most one of them replaces this choice. Only the
        // "/" of the alternative text keeps it.
        int entry = settings::kHeaderAttr;  // "/" and any other sign
        if (ch >= 'A' && ch <= 'Z') entry = settings::kBackdropCapitals;
        if (ch >= 'a' && ch <= 'z') entry = settings::kBackdropSmall;
        if (ch == '.') entry = settings::kBackdropFullStop;
        if (ch == ' ') entry = settings::kBackdropSpace;
        ASSERT_EQ(screen::AttrAt(r, c), colours[entry]) << r << "," << c << " '" << ch << "'";
      }
    }
  }
  // Each drawing chooses afresh; about one in ten shows the alternative text.
  EXPECT_TRUE(seen_plain);
  EXPECT_TRUE(seen_alt);
}

TEST(Backdrop, AlternativeTextIsAboutOneDrawingInTen) {
  Prepare();
  pc::RandomSeed(11);
  int alt = 0;
  const int drawings = 1000;
  for (int i = 0; i < drawings; ++i) {
    screen::DrawBackdrop();
    // Column 13 is the first place where the texts differ: "I" in the ordinary one, "M" in the
    // alternative.
    if (RowChars(2, 1, 12) == "Kelvarondis " && screen::CharAt(2, 13) == 'M') ++alt;
  }
  // At one in ten, 1000 drawings give about 100 with a standard deviation near 9.5, so both limits
  // lie at least five deviations away.
  EXPECT_GT(alt, 50);
  EXPECT_LT(alt, 160);
}

TEST(Backdrop, PatternStyle) {
  Prepare();
  settings::Settings().backdrop_style = 2;
  FillDistinct();
  const auto before = Take();
  const std::uint64_t draws = pc::RandomDraws();
  screen::DrawBackdrop();
  // The pattern has no text to choose, so it must leave the random sequence where it was.
  EXPECT_EQ(pc::RandomDraws(), draws);
  const auto after = Take();
  for (int i = 0; i < 160; ++i) ASSERT_EQ(after[i], before[i]);
  for (int r = 2; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(screen::CharAt(r, c), 176);
      ASSERT_EQ(screen::AttrAt(r, c), settings::Settings().colours[settings::kPatternAttr]);
    }
}

TEST(Backdrop, OtherStylesDrawNothing) {
  // Style 1 is the default and draws the text, style 2 draws the pattern. These values lie below,
  // just above and at the top of the byte's range.
  for (std::uint8_t style : {0, 3, 255}) {
    Prepare();
    settings::Settings().backdrop_style = style;
    FillDistinct();
    const auto before = Take();
    screen::DrawBackdrop();
    EXPECT_EQ(Take(), before) << int(style);
  }
}

TEST(Highlight, ColourModeTogglesEveryCell) {
  Prepare(settings::kModeColour);
  FillDistinct();
  const auto before = Take();
  // The mask is shifted into the upper half of the attribute, 0x05 to 0x50, and combined by
  // exclusive or. Row 7, column 10 holds 7 * 13 + 10 * 3 = 0x79, which becomes 0x29 and, on the
  // second call, 0x79 again.
  settings::Settings().highlight_mask = 0x05;
  // The arguments are first column, row, last column, with both columns included.
  screen::Highlight(10, 7, 20);
  for (int c = 1; c <= 80; ++c) {
    const std::uint8_t was = before[screen::CellOffset(7, c) + 1];
    EXPECT_EQ(screen::AttrAt(7, c), c >= 10 && c <= 20 ? (was ^ 0x50) : was) << c;
    EXPECT_EQ(screen::CharAt(7, c), before[screen::CellOffset(7, c)]);
  }
  // A second call takes the bar off again.
  screen::Highlight(10, 7, 20);
  EXPECT_EQ(Take(), before);
}

TEST(Highlight, OnlyTheLowFourBitsOfTheMaskCount) {
  Prepare();
  FillDistinct();
  // Shifted left by four, 0x13 loses its upper digit in a byte and leaves 0x30, the same as 0x03.
  settings::Settings().highlight_mask = 0x13;
  screen::Highlight(1, 3, 80);
  const auto with_13 = Take();
  FillDistinct();
  settings::Settings().highlight_mask = 0x03;
  screen::Highlight(1, 3, 80);
  EXPECT_EQ(Take(), with_13);
}

TEST(Highlight, FirstColumnBeyondTheLastChangesNothing) {
  Prepare();
  FillDistinct();
  const auto before = Take();
  screen::Highlight(21, 7, 20);
  EXPECT_EQ(Take(), before);
}

TEST(Highlight, MonochromeModeLightsOnlyEmptyCells) {
  Prepare(settings::kModeMono);
  const auto mask = static_cast<std::uint8_t>(settings::Settings().highlight_mask << 4);
  // In this mode only codes 0 and 255 count as empty; a space is text like any other character.
  // The zeros at both ends show that columns 31 and 36 belong to the bar.
  const std::uint8_t chars[] = {0, 'A', 255, ' ', 219, 0};
  for (int i = 0; i < 6; ++i) {
    screen::StoreChar(5, 31 + i, chars[i]);
    screen::StoreAttr(5, 31 + i, 0x07);
  }
  screen::Highlight(31, 5, 36);
  for (int i = 0; i < 6; ++i) {
    const bool empty = chars[i] == 0 || chars[i] == 255;
    EXPECT_EQ(screen::AttrAt(5, 31 + i), empty ? (0x07 ^ mask) : 0x07) << i;
  }
  // A row of text only shows no bar at all.
  FillDistinct();
  for (int c = 1; c <= 80; ++c) screen::StoreChar(9, c, 'x');
  const auto before = Take();
  screen::Highlight(1, 9, 80);
  EXPECT_EQ(Take(), before);
}

TEST(Highlight, CellsOffTheScreenAreNotTouched) {
  Prepare();
  FillDistinct();
  const auto before = Take();
  screen::Highlight(1, 0, 80);
  screen::Highlight(1, 26, 80);
  EXPECT_EQ(Take(), before);
  // Unclipped, column 81 of row 4 would be offset 3 * 160 + 160 = 640, which is row 5, column 1.
  screen::Highlight(75, 4, 255);
  const auto after = Take();
  // Columns 75 to 80 of row 4 change, nothing else (no spill into row 5).
  for (int i = 0; i < pc::kTextScreenBytes; ++i) {
    // Turns a byte offset back into a cell. Byte 629 gives row 629 / 160 + 1 = 4 and column 149 /
    // 2 + 1 = 75; being odd, it is an attribute.
    const int row = i / 160 + 1, column = (i % 160) / 2 + 1;
    const bool bar = row == 4 && column >= 75 && (i % 2) == 1;
    if (!bar) {
      ASSERT_EQ(after[i], before[i]) << i;
    }
  }
}

TEST(CellAccess, ColouredWriteUsesTheCharactersOwnEntry) {
  Prepare();
  // The colour table is indexed by character code, so this entry alone decides how character 218
  // looks.
  settings::Settings().colours[218] = 0x4E;
  screen::PutColoured(3, 4, 218);
  EXPECT_EQ(screen::CharAt(3, 4), 218);
  EXPECT_EQ(screen::AttrAt(3, 4), 0x4E);
  // Row r, column k is at offset (r - 1) * 160 + (k - 1) * 2.
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 2 * 160 + 3 * 2), 218);
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 2 * 160 + 3 * 2 + 1), 0x4E);
  // The adapter flag picks the segment for each later write, so the "A" goes to monochrome memory
  // and the colour cell keeps its 218.
  screen::SetAdapterFlag(screen::kAdapterMono);
  screen::PutColoured(3, 4, 'A');
  EXPECT_EQ(pc::Peek(pc::kSegMonoText, 2 * 160 + 3 * 2), 'A');
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 2 * 160 + 3 * 2), 218);
}

// The driver saves the cell under its cursor and puts it back when the cursor hides; a
// routine that wrote under a visible cursor would have its cell undone.
TEST(MouseBracket, DrawingUnderTheCursorSurvivesItsNextHide) {
  Prepare();
  screen::MouseReset();
  ASSERT_TRUE(screen::MousePresent());
  pc::input::MouseMoveTo(8 * 9, 8 * 9);  // cell (10, 10)
  screen::ShowMouseCursor();
  settings::Settings().backdrop_style = 2;
  screen::DrawBackdrop();
  // Zero means the cursor is visible again: the hide inside DrawBackdrop was matched by a show,
  // which saved the new cell.
  EXPECT_EQ(pc::Machine().mouse.hide_counter, 0);
  screen::HideMouseCursor();
  EXPECT_EQ(screen::CharAt(10, 10), 176);
  EXPECT_EQ(screen::AttrAt(10, 10), settings::Settings().colours[settings::kPatternAttr]);
}

TEST(MouseBracket, EveryWriterHidesAndShowsOnceWithADriver) {
  Prepare();
  // Prepare marks the mouse as absent, so the writers would skip the driver if this reset did not
  // find it.
  screen::MouseReset();
  ASSERT_TRUE(screen::MousePresent());
  screen::ShowMouseCursor();
  struct Writer {
    const char* name;
    void (*draw)();
  };
  const Writer writers[] = {
      {"title", [] { screen::DrawTitleLine(); }},
      {"title left", [] { screen::DrawTitleLineLeft(); }},
      {"backdrop", [] { screen::DrawBackdrop(); }},
      {"highlight", [] { screen::Highlight(2, 2, 40); }},
  };
  for (const Writer& w : writers) {
    const std::uint64_t calls = screen::MouseDriverCalls();
    w.draw();
    // Two calls are one hide and one show. More would mean a nested pair or one for every cell.
    EXPECT_EQ(screen::MouseDriverCalls() - calls, 2u) << w.name;
    EXPECT_EQ(pc::Machine().mouse.hide_counter, 0) << w.name;
  }
}

TEST(MouseBracket, NoDriverCallWithoutAMouse) {
  pc::MachineConfig config;
  config.mouse_installed = false;
  Prepare(settings::kModeColour, "", config);
  screen::MouseReset();
  ASSERT_FALSE(screen::MousePresent());
  // Counted after MouseReset, so that any call made while looking for the driver does not matter.
  const std::uint64_t calls = screen::MouseDriverCalls();
  screen::DrawTitleLine();
  screen::DrawTitleLineLeft();
  screen::DrawBackdrop();
  screen::Highlight(1, 5, 80);
  screen::RunAdapterTest();
  EXPECT_EQ(screen::MouseDriverCalls(), calls);
}

}  // namespace
