// The two reader programs run headless: the display mode question, the settings file,
// Ctrl-Break, the menus and the screen and exit code they leave behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cwi2.h"
#include "tests/support/machine_fixture.h"

namespace {

// The headless host ends a program that is still polling when its script runs out, also
// right after the last key; a trailing key that nothing uses lets the reader act on it.
const std::string kTail = " F12";

struct ReaderRun {
  kvtest::ProgramResult result;
  std::string dir;
};

// A dump of the displayed text screen: 4000 bytes, character then attribute.
struct Screen {
  std::string bytes;
  // Rows and columns count from 1, as on the DOS screen. Row 9, column 19 is byte 8 * 160 + 18 * 2
  // = 1316. A dump that is too short makes at() throw, which fails the test instead of reading
  // past the end.
  std::uint8_t Char(int row, int column) const {
    return static_cast<std::uint8_t>(bytes.at((row - 1) * 160 + (column - 1) * 2));
  }
  // The attribute follows its character, so row 1, column 40 is byte 79. The low four bits are the
  // text colour, the higher ones the background.
  std::uint8_t Attr(int row, int column) const {
    return static_cast<std::uint8_t>(bytes.at((row - 1) * 160 + (column - 1) * 2 + 1));
  }
  // The bytes stay in the screen's own character set, so text with accented letters must go
  // through Cwi before it is compared with a row.
  std::string Row(int row) const {
    std::string s;
    for (int c = 1; c <= 80; ++c) s.push_back(static_cast<char>(Char(row, c)));
    return s;
  }
};

Screen ReadScreen(const std::string& path) { return {kvtest::ReadFile(path)}; }

// The directory is both the issue the reader opens and the place of its dumps, so a test that
// needs a settings file or pictures puts them there first. The host's options come before the DOS
// arguments, and end.bin is asked for in each run.
ReaderRun RunReader(const std::string& program, const std::string& dir, const std::string& keys,
              const std::vector<std::string>& dos_args = {}, const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"--host=headless", "--issue=" + dir, "--keys=" + keys,
                                   "--dump=" + dir + "/end.bin"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), dos_args.begin(), dos_args.end());
  return {kvtest::RunProgram(program, args), dir};
}

// The conversion's result is used without a check, so the text must consist of characters CWI-2
// has. An accented letter becomes one byte, which lets size() count screen columns.
std::string Cwi(std::string_view utf8) { return *cwi2::FromUtf8(utf8); }

// 24 columns long, with the two leading spaces and the trailing one; on row 2 that leaves 56
// blanks after it.
const std::string kQuestion = Cwi("  Mono vagy Színes mód? ");

struct ArgumentCase {
  // Names both the test and its scratch directory.
  const char* name;
  std::vector<std::string> args;
  const char* answer;  // typed after the first dump; "" when no question is expected
  std::uint8_t header_attr;  // 0Bh colour, 0Fh monochrome defaults
};

class ModeArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ModeArguments, QuestionOnlyWithoutAUsableLetter) {
  const ArgumentCase& c = GetParam();
  const std::string dir = kvtest::ScratchDir(std::string("reader-args-") + c.name);
  // An empty answer marks a case whose argument settles the mode without a question.
  const bool asked = *c.answer != 0;
  // Used only when the question is expected: x, Enter and Esc are no answers, so the question must
  // still stand in the first dump, and only then comes the real answer. The script for the other
  // cases types nothing before its two dumps.
  const std::string keys = std::string("x Enter Esc wait:3 dump:") + dir + "/first.bin " +
                           (asked ? c.answer : "") + " wait:3 dump:" + dir + "/menu.bin Esc" + kTail;
  // Unasked, the stray keys fall to the root menu: x ignored, Enter opens "Start" (no
  // file here, so an empty article) and Esc leaves it.
  const ReaderRun run = RunReader("reader/kelvarondis8", dir, asked ? keys : "wait:3 dump:" + dir +
                                                                         "/first.bin wait:3 dump:" + dir +
                                                                         "/menu.bin Esc" + kTail,
                            c.args);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
  const Screen first = ReadScreen(dir + "/first.bin");
  // Checks both directions: the question must be there when it is expected and must be absent when
  // it is not.
  EXPECT_EQ(first.Row(2).substr(0, kQuestion.size()) == kQuestion, asked);
  if (asked) {
    // Typed keys are not echoed.
    EXPECT_EQ(first.Row(2), kQuestion + std::string(80 - kQuestion.size(), ' '));
  }
  const Screen menu = ReadScreen(dir + "/menu.bin");
  // The header's colour tells which set of defaults was taken, whether the mode came from the
  // argument or from the typed answer.
  EXPECT_EQ(menu.Attr(1, 40), c.header_attr);
}

// Only a single letter m or s, in either case, counts as an argument; "mono" and "MS" begin with a
// usable letter and still bring the question. The last case also types its answer in upper case.
// The prefix in the test names keeps M and S apart from m and s by more than case.
INSTANTIATE_TEST_SUITE_P(
    Reader, ModeArguments,
    ::testing::Values(ArgumentCase{"none", {}, "s", 0x0B}, ArgumentCase{"m", {"m"}, "", 0x0F},
                      ArgumentCase{"M", {"M"}, "", 0x0F}, ArgumentCase{"s", {"s"}, "", 0x0B},
                      ArgumentCase{"S", {"S"}, "", 0x0B}, ArgumentCase{"mono", {"mono"}, "m", 0x0F},
                      ArgumentCase{"MS", {"MS"}, "s", 0x0B}, ArgumentCase{"x", {"x"}, "M", 0x0F}),
    [](const auto& info) { return std::string(info.param.name) == "M" || std::string(info.param.name) == "S"
                                      ? std::string("upper_") + info.param.name
                                      : std::string(info.param.name); });

TEST(ReaderProgram, CtrlBreakDuringTheQuestionEndsWith255) {
  const std::string dir = kvtest::ScratchDir("reader-break-question");
  // If the break were ignored, the s and Esc after it would answer the question and leave the menu
  // with 0.
  EXPECT_EQ(RunReader("reader/kelvarondis8", dir, "x Ctrl-Break s Esc").result.exit_code, 255);
}

TEST(ReaderProgram, CtrlBreakInTheMenusIsIgnored) {
  const std::string dir = kvtest::ScratchDir("reader-break-menu");
  // The s has answered the question before the first break, so both breaks meet the menus, and Esc
  // must still end the program normally.
  EXPECT_EQ(RunReader("reader/kelvarondis8", dir, "s Ctrl-Break wait:3 Ctrl-Break Esc" + kTail).result.exit_code, 0);
}

TEST(ReaderProgram, ASettingsFileMeansNoQuestionAndTheArgumentIsIgnored) {
  const std::string dir = kvtest::ScratchDir("reader-settings-file");
  // 266 bytes is the full length of a settings file. The first 262 are all 1Eh, a value that
  // neither set of defaults gives the header.
  std::string bytes(266, '\x1E');
  bytes[262] = 1;
  bytes[263] = 7;
  bytes[264] = 1;
  bytes[265] = 1;
  kvtest::WriteFile(dir + "/RADO8.CFG", bytes);
  const ReaderRun run = RunReader("reader/kelvarondis8", dir, "wait:3 dump:" + dir + "/menu.bin Esc" + kTail, {"s"});
  EXPECT_EQ(run.result.exit_code, 0);
  const Screen menu = ReadScreen(dir + "/menu.bin");
  EXPECT_NE(menu.Row(2).substr(0, kQuestion.size()), kQuestion);
  // The argument s would have given 0Bh here; 1Eh can only have come from the file.
  EXPECT_EQ(menu.Attr(1, 40), 0x1E);
}

TEST(ReaderProgram, ShortSettingsFileFallsBackToTheQuestion) {
  const std::string dir = kvtest::ScratchDir("reader-settings-short");
  // Three bytes short of the full 266. All of them are 1Eh, so a file that was partly used would
  // show in the header.
  kvtest::WriteFile(dir + "/RADO8.CFG", std::string(263, '\x1E'));
  const ReaderRun run = RunReader("reader/kelvarondis8", dir,
                            "wait:3 dump:" + dir + "/first.bin s wait:3 dump:" + dir + "/menu.bin Esc" + kTail);
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(ReadScreen(dir + "/first.bin").Row(2).substr(0, kQuestion.size()), kQuestion);
  // The colour default after the answer s, and no trace of the file's 1Eh.
  EXPECT_EQ(ReadScreen(dir + "/menu.bin").Attr(1, 40), 0x0B);
}

TEST(ReaderProgram, LeavingThroughTheMenusLeavesAPlainScreen) {
  // The two ways out of the root menu: Esc, and Enter on its last entry.
  for (const char* keys : {"s Esc", "s End Enter"}) {
    const std::string dir = kvtest::ScratchDir("reader-leave");
    const ReaderRun run = RunReader("reader/kelvarondis8", dir, keys + kTail);
    EXPECT_EQ(run.result.exit_code, 0) << keys;
    const Screen end = ReadScreen(dir + "/end.bin");
    // Checked first, because Char and Attr throw on a short dump.
    ASSERT_EQ(end.bytes.size(), 4000u);
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        // ASSERT stops at the first wrong cell; EXPECT could report up to 2000 of them.
        ASSERT_EQ(end.Char(r, c), ' ') << keys << " " << r << "," << c;
        // 07h is light grey on black, the usual DOS text colour.
        ASSERT_EQ(end.Attr(r, c), 0x07) << keys << " " << r << "," << c;
      }
  }
}

TEST(ReaderProgram, WithoutAMouseDriverTheKeyboardIsEnough) {
  const std::string dir = kvtest::ScratchDir("reader-no-mouse");
  // The right click comes from the script although the driver is absent; it must not disturb the
  // keys that follow.
  const ReaderRun run = RunReader("reader/kelvarondis8", dir, "s click:R@40,12 wait:3 Down Down Enter Esc Esc", {},
                            {"--no-mouse"});
  EXPECT_EQ(run.result.exit_code, 0);
}

TEST(ReaderProgram, IssueIxShowsItsTitlePictureAndMenus) {
  const std::string sample = std::string(KV_BUILD_DIR) + "/issue-ix";
  ASSERT_TRUE(std::filesystem::exists(sample + "/GFX"));
  const std::string dir = kvtest::ScratchDir("reader-ix");
  // Only the pictures are copied, as this test opens no article.
  std::filesystem::copy(sample + "/GFX", dir + "/GFX", std::filesystem::copy_options::recursive);
  const ReaderRun run = RunReader("reader/kelvarondis9", dir,
                            "wait:300 Space wait:300 dump:" + dir + "/menu.bin Down Down Down Enter wait:10 dump:" +
                                dir + "/pictures.bin Esc Esc" + kTail,
                            {"s"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
  const Screen menu = ReadScreen(dir + "/menu.bin");
  // The header is centred: 33 + 15 + 32 = 80 columns.
  EXPECT_EQ(menu.Row(1), std::string(33, ' ') + "Kelvarondis IX." + std::string(32, ' '));
  // The picture menu: "Pacsmag & Grafitkéz : A kristályváros" (37) is its longest title,
  // L = 19, T = 8; its first entry is on row 11.
  const Screen pictures = ReadScreen(dir + "/pictures.bin");
  // 218 is the upper left corner of a single-line box.
  EXPECT_EQ(pictures.Char(9, 19), 218);
  const std::string first = Cwi("Pacsmag : Tűzsárkány");
  // Titles are centred in a field of 37 columns that starts at column 22. This one has 20
  // characters, so it is moved by (37 - 20) / 2 = 8 to column 30, which is index 29 in the row.
  EXPECT_EQ(pictures.Row(11).substr(22 + (37 - first.size()) / 2 - 1, first.size()), first);
}

// A copy of the issue IX sample (articles and pictures) in a scratch directory.
std::string SampleIssueIx(const std::string& name) {
  const std::string sample = std::string(KV_BUILD_DIR) + "/issue-ix";
  const std::string dir = kvtest::ScratchDir(name);
  // Nothing but these two directories is copied, so no settings file comes along and the mode is
  // the one given as argument. The copy also keeps the dumps out of the shared sample.
  for (const char* part : {"GFX", "DAT"})
    std::filesystem::copy(sample + "/" + part, dir + "/" + part, std::filesystem::copy_options::recursive);
  return dir;
}

// The title picture wants a key; its fades take a while.
const std::string kPastTitlePicture = "wait:300 Space wait:300 ";

// A dump in graphics mode: 320 * 200 pixels of one byte, then 256 palette entries of three bytes.
constexpr std::size_t kMode13Dump = 64000 + 768;

TEST(ReaderProgram, AfterAnArticleTheMenuScreenIsRebuilt) {
  const std::string dir = SampleIssueIx("reader-ix-article");
  const ReaderRun run = RunReader("reader/kelvarondis9", dir,
                                  kPastTitlePicture + "Down Enter wait:10 dump:" + dir + "/article.bin Esc wait:10 dump:" +
                                      dir + "/back.bin Esc" + kTail,
                                  {"s"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
  const Screen article = ReadScreen(dir + "/article.bin");
  // The article's screen has the name at the left edge, the menu has it centred, so row 1 tells
  // which of the two is shown.
  EXPECT_EQ(article.Row(1).substr(0, 16), " Kelvarondis IX.");
  const Screen back = ReadScreen(dir + "/back.bin");
  EXPECT_EQ(back.Row(1), std::string(33, ' ') + "Kelvarondis IX." + std::string(32, ' '));
  // The root box again, the bar still on "Wanted" (row 9), and the backdrop around it.
  EXPECT_EQ(back.Char(6, 18), 218);
  // One Down had moved the bar from the first entry, on row 8, to row 9; it must come back there
  // and not at the top.
  EXPECT_EQ(back.Attr(9, 20), 0x50);
  EXPECT_EQ(back.Attr(8, 20), 0x00);
  EXPECT_NE(back.Row(25).find("Kelvarondis"), std::string::npos);
}

TEST(ReaderProgram, PicturesInGreyLevelsInMonochromeMode) {
  for (const char* mode : {"m", "s"}) {
    const std::string dir = SampleIssueIx(std::string("reader-ix-grey-") + mode);
    const ReaderRun run = RunReader("reader/kelvarondis9", dir,
                                    "wait:300 dump:" + dir + "/title.bin Space wait:300 Esc" + kTail, {mode});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
    const std::string title = kvtest::ReadFile(dir + "/title.bin");
    // The size proves that the picture was on screen, and it keeps the steps of three below inside
    // the dump.
    ASSERT_EQ(title.size(), kMode13Dump) << mode;
    bool all_grey = true;
    for (std::size_t i = 64000; i < title.size(); i += 3)
      all_grey = all_grey && title[i] == title[i + 1] && title[i + 1] == title[i + 2];
    // A colour is grey when its three parts are equal. The colour run must have at least one entry
    // that is not, or the test would prove nothing about the mode.
    EXPECT_EQ(all_grey, *mode == 'm') << mode;
  }
}

TEST(ReaderProgram, PictureSeriesShowsThreePicturesEachWaitingForAKey) {
  const std::string dir = SampleIssueIx("reader-ix-series");
  // Up from the first entry wraps round to the bottom, so two of them reach the fourth entry, the
  // series.
  std::string keys = kPastTitlePicture + "Down Down Down Enter wait:10 Up Up Enter";
  for (int i = 1; i <= 3; ++i)
    keys += " wait:300 dump:" + dir + "/shown" + std::to_string(i) + ".bin Space";
  keys += " wait:300 dump:" + dir + "/after.bin Esc Esc" + kTail;
  const ReaderRun run = RunReader("reader/kelvarondis9", dir, keys, {"s"});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.err;
  std::string previous;
  for (int i = 1; i <= 3; ++i) {
    const std::string shown = kvtest::ReadFile(dir + "/shown" + std::to_string(i) + ".bin");
    // If the series ended early, a later dump would be the menu's 4000 bytes and fail here.
    ASSERT_EQ(shown.size(), kMode13Dump) << i;
    // Each picture is compared with the one before it; the first meets an empty string and passes.
    EXPECT_NE(shown, previous) << i;
    previous = shown;
  }
  // Back in the picture menu, with the bar on the series entry (the fourth row).
  const Screen after = ReadScreen(dir + "/after.bin");
  // The size shows that the screen is back in text mode.
  ASSERT_EQ(after.bytes.size(), 4000u);
  EXPECT_EQ(after.Char(9, 19), 218);
  // The menu's first entry is on row 11, so the fourth is on row 14; 50h is the bar's attribute.
  EXPECT_EQ(after.Attr(14, 21), 0x50);
}

TEST(ReaderProgram, IssueIxNeedsItsTitlePicture) {
  const std::string dir = kvtest::ScratchDir("reader-ix-no-pictures");
  const ReaderRun run = RunReader("reader/kelvarondis9", dir, "Space Esc" + kTail, {"s"});
  // Any code but 0 will do here; the message must name the directory of the pictures.
  EXPECT_NE(run.result.exit_code, 0);
  EXPECT_NE(run.result.err.find("GFX"), std::string::npos) << run.result.err;
}

}  // namespace
