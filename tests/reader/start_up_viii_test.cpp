// Start-up and shutdown of the issue VIII build, in-process: the display mode from the
// command line or the question, the state start-up leaves, and the screen shutdown leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "issues/issue_table.h"
#include "platform/console.h"
#include "platform/cwi2.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "reader/reader_shell.h"
#include "settings/settings.h"
#include "screen/mouse.h"
#include "screen/text_screen.h"
#include "tests/support/machine_fixture.h"

namespace {

// A scratch directory of this test's own, so that tests may run in parallel.
std::string OwnScratchDir(const std::string& prefix) {
  // current_test_info() is null outside a running test, so this may be called from a test body but
  // not from a static initializer.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "-" + info->test_suite_name() + "-" + info->name();
  // Parameterised tests have slashes in their names, as in "Arguments/DisplayMode"; left in, they
  // would turn one directory name into a nested path.
  for (char& c : name)
    if (c == '/') c = '-';
  return kvtest::ScratchDir(name);
}

const std::string kQuestion = "  Mono vagy Színes mód? ";  // as the screen shows it

std::string issue_dir;

// A test that needs a settings file must write it after this call, which sets issue_dir. The mode
// is made undecided last, so that a mode settled by an earlier test in the same process does not
// count as an answer.
void Start(const std::string& script, std::vector<std::string> args = {}, const std::string& name = "start") {
  issue_dir = OwnScratchDir("start-up-viii-" + name);
  pc::MachineConfig config;
  config.issue_dir = issue_dir;
  config.args = std::move(args);
  kvtest::StartMachine(script, config);
  settings::Settings().screen_mode = settings::kModeUndecided;
}

// Leading blanks stay, because the title checks use them to prove the column the text starts in.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct ModeCase {
  std::vector<std::string> args;
  const char* keys;  // what the user types if asked
  bool asked;
  std::uint8_t mode;
};

class DisplayMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DisplayMode, FromTheArgumentOrTheQuestion) {
  const ModeCase& c = GetParam();
  Start(c.asked ? c.keys : "", c.args);
  // SettleDisplayMode is called here without StartReader around it, so the test sets up the
  // console itself.
  pc::ConsoleInit();
  // Without the question no key is read, so an empty script must not be waited on.
  EXPECT_EQ(kvtest::RunUntilHalt([] { reader::SettleDisplayMode(); }), -1);
  EXPECT_EQ(settings::Settings().screen_mode, c.mode);
  // One comparison covers both directions: the question must be on row 2 when asked and absent
  // otherwise. Row 2, because a line break comes before it and the cursor starts on row 1.
  EXPECT_EQ(kvtest::ScreenRow(2).substr(0, kQuestion.size()) == kQuestion, c.asked);
}

// Mode 0 is colour ("s") and 1 monochrome ("m"), in either case. An argument counts when it is
// exactly one of these letters, so "mono" and "MS" still lead to the question. In "Left Right" the
// Left arrow's scan code 75 is "K" and is passed over.
INSTANTIATE_TEST_SUITE_P(
    Arguments, DisplayMode,
    ::testing::Values(ModeCase{{"m"}, "", false, 1}, ModeCase{{"M"}, "", false, 1},
                      ModeCase{{"s"}, "", false, 0}, ModeCase{{"S"}, "", false, 0},
                      ModeCase{{"m", "s"}, "", false, 1},  // only the first argument counts
                      ModeCase{{}, "s", true, 0}, ModeCase{{}, "M", true, 1},
                      ModeCase{{"mono"}, "m", true, 1}, ModeCase{{"MS"}, "S", true, 0},
                      ModeCase{{"x"}, "s", true, 0}, ModeCase{{""}, "s", true, 0},
                      // other keys are ignored; an extended key's second byte counts when it
                      // is one of the letters (Right arrow: scan code 77, "M")
                      ModeCase{{}, "x Enter Esc 1 Up s", true, 0}, ModeCase{{}, "Left Right", true, 1}),
    [](const auto& info) {
      // Test names must be unique within the suite. An empty argument still adds a blank to args,
      // so {""} is named "argument" and {} "no argument", although both type "s".
      std::string args;
      for (const std::string& a : info.param.args) args += " " + a;
      return kvtest::CaseName((args.empty() ? std::string("no argument") : "argument" + args) + " typed " + info.param.keys);
    });

TEST(Question, WrittenAfterALineBreakBelowTheLastOutputWithoutEcho) {
  Start("x Enter Esc s");
  pc::ConsoleInit();
  pc::GotoXY(1, 4);
  // The cursor is left behind "hello" on row 4, so the line break puts the question on row 5. An
  // echoed "x" would show behind the question there, and an echoed Enter could move later output
  // to row 6.
  const auto hello = "hello"_cwi;
  pc::WriteText({hello.data(), hello.size()});
  ASSERT_EQ(kvtest::RunUntilHalt([] { reader::SettleDisplayMode(); }), -1);
  EXPECT_EQ(Trimmed(kvtest::ScreenRow(4)), "hello");
  EXPECT_EQ(kvtest::ScreenRow(5).substr(0, kQuestion.size()), kQuestion);
  EXPECT_EQ(Trimmed(kvtest::ScreenRow(5)), Trimmed(kQuestion));
  EXPECT_EQ(Trimmed(kvtest::ScreenRow(6)), "");
  EXPECT_EQ(settings::Settings().screen_mode, settings::kModeColour);
}

TEST(Question, CtrlBreakEndsTheProgramWith255) {
  // Break checking is still on at this point; StartReader turns it off. The result 255 instead of
  // -1 shows that the program ended at the break and did not go on to accept the "s".
  Start("x Ctrl-Break s");
  pc::ConsoleInit();
  EXPECT_EQ(kvtest::RunUntilHalt([] { reader::SettleDisplayMode(); }), 255);
}

TEST(StartReader, WithoutSettingsFileAsksAndBuildsTheMenuScreen) {
  Start("s", {}, "full");
  const std::uint64_t draws = pc::RandomDraws();
  ASSERT_EQ(kvtest::RunUntilHalt([] { reader::StartReader(); }), -1);
  const pc::MachineState& m = pc::Machine();
  EXPECT_EQ(settings::Settings().screen_mode, settings::kModeColour);
  EXPECT_EQ(settings::Settings().highlight_mask, 5);
  EXPECT_FALSE(m.console.check_break);
  EXPECT_EQ(m.video.mode, pc::kModeText80);
  EXPECT_NE(m.video.cursor_start & 0x20, 0);     // text cursor hidden,
  EXPECT_EQ(m.video.cursor_start & 0x1F, 0x06);  // its scan lines kept
  EXPECT_EQ(m.video.cursor_end, 0x07);
  EXPECT_EQ(screen::AdapterFlag(), screen::kAdapterColour);
  EXPECT_TRUE(screen::MousePresent());
  // The driver's counter is 0 while the cursor shows and negative while it is hidden.
  EXPECT_EQ(m.mouse.hide_counter, 0);  // mouse cursor shown
  EXPECT_EQ(reader::CurrentMenu(), 1);
  EXPECT_EQ(issues::Entry(1).title.view(), "Start");
  EXPECT_EQ(issues::ParentMenu(17), 9);
  EXPECT_EQ(Trimmed(kvtest::ScreenRow(1)), std::string(32, ' ') + "Kelvarondis VIII.");
  // The default backdrop repeats the issue title with two blanks behind it: 17 + 2 = 19
  // characters.
  EXPECT_EQ(kvtest::ScreenRow(2).substr(0, 19), "Kelvarondis VIII.  ");
  // The issue VIII build draws no random number and needs no picture file.
  EXPECT_EQ(pc::RandomDraws(), draws);
}

// The file says monochrome and the argument colour, so the mode shows which one won. The script is
// empty: had the question been asked, the run would have ended waiting for a key instead of
// returning -1.
TEST(StartReader, ASettingsFileSettlesTheModeWhateverTheArgument) {
  Start("", {"s"}, "with-file");
  // The colour table starts at offset 0, so the fill byte 0x1E is what colours[65] must hold after
  // loading. The bytes from 262 on hold single settings, among them the mode, the highlight mask
  // (263) and the backdrop style (265).
  std::string bytes(266, '\x1E');
  bytes[262] = 1;  // monochrome
  bytes[263] = 2;
  bytes[264] = 1;
  bytes[265] = 2;
  kvtest::WriteFile(issue_dir + "/RADO8.CFG", bytes);
  ASSERT_EQ(kvtest::RunUntilHalt([] { reader::StartReader(); }), -1);
  EXPECT_EQ(settings::Settings().screen_mode, settings::kModeMono);
  EXPECT_EQ(settings::Settings().highlight_mask, 2);
  EXPECT_EQ(settings::Settings().colours[65], 0x1E);
  EXPECT_EQ(screen::CharAt(2, 1), 176);  // the pattern backdrop
}

TEST(StartReader, MonochromeAdapter) {
  issue_dir = kvtest::ScratchDir("start-up-viii-mono");
  pc::MachineConfig config;
  config.issue_dir = issue_dir;
  // Adapter and display mode are set separately: the configuration picks the hardware, the
  // argument "m" the mode.
  config.adapter = pc::Adapter::Mono;
  config.args = {"m"};
  kvtest::StartMachine("", config);
  ASSERT_EQ(kvtest::RunUntilHalt([] { reader::StartReader(); }), -1);
  EXPECT_EQ(screen::AdapterFlag(), screen::kAdapterMono);
  EXPECT_EQ(Trimmed(kvtest::ScreenRow(1)), std::string(32, ' ') + "Kelvarondis VIII.");
}

TEST(ShutDownReader, LeavesAPlainScreenAndTheCursorVisible) {
  for (bool mouse : {true, false}) {
    issue_dir = kvtest::ScratchDir("start-up-viii-shutdown");
    pc::MachineConfig config;
    config.issue_dir = issue_dir;
    config.args = {"s"};
    config.mouse_installed = mouse;
    kvtest::StartMachine("", config);
    ASSERT_EQ(kvtest::RunUntilHalt([] { reader::StartReader(); }), -1);
    // An attribute other than 0x07 is set first, so that the checks below fail if shutdown clears
    // the screen with the current attribute or leaves it in place.
    pc::SetTextAttr(0x1F);
    reader::ShutDownReader();
    const pc::MachineState& m = pc::Machine();
    // Each cell is two bytes, the character at the even offset and its attribute behind it.
    for (int i = 0; i < pc::kTextScreenBytes; i += 2) {
      ASSERT_EQ(m.mem.b800[i], ' ') << i;
      ASSERT_EQ(m.mem.b800[i + 1], 0x07) << i;
    }
    EXPECT_EQ(m.video.cursor_start, 0x06);
    EXPECT_EQ(m.video.cursor_end, 0x07);
    EXPECT_EQ(m.console.text_attr, 0x07);
    EXPECT_EQ(pc::WhereX(), 1);
    EXPECT_EQ(pc::WhereY(), 1);
    if (mouse) {
      EXPECT_EQ(m.mouse.hide_counter, -1);
    }
  }
}

TEST(ReaderMain, EscInTheRootMenuEndsWithZero) {
  // "s" answers the mode question and Esc leaves the root menu. F12 stays unused; it keeps the
  // host from ending the program for lack of input before the Esc is acted on.
  Start("s Esc F12", {}, "main");
  // Starts as a value ReaderMain is not expected to return, so that a halt before the assignment
  // cannot pass for exit code 0.
  int code = -2;
  EXPECT_EQ(kvtest::RunUntilHalt([&] { code = reader::ReaderMain(); }), -1);
  EXPECT_EQ(code, 0);
}

}  // namespace
