// The reader in a real terminal: run with --host=tty in a detached tmux session larger
// than 80x25, driven by send-keys. After every key the centred 80x25 part of the pane
// must come to show what the headless host's .txt dump shows after the same keys; at
// the end the terminal's modes must be as they were. Skipped when tmux is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPaneCols = 90;
constexpr int kPaneRows = 29;
// Where the centred screen starts in the pane (0-based).
constexpr int kColOffset = (kPaneCols - 80) / 2;
constexpr int kRowOffset = (kPaneRows - 25) / 2;

std::string BuildDir() {
  const char* env = std::getenv("KV_BUILD_DIR");
  return env && *env ? env : KV_BUILD_DIR;
}

// Runs a shell command, returns its standard output; `status` gets the exit status.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool HaveTmux() {
  int status = -1;
  Shell("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Characters `first` to `first + count` of a UTF-8 line.
std::string Columns(const std::string& line, int first, int count) {
  std::string out;
  int col = 0;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t len = 1;
    const auto c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    if (col >= first && col < first + count) out.append(line, i, len);
    ++col;
    i += len;
  }
  return out;
}

class TmuxSession {
 public:
  explicit TmuxSession(const std::string& command)
      : socket_("kvtest-tty-" + std::to_string(::getpid())) {
    Tmux("kill-server");
    int status = -1;
    Shell(Base() + " new-session -d -x " + std::to_string(kPaneCols) + " -y " + std::to_string(kPaneRows) + " " +
              Quote(command) + " 2>&1",
          &status);
    started_ = status == 0;
  }
  ~TmuxSession() { Tmux("kill-server"); }

  bool started() const { return started_; }
  std::string Tmux(const std::string& args) { return Shell(Base() + " " + args + " 2>/dev/null"); }
  void SendKey(const std::string& key) { Tmux("send-keys -t 0 " + key); }
  std::string Format(const std::string& f) { return RightTrimmed(SplitLines(Tmux("display-message -p -t 0 " + Quote(f)) + "\n")[0]); }
  std::vector<std::string> Pane() { return SplitLines(Tmux("capture-pane -p -t 0")); }

  // The centred 80x25 part of the pane, blanks at the line ends dropped.
  std::vector<std::string> Screen() {
    std::vector<std::string> pane = Pane();
    pane.resize(kPaneRows);
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) rows.push_back(RightTrimmed(Columns(pane[static_cast<std::size_t>(kRowOffset + r)], kColOffset, 80)));
    return rows;
  }

 private:
  std::string Base() const { return "tmux -f /dev/null -L " + socket_; }
  std::string socket_;
  bool started_ = false;
};

// Polls until `done` holds or ten seconds have passed.
template <typename F>
bool WaitFor(F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return done();
}

std::string Joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += "|" + r + "\n";
  return s;
}

class TerminalScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string sample = BuildDir() + "/issue-viii";
    ASSERT_TRUE(fs::is_directory(sample)) << sample << " missing: build kv_sample_issues";
    // One directory per test: CTest may run them side by side.
    dir_ = kvtest::ScratchDir(std::string("tty-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    issue_ = dir_ + "/issue";
    fs::copy(sample, issue_, fs::copy_options::recursive);
  }

  // The headless screen after `keys`: the dump's 25 text rows.
  std::vector<std::string> Headless(const std::string& keys) {
    const std::string dump = dir_ + "/dump.txt";
    kvtest::ProgramResult r = kvtest::RunProgram(
        "reader/kelvarondis8", {"--host=headless", "--issue=" + issue_, "--keys=" + keys, "--dump=" + dump, "s"});
    EXPECT_EQ(r.exit_code, 124) << r.err;
    std::vector<std::string> rows = SplitLines(kvtest::ReadFile(dump));
    rows.resize(25);
    for (auto& row : rows) row = RightTrimmed(row);
    return rows;
  }

  std::string ReaderCommand(const std::string& stty_before, const std::string& stty_after, const std::string& rc) {
    return "stty -g > " + Quote(stty_before) + "; " + Quote(BuildDir() + "/reader/kelvarondis8") +
           " --host=tty --issue=" + Quote(issue_) + " s; echo $? > " + Quote(rc) + "; stty -g > " +
           Quote(stty_after) + "; exec sleep 60";
  }

  std::string dir_;
  std::string issue_;
};

TEST_F(TerminalScenario, ScreenFollowsTheHeadlessDumpKeyByKey) {
  // tmux key names, and the headless script tokens of the same keys.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Down", "Down"}, {"Enter", "Enter"}, {"NPage", "PgDn"}, {"Down", "Down"},
      {"Escape", "Esc"}, {"Down", "Down"}, {"Up", "Up"},
  };
  const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
  TmuxSession tmux("sh -c " + Quote(ReaderCommand(before, after, rc)));
  ASSERT_TRUE(tmux.started());

  std::string script;
  std::vector<std::string> expected = Headless(script);
  ASSERT_TRUE(WaitFor([&] { return tmux.Screen() == expected; }))
      << "expected:\n" << Joined(expected) << "pane:\n" << Joined(tmux.Screen());
  // The program runs on the alternate screen with mouse reporting on.
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.Format("#{mouse_button_flag}#{mouse_sgr_flag}"), "11");

  for (const auto& [tmux_key, token] : keys) {
    script += (script.empty() ? "" : " ") + token;
    expected = Headless(script);
    tmux.SendKey(tmux_key);
    ASSERT_TRUE(WaitFor([&] { return tmux.Screen() == expected; }))
        << "after " << script << "\nexpected:\n" << Joined(expected) << "pane:\n" << Joined(tmux.Screen());
  }

  // Esc out of the root menu ends the reader; the terminal is as it was.
  tmux.SendKey("Escape");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(after) && fs::file_size(after) > 0; }));
  EXPECT_EQ(kvtest::ReadFile(rc), "0\n");
  EXPECT_EQ(kvtest::ReadFile(before), kvtest::ReadFile(after));
  EXPECT_EQ(tmux.Format("#{alternate_on}#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}#{cursor_flag}"),
            "00001");
  // The reader leaves a blank screen: nothing is printed on the normal screen.
  for (const std::string& line : tmux.Pane()) EXPECT_EQ(RightTrimmed(line), "");
}

TEST_F(TerminalScenario, TerminationRestoresTheTerminal) {
  const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
  TmuxSession tmux("sh -c " + Quote(ReaderCommand(before, after, rc)));
  ASSERT_TRUE(tmux.started());
  const std::vector<std::string> menu = Headless("");
  ASSERT_TRUE(WaitFor([&] { return tmux.Screen() == menu; })) << Joined(tmux.Screen());
  // The bracket keeps the pattern from matching the shell that runs pgrep.
  const std::string pid = RightTrimmed(Shell("pgrep -f " + Quote("[k]elvarondis8 --host=tty --issue=" + issue_)));
  ASSERT_FALSE(pid.empty());
  Shell("kill -TERM " + pid);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(after) && fs::file_size(after) > 0; }));
  EXPECT_EQ(kvtest::ReadFile(rc), "143\n");
  EXPECT_EQ(kvtest::ReadFile(before), kvtest::ReadFile(after));
  EXPECT_EQ(tmux.Format("#{alternate_on}#{mouse_any_flag}#{cursor_flag}"), "001");
}

}  // namespace
