// The reader on a pseudo-terminal whose other side is this test, playing a terminal at
// the byte level: it answers (or not) the keyboard protocol query and the device
// attributes query, and sends keys in the keyboard protocol's encoding.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/pty_program.h"

namespace {

namespace fs = std::filesystem;

std::string BuildDir() {
  const char* env = std::getenv("KV_BUILD_DIR");
  return env && *env ? env : KV_BUILD_DIR;
}

// The issue VIII reader on an 80x25 pseudo-terminal.
class PtyTerminal : public kvtest::PtyProgram {
 public:
  explicit PtyTerminal(const std::string& issue)
      : PtyProgram(BuildDir() + "/reader/kelvarondis8", {"--host=tty", "--issue=" + issue, "s"},
                   {{"TERM", "xterm-256color"}, {"COLORTERM", ""}}) {}
};

class KeyboardProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sample = BuildDir() + "/issue-viii";
    ASSERT_TRUE(fs::is_directory(sample)) << sample << " missing: build kv_sample_issues";
    issue_ = kvtest::ScratchDir(std::string("tty-pty-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::copy(sample, issue_, fs::copy_options::recursive);
  }
  std::string issue_;
};

constexpr char kQueryFlags[] = "\x1b[?u";
constexpr char kQueryAttributes[] = "\x1b[c";
constexpr char kAnswerAttributes[] = "\x1b[?62;22c";

// kitty keeps one stack of keyboard flags per screen: the flags go onto the alternate
// screen's, after it is entered, and come off before the normal screen is back, on every
// way out.
TEST_F(KeyboardProtocol, UsedWhereTheTerminalAnswersAndPoppedAtTheEnd) {
  struct Way {
    const char* name;
    bool signal;  // SIGTERM, else Esc as the keyboard protocol sends it (press, release)
    int exit_code;
  };
  for (const Way& way : {Way{"Esc", false, 0}, Way{"SIGTERM", true, 128 + SIGTERM}}) {
    SCOPED_TRACE(way.name);
    PtyTerminal t(issue_);
    ASSERT_TRUE(t.started());
    const std::size_t query = t.WaitFor(kQueryFlags);
    ASSERT_NE(query, std::string::npos) << t.output();
    ASSERT_NE(t.WaitFor(kQueryAttributes, query), std::string::npos);
    t.Send("\x1b[?0u");
    t.Send(kAnswerAttributes);
    const std::size_t alternate = t.WaitFor("\x1b[?1049h");
    ASSERT_NE(alternate, std::string::npos);
    const std::size_t push = t.WaitFor("\x1b[>3u", query);
    ASSERT_NE(push, std::string::npos) << "no push of the flags";
    EXPECT_GT(push, alternate) << "the flags were pushed on the normal screen";
    // The menu is up once the alternate screen shows its entries.
    ASSERT_NE(t.WaitFor("olvasnival", alternate), std::string::npos);

    const std::size_t before_exit = t.output().size();
    if (way.signal) ::kill(t.pid(), SIGTERM);
    else t.Send("\x1b[27u");
    // The restore asks for the device attributes once more, to drain late replies.
    const std::size_t drain = t.WaitFor(kQueryAttributes, before_exit);
    ASSERT_NE(drain, std::string::npos);
    t.Send(kAnswerAttributes);
    if (!way.signal) {
      // The release of the Esc that ended the program is waited for (kitty reports it
      // under the flags it was pressed with), so it never reaches the shell.
      t.ReadFor(100);
      EXPECT_EQ(t.output().find("\x1b[?1049l", drain), std::string::npos) << "restored before the key's release";
      t.Send("\x1b[27;1:3u");
    }
    EXPECT_EQ(t.Exit(), way.exit_code);
    const std::string tail = t.output().substr(drain);
    const std::size_t pop = tail.find("\x1b[<u");
    const std::size_t mouse_off = tail.find("\x1b[?1006l\x1b[?1003l\x1b[?1002l");
    const std::size_t normal = tail.find("\x1b[?1049l");
    EXPECT_NE(pop, std::string::npos);
    EXPECT_LT(pop, normal) << "the flags were popped on the normal screen";
    EXPECT_NE(mouse_off, std::string::npos);
    EXPECT_NE(normal, std::string::npos);
    // The screen it drew is cleared before it is left (a terminal without an alternate
    // screen keeps it otherwise).
    EXPECT_LT(tail.find("\x1b[H\x1b[2J"), normal);
    EXPECT_NE(tail.find("\x1b[?25h"), std::string::npos);
    // Only one push and one pop, and nothing drawn after the normal screen is back.
    EXPECT_EQ(t.output().find("\x1b[>3u", push + 1), std::string::npos);
    EXPECT_EQ(tail.find("\x1b[<u", pop + 1), std::string::npos);
    EXPECT_EQ(tail.find("\x1b[?2026h", normal), std::string::npos);
  }
}

TEST_F(KeyboardProtocol, NotUsedWhereTheTerminalDoesNotAnswer) {
  PtyTerminal t(issue_);
  ASSERT_TRUE(t.started());
  ASSERT_NE(t.WaitFor(kQueryAttributes), std::string::npos);
  t.Send(kAnswerAttributes);  // device attributes only: no keyboard protocol
  ASSERT_NE(t.WaitFor("olvasnival", t.WaitFor("\x1b[?1049h")), std::string::npos);
  // A lone ESC is Esc after its 50 ms.
  const std::size_t before_exit = t.output().size();
  t.Send("\x1b");
  const std::size_t drain = t.WaitFor(kQueryAttributes, before_exit);
  ASSERT_NE(drain, std::string::npos);
  t.Send(kAnswerAttributes);
  EXPECT_EQ(t.Exit(), 0);
  EXPECT_EQ(t.output().find("\x1b[>3u"), std::string::npos);
  EXPECT_EQ(t.output().find("\x1b[<u"), std::string::npos);
}

TEST_F(KeyboardProtocol, CtrlCIsCtrlBreakAndLateRepliesStayOutOfTheInput) {
  PtyTerminal t(issue_);
  ASSERT_TRUE(t.started());
  ASSERT_NE(t.WaitFor(kQueryAttributes), std::string::npos);
  t.Send(kAnswerAttributes);
  ASSERT_NE(t.WaitFor("olvasnival", t.WaitFor("\x1b[?1049h")), std::string::npos);
  // A reply the program never asked for arrives in the middle of input: it is no key.
  // Ctrl+C in the menu is ignored (break checking is off there), then Esc leaves.
  t.Send("\x1b[?1;2c");
  t.Send("\x03");
  const std::size_t before_exit = t.output().size();
  t.Send("\x1b[27u");
  // No keyboard protocol was pushed, but a CSI 27 u is still understood as Esc.
  const std::size_t drain = t.WaitFor(kQueryAttributes, before_exit);
  ASSERT_NE(drain, std::string::npos);
  t.Send(kAnswerAttributes);
  EXPECT_EQ(t.Exit(), 0);
}

}  // namespace

namespace {

// mlterm names no colours in COLORTERM: the colour depth comes from what it answers to
// the termcap and SGR state questions (24-bit), else from its TERM (256 colours), never
// the 16 colours of the terminal's own palette.
TEST_F(KeyboardProtocol, ColourDepthFromWhatTheTerminalAnswers) {
  struct Case {
    const char* what;
    std::string answer;
    const char* expected;  // the colour form the menu's cells come in
  };
  const Case cases[] = {
      {"answers as mlterm does", "\x1bP1+r436f=323536\x1b\\\x1bP0+r524742\x1b\\\x1bP1$r0;38;5;16m\x1b\\", ";2;"},
      {"no answers", "", ";5;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::PtyProgram t(BuildDir() + "/reader/kelvarondis8", {"--host=tty", "--issue=" + issue_, "s"},
                         {{"TERM", "mlterm"}, {"COLORTERM", ""}});
    ASSERT_TRUE(t.started());
    const std::size_t query = t.WaitFor(kQueryAttributes);
    ASSERT_NE(query, std::string::npos);
    EXPECT_NE(t.output().rfind("\x1bP+q436f\x1b\\", query), std::string::npos) << "the termcap question";
    EXPECT_NE(t.output().rfind("\x1bP$qm\x1b\\", query), std::string::npos) << "the SGR state question";
    t.Send(c.answer + kAnswerAttributes);
    const std::size_t alternate = t.WaitFor("\x1b[?1049h");
    ASSERT_NE(t.WaitFor("olvasnival", alternate), std::string::npos);
    const std::string frames = t.output().substr(alternate);
    EXPECT_NE(frames.find(std::string("\x1b[38") + c.expected), std::string::npos) << frames.substr(0, 200);
    EXPECT_FALSE(std::regex_search(frames, std::regex("\x1b\\[(0;)?(3|4|9|10)[0-7][;m]"))) << "a colour of the 16";
  }
}

}  // namespace
