// The reader in a real terminal: run with --host=tty in a detached tmux session larger
// than 80x25, driven by send-keys. After every key the centred 80x25 part of the pane
// must come to show what the headless host's .txt dump shows after the same keys; at
// the end the terminal's modes must be as they were. Skipped when tmux is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/render/render.h"
#include "hosts/tty/tty_screen.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/shell.h"
#include "tests/support/tmux_server.h"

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

using kvtest::Quote;
using kvtest::Shell;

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
    const auto c = static_cast<unsigned char>(line[i]);
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (col >= first && col < first + count) out.append(line, i, len);
    ++col;
    i += len;
  }
  return out;
}

// The 80x25 screen as the headless .txt dump has it: 25 rows of text (blanks at the ends
// dropped) and 25 rows of attributes in hex, a cell's two digits apart from the next by a
// blank. What a cell shows, that is: a blank (a space) shows only its background, so it
// is "_" and that digit; a blank the pane has not captured (tmux leaves the cells that an
// erase to the end of a row cleared out of its capture) is "__", any blank.
struct Screen {
  std::vector<std::string> text;
  std::vector<std::string> attrs;
};

// The cell's attribute as it shows: `attr` (-1 unknown) for a glyph, `bg` for a blank.
std::string Shown(const std::string& ch, int attr, int bg) {
  char hex[4];
  if (ch == " ") std::snprintf(hex, sizeof hex, bg < 0 ? "_?" : "_%X", bg & 7);
  else std::snprintf(hex, sizeof hex, attr < 0 ? "??" : "%02X", attr);
  return hex;
}

// Whether the pane shows `expected`: the text, and each cell as it shows.
bool Shows(const Screen& pane, const Screen& expected) {
  if (pane.text != expected.text || pane.attrs.size() != expected.attrs.size()) return false;
  for (std::size_t r = 0; r < pane.attrs.size(); ++r) {
    const std::string &a = pane.attrs[r], &b = expected.attrs[r];
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i + 1 < a.size(); i += 3)
      if (!(a.compare(i, 2, b, i, 2) == 0 || (a.compare(i, 2, "__") == 0 && b[i] == '_'))) return false;
  }
  return true;
}

std::string Joined(const Screen& s) {
  std::string out;
  for (const auto& r : s.text) out += "|" + r + "\n";
  for (const auto& r : s.attrs) out += r + "\n";
  return out;
}

// A BIOS colour number from what the terminal was told: an ANSI colour (red and blue
// swapped back), a 256-colour index or 24-bit colour.
int BiosColourOf(const std::vector<int>& sgr, std::size_t& i) {
  const int v = sgr[i];
  if (v == 38 || v == 48) {
    if (i + 2 < sgr.size() && sgr[i + 1] == 5) {
      const int index = sgr[i + 2];
      i += 2;
      for (int b = 0; b < 16; ++b)
        if (ttyhost::NearestXterm256(render::kTextPalette[b]) == index) return b;
      return -1;
    }
    if (i + 4 < sgr.size() && sgr[i + 1] == 2) {
      const auto rgb = static_cast<std::uint32_t>(sgr[i + 2] << 16 | sgr[i + 3] << 8 | sgr[i + 4]);
      i += 4;
      return ttyhost::NearestBiosColour(rgb);
    }
    return -1;
  }
  const int base = v % 10;
  const bool bright = v >= 90;
  return ttyhost::BiosToAnsi(base) + (bright ? 8 : 0);
}

// Replays capture-pane -e output: each cell's character and the attribute its colours
// stand for (-1 where the pane has the terminal's own colours).
struct PaneCell {
  std::string ch = " ";
  int attr = -1;
  int bg = -1;
  bool coloured = false;  // in colours of the program's, not the terminal's own
  bool captured = false;  // in the capture, not past its row's end
};
std::vector<std::vector<PaneCell>> ReplayCapture(const std::string& capture) {
  std::vector<std::vector<PaneCell>> rows;
  int fg = -1, bg = -1;
  bool fg_set = false, bg_set = false;
  bool blink = false;
  for (const std::string& line : SplitLines(capture)) {
    std::vector<PaneCell> row;
    for (std::size_t i = 0; i < line.size();) {
      const auto c = static_cast<unsigned char>(line[i]);
      if (c == 0x1B && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t j = i + 2;
        std::vector<int> sgr{0};
        while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';')) {
          if (line[j] == ';') sgr.push_back(0);
          else sgr.back() = sgr.back() * 10 + (line[j] - '0');
          ++j;
        }
        if (j < line.size() && line[j] == 'm') {
          for (std::size_t k = 0; k < sgr.size(); ++k) {
            const int v = sgr[k];
            if (v == 0) { fg = bg = -1; fg_set = bg_set = blink = false; }
            else if (v == 5) blink = true;
            else if (v == 25) blink = false;
            else if (v == 39) { fg = -1; fg_set = false; }
            else if (v == 49) { bg = -1; bg_set = false; }
            else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97) || v == 38) { fg = BiosColourOf(sgr, k); fg_set = true; }
            else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107) || v == 48) { bg = BiosColourOf(sgr, k); bg_set = true; }
          }
        }
        i = j + 1;
        continue;
      }
      std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      PaneCell cell;
      cell.ch = line.substr(i, len);
      if (fg >= 0 && bg >= 0 && bg < 8) cell.attr = fg | bg << 4 | (blink ? 0x80 : 0);
      if (bg >= 0 && bg < 8) cell.bg = bg;
      cell.coloured = fg_set || bg_set;
      cell.captured = true;
      row.push_back(cell);
      i += len;
    }
    rows.push_back(row);
  }
  return rows;
}

class TmuxSession {
 public:
  explicit TmuxSession(const std::string& command, int cols = kPaneCols, int rows = kPaneRows) {
    int status = -1;
    Shell(Base() + " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
              Quote(command) + " 2>&1",
          &status);
    started_ = status == 0;
  }

  bool started() const { return started_; }
  std::string Tmux(const std::string& args) { return Shell(Base() + " " + args + " 2>/dev/null"); }
  void SendKey(const std::string& key) { Tmux("send-keys -t 0 " + key); }
  // Bytes as the terminal would send them (a mouse report), in one write.
  void SendBytes(const std::string& bytes) {
    std::string hex;
    char buf[4];
    for (unsigned char c : bytes) {
      std::snprintf(buf, sizeof buf, " %02x", c);
      hex += buf;
    }
    Tmux("send-keys -t 0 -H" + hex);
  }
  std::string Format(const std::string& f) { return RightTrimmed(SplitLines(Tmux("display-message -p -t 0 " + Quote(f)) + "\n")[0]); }
  std::vector<std::string> Pane() { return SplitLines(Tmux("capture-pane -p -t 0")); }

  // The centred 80x25 part of the pane; with `row_offset` -1 (an 80x24 pane) the first
  // row is left empty.
  ::Screen Screen(int col_offset = kColOffset, int row_offset = kRowOffset) {
    std::vector<std::vector<PaneCell>> pane = ReplayCapture(Tmux("capture-pane -p -e -N -t 0"));
    pane.resize(static_cast<std::size_t>(25 + row_offset));
    ::Screen screen;
    for (int r = 0; r < 25; ++r) {
      std::vector<PaneCell> none;
      std::vector<PaneCell>& row = row_offset + r < 0 ? none : pane[static_cast<std::size_t>(row_offset + r)];
      row.resize(static_cast<std::size_t>(col_offset + 80));
      std::string text, attrs;
      for (int c = 0; c < 80; ++c) {
        const PaneCell& cell = row[static_cast<std::size_t>(col_offset + c)];
        text += cell.ch;
        if (c) attrs += ' ';
        attrs += cell.captured ? Shown(cell.ch, cell.attr, cell.bg) : "__";
      }
      screen.text.push_back(RightTrimmed(text));
      screen.attrs.push_back(attrs);
    }
    return screen;
  }

 private:
  std::string Base() const { return server_.Command(); }
  kvtest::TmuxServer server_;
  bool started_ = false;
};

// A GNU screen session of a test's own: its sockets in a short directory of its own under
// /tmp (as the tmux server's), the session and the directory gone when the test is done
// (screen keeps a session whose terminal went away).
class ScreenSessions {
 public:
  ScreenSessions() : dir_("/tmp/kv-screen-" + std::to_string(::getpid())) {
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace);
  }
  ~ScreenSessions() {
    Shell(Prefix() + "screen -S kv -X quit >/dev/null 2>&1");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // The command that runs `command` in a new session of screen, with its defaults.
  std::string Run(const std::string& command) const {
    return Prefix() + "screen -S kv -c /dev/null sh -c " + Quote(command);
  }

 private:
  std::string Prefix() const { return "SCREENDIR=" + Quote(dir_) + " "; }
  std::string dir_;
};

bool HaveScreen() {
  int status = -1;
  Shell("command -v screen >/dev/null 2>&1", &status);
  return status == 0;
}

// Polls until `done` holds or half a minute has passed: a loaded machine running the
// suite under the sanitizers may take seconds to start the reader and to redraw.
template <typename F>
bool WaitFor(F done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return done();
}


class TerminalScenario : public ::testing::Test {
 protected:
  void SetUp() override { Prepare("issue-viii"); }

  void Prepare(const std::string& sample_name) {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string sample = BuildDir() + "/" + sample_name;
    ASSERT_TRUE(fs::is_directory(sample)) << sample << " missing: build kv_sample_issues";
    // One directory per test: CTest may run them side by side.
    dir_ = kvtest::ScratchDir(std::string("tty-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    issue_ = dir_ + "/issue";
    fs::copy(sample, issue_, fs::copy_options::recursive);
  }

  // The headless screen after `keys`: the dump's 25 text rows and 25 attribute rows.
  Screen Headless(const std::string& keys, const std::string& program = "reader/kelvarondis8") {
    const std::string dump = dir_ + "/dump.txt";
    kvtest::ProgramResult r = kvtest::RunProgram(
        program, {"--host=headless", "--issue=" + issue_, "--keys=" + keys, "--dump=" + dump, "s"});
    EXPECT_EQ(r.exit_code, 124) << r.err;
    std::vector<std::string> lines = SplitLines(kvtest::ReadFile(dump));
    lines.resize(51);
    Screen screen;
    for (int r = 0; r < 25; ++r) {
      const std::string& text = lines[static_cast<std::size_t>(r)];
      const std::string& hex = lines[static_cast<std::size_t>(r + 26)];
      std::string attrs;
      for (int c = 0; c < 80; ++c) {
        const int attr = static_cast<int>(std::strtol(hex.substr(static_cast<std::size_t>(c) * 3, 2).c_str(), nullptr, 16));
        if (c) attrs += ' ';
        attrs += Shown(Columns(text, c, 1), attr, attr >> 4);
      }
      screen.text.push_back(RightTrimmed(text));
      screen.attrs.push_back(attrs);
    }
    return screen;
  }

  std::string ReaderCommand(const std::string& stty_before, const std::string& stty_after, const std::string& rc,
                            const std::string& program = "reader/kelvarondis8") {
    return "stty -g > " + Quote(stty_before) + "; " + Quote(BuildDir() + "/" + program) +
           " --host=tty --issue=" + Quote(issue_) + " s; echo $? > " + Quote(rc) + "; stty -g > " +
           Quote(stty_after) + "; exec sleep 60";
  }

  // Sends each key (its tmux name and the headless script's token for it) and waits for
  // the pane to show what the dump shows after `script`, which the keys are added to.
  void FollowKeys(TmuxSession& tmux, const std::vector<std::pair<std::string, std::string>>& keys, std::string& script) {
    for (const auto& [tmux_key, token] : keys) {
      script += (script.empty() ? "" : " ") + token;
      const Screen expected = Headless(script);
      tmux.SendKey(tmux_key);
      ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), expected); }))
          << "after " << script << "\nexpected:\n" << Joined(expected) << "pane:\n" << Joined(tmux.Screen());
    }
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
  Screen expected = Headless(script);
  ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), expected); }))
      << "expected:\n" << Joined(expected) << "pane:\n" << Joined(tmux.Screen());
  // The program runs on the alternate screen with mouse reporting on, the pointer's
  // every move reported.
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.Format("#{mouse_all_flag}#{mouse_sgr_flag}"), "11");

  ASSERT_NO_FATAL_FAILURE(FollowKeys(tmux, keys, script));

  // Mouse clicks as SGR reports, press and release in one write: a left click on the
  // entry at column 40, row 12 of the screen opens its menu; a right click goes back.
  // Each click reaches the terminal only once the pane shows what the one before did, so
  // in the headless script too a pause follows it: a right click pressed in the very
  // frame the left one is let go is taken for the same press, and the menu stays open.
  const std::vector<std::pair<std::string, std::string>> clicks = {
      {"\x1b[<0;45;14M\x1b[<0;45;14m", "click:L@40,12 wait:5"},
      {"\x1b[<2;45;14M\x1b[<2;45;14m", "click:R@40,12 wait:5"},
  };
  static_assert(kColOffset == 5 && kRowOffset == 2, "the clicks above are in pane cells");
  for (const auto& [bytes, token] : clicks) {
    script += " " + token;
    expected = Headless(script);
    tmux.SendBytes(bytes);
    ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), expected); }))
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

// The same through an article at 256 and at 24-bit colours, where the writer scrolls,
// erases and repeats (tmux does all three): after every key the pane shows the dump.
TEST_F(TerminalScenario, ArticleStaysExactAtEachColourDepth) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"Down", "Down"}, {"Enter", "Enter"}, {"Down", "Down"}, {"NPage", "PgDn"}, {"Down", "Down"},
      {"PPage", "PgUp"}, {"Up", "Up"},     {"Escape", "Esc"},
  };
  for (const char* colours : {"TERM=tmux-256color COLORTERM=", "TERM=tmux-256color COLORTERM=truecolor"}) {
    SCOPED_TRACE(colours);
    const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
    TmuxSession tmux("sh -c " + Quote(std::string("export ") + colours + "; " + ReaderCommand(before, after, rc)));
    ASSERT_TRUE(tmux.started());
    std::string script;
    Screen expected = Headless(script);
    ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), expected); }))
        << "expected:\n" << Joined(expected) << "pane:\n" << Joined(tmux.Screen());
    ASSERT_NO_FATAL_FAILURE(FollowKeys(tmux, keys, script));
  }
}

// An 80x24 terminal, and an 80x23 one (a tmux pane with its default status line in an
// 80x24 terminal): the screen's rows 2-25, or 2-24, fill it, the title line is the
// terminal's title (the menu's, then the article's), and the old title is back at the
// end; tmux passes the title on only with set-titles, which it is told after the restore.
TEST_F(TerminalScenario, TwentyFourAndTwentyThreeRowsPutTheTitleLineIntoTheTitle) {
  for (const int rows : {24, 23}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
    fs::remove(after);
    TmuxSession tmux("sh -c " + Quote("printf '\\033]2;shell title\\033\\\\'; " + ReaderCommand(before, after, rc)), 80, rows);
    ASSERT_TRUE(tmux.started());
    // The rows the pane shows: the title line and (in 23 rows) the status line are not.
    auto shown_part = [rows](Screen s) {
      for (int r : {0, 24}) {
        if (r == 24 && rows > 23) continue;
        s.text[static_cast<std::size_t>(r)].clear();
        s.attrs[static_cast<std::size_t>(r)] = std::string(80 * 3 - 1, ' ');
        for (int c = 0; c < 80; ++c) s.attrs[static_cast<std::size_t>(r)].replace(static_cast<std::size_t>(c) * 3, 2, "__");
      }
      return s;
    };
    // The title line as the terminal's title: its words without the frame around them.
    auto title_of = [](const Screen& s) {
      std::string words, pending;
      const std::string& line = s.text[0];
      for (int c = 0; c < 80; ++c) {
        const std::string ch = Columns(line, c, 1);
        const bool frame = ch.empty() || ch == " " || (static_cast<unsigned char>(ch[0]) == 0xE2 &&
                                                       (static_cast<unsigned char>(ch[1]) == 0x94 ||
                                                        static_cast<unsigned char>(ch[1]) == 0x95 ||
                                                        static_cast<unsigned char>(ch[1]) == 0x96));
        if (frame) {
          if (!words.empty()) pending = " ";
          continue;
        }
        words += pending + ch;
        pending.clear();
      }
      return words;
    };
    for (const std::string& keys : {std::string(), std::string("Down Enter")}) {
      if (!keys.empty()) {
        tmux.SendKey("Down");
        tmux.SendKey("Enter");
      }
      const Screen expected = Headless(keys);
      ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(0, -1), shown_part(expected)); }))
          << "after '" << keys << "'\nexpected:\n" << Joined(shown_part(expected)) << "pane:\n" << Joined(tmux.Screen(0, -1));
      EXPECT_FALSE(expected.text[24].empty());  // the status line (in the viewer) is there
      const std::string title = title_of(expected);
      EXPECT_FALSE(title.empty());
      EXPECT_TRUE(WaitFor([&] { return tmux.Format("#{pane_title}") == title; }))
          << tmux.Format("#{pane_title}") << " against " << title;
    }
    tmux.SendKey("Escape");
    const Screen menu = shown_part(Headless("Down Enter Esc"));
    ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(0, -1), menu); }));
    tmux.SendKey("Escape");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(after) && fs::file_size(after) > 0; }));
    EXPECT_EQ(kvtest::ReadFile(rc), "0\n");
    EXPECT_EQ(tmux.Format("#{pane_title}"), "shell title");
    std::string pane;
    for (const std::string& line : tmux.Pane()) pane += RightTrimmed(line) + " ";
    EXPECT_NE(pane.find("the title line was the pane's title"), std::string::npos) << pane;
    EXPECT_NE(pane.find("set-titles on"), std::string::npos) << pane;
  }
}

// Smaller than 80x23: the request to enlarge, naming tmux's ways to room, and keys do
// nothing until it fits.
TEST_F(TerminalScenario, TooSmallTerminalTakesNoKeys) {
  const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
  TmuxSession tmux("sh -c " + Quote(ReaderCommand(before, after, rc)), 60, 20);
  ASSERT_TRUE(tmux.started());
  auto pane_has = [&](const std::string& text) {
    for (const std::string& line : tmux.Pane())
      if (line.find(text) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(WaitFor([&] { return pane_has("Please enlarge the terminal to at least 80x23"); }));
  // What tmux takes, and how to get it.
  std::string pane;
  for (const std::string& line : tmux.Pane()) pane += RightTrimmed(line.substr(std::min(line.find_first_not_of(' '), line.size()))) + " ";
  EXPECT_NE(pane.find("Inside tmux: a larger window, this pane zoomed (prefix z), or no status line (tmux set -g status off)."),
            std::string::npos) << pane;
  // Esc would leave the root menu; Down would move its bar.
  tmux.SendKey("Down");
  tmux.SendKey("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(after) && fs::file_size(after) > 0) << "a key acted behind the message";
  tmux.Tmux("resize-window -t 0 -x 90 -y 29");
  const Screen menu = Headless("");
  ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), menu); })) << Joined(tmux.Screen());
  tmux.SendKey("Escape");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(after) && fs::file_size(after) > 0; }));
  EXPECT_EQ(kvtest::ReadFile(rc), "0\n");
}

// The pointer moving with no button held moves the DOS mouse cursor; in the viewer a
// wheel notch down is three Down keys.
TEST_F(TerminalScenario, HoverMovesTheMouseCursorAndTheWheelTypesArrows) {
  const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
  TmuxSession tmux("sh -c " + Quote(ReaderCommand(before, after, rc)));
  ASSERT_TRUE(tmux.started());
  const Screen menu = Headless("");
  ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), menu); }));
  static_assert(kColOffset == 5 && kRowOffset == 2, "the reports below are in pane cells");
  tmux.SendBytes("\x1b[<35;45;14M");  // motion, no button, at screen cell 40,12
  const Screen hovered = Headless("mouse:40,12");
  ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), hovered); }))
      << "expected:\n" << Joined(hovered) << "pane:\n" << Joined(tmux.Screen());
  tmux.SendKey("Down");
  tmux.SendKey("Enter");
  tmux.SendBytes("\x1b[<65;45;14M");  // a notch down
  const Screen scrolled = Headless("mouse:40,12 Down Enter Down Down Down");
  ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), scrolled); }))
      << "expected:\n" << Joined(scrolled) << "pane:\n" << Joined(tmux.Screen());
}

TEST_F(TerminalScenario, TerminationRestoresTheTerminal) {
  const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
  TmuxSession tmux("sh -c " + Quote(ReaderCommand(before, after, rc)));
  ASSERT_TRUE(tmux.started());
  const Screen menu = Headless("");
  ASSERT_TRUE(WaitFor([&] { return Shows(tmux.Screen(), menu); })) << Joined(tmux.Screen());
  // The bracket keeps the pattern from matching the shell that runs pgrep.
  const std::string pid = RightTrimmed(Shell("pgrep -f " + Quote("[k]elvarondis8 --host=tty --issue=" + issue_)));
  ASSERT_FALSE(pid.empty());
  Shell("kill -TERM " + pid);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(after) && fs::file_size(after) > 0; }));
  EXPECT_EQ(kvtest::ReadFile(rc), "143\n");
  EXPECT_EQ(kvtest::ReadFile(before), kvtest::ReadFile(after));
  EXPECT_EQ(tmux.Format("#{alternate_on}#{mouse_any_flag}#{cursor_flag}"), "001");
}

// GNU screen with its defaults (no alternate screen, no title stack): when the reader
// ends, the screen it drew is cleared and its title gone.
TEST_F(TerminalScenario, GnuScreenIsLeftClean) {
  if (!HaveScreen()) GTEST_SKIP() << "screen is not installed";
  const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
  ScreenSessions screen;
  TmuxSession tmux(screen.Run(ReaderCommand(before, after, rc)), 80, 24);
  ASSERT_TRUE(tmux.started());
  auto pane_text = [&] {
    std::string text;
    for (const std::string& line : tmux.Pane()) text += line + "\n";
    return text;
  };
  ASSERT_TRUE(WaitFor([&] { return pane_text().find("Wanted") != std::string::npos; })) << pane_text();
  EXPECT_TRUE(WaitFor([&] { return tmux.Format("#{pane_title}") == "Kelvarondis VIII."; })) << tmux.Format("#{pane_title}");
  // screen holds a lone Esc until the next key comes.
  tmux.SendKey("Escape");
  tmux.SendKey("Down");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(after) && fs::file_size(after) > 0; })) << pane_text();
  EXPECT_EQ(kvtest::ReadFile(rc), "0\n");
  EXPECT_EQ(kvtest::ReadFile(before), kvtest::ReadFile(after));
  EXPECT_TRUE(WaitFor([&] { return pane_text().find("Kelvarondis") == std::string::npos; })) << pane_text();
  EXPECT_EQ(tmux.Format("#{pane_title}").find("Kelvarondis"), std::string::npos) << tmux.Format("#{pane_title}");
}

}  // namespace

namespace {

class IssueIxScenario : public TerminalScenario {
 protected:
  void SetUp() override { Prepare("issue-ix"); }
};

bool IsHalfBlock(const std::string& ch) { return ch == "▀" || ch == "▄" || ch == "▌" || ch == "▐" || ch == "█"; }

// The issue IX reader starts with its title picture: drawn in half blocks inside the
// largest 4:3 area of the pane. After a key the menu comes; its backdrop text is a
// random choice, so the title line and the menu box are compared with the headless dump.
TEST_F(IssueIxScenario, TitlePictureInHalfBlocksThenTheMenu) {
  const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
  TmuxSession tmux("sh -c " + Quote(ReaderCommand(before, after, rc, "reader/kelvarondis9")));
  ASSERT_TRUE(tmux.started());

  // 90x29 cells: the picture is 77x29 cells from column 7 (1-based).
  constexpr int kLeft = 6, kWidth = 77;
  int blocks = 0, coloured = 0, outside = 0;
  ASSERT_TRUE(WaitFor([&] {
    blocks = coloured = outside = 0;
    const auto pane = ReplayCapture(tmux.Tmux("capture-pane -p -e -N -t 0"));
    for (const auto& row : pane)
      for (std::size_t c = 0; c < row.size(); ++c) {
        const bool inside = static_cast<int>(c) >= kLeft && static_cast<int>(c) < kLeft + kWidth;
        if (inside && IsHalfBlock(row[c].ch)) ++blocks;
        if (inside && row[c].coloured) ++coloured;
        if (!inside && (row[c].ch != " " || row[c].coloured)) ++outside;
      }
    // Every cell of the area in the picture's colours, edges in half blocks.
    return coloured == kWidth * kPaneRows && blocks > 50;
  })) << coloured << " cells coloured, " << blocks << " half blocks";
  EXPECT_EQ(outside, 0);

  // The picture show takes its key once the picture is in: Space is pressed when the
  // pane has stopped changing, and again while the picture stays (an early key may be
  // dropped; Space means nothing in the menu).
  std::string last;
  ASSERT_TRUE(WaitFor([&] {
    const std::string now = tmux.Tmux("capture-pane -p -e -N -t 0");
    const bool still = now == last;
    last = now;
    if (!still) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return tmux.Tmux("capture-pane -p -e -N -t 0") == now;
  }));
  const Screen expected = Headless("wait:300 Space", "reader/kelvarondis9");
  // The box: from its top-left corner to its bottom-right one.
  int top = -1, bottom = -1, left = -1, width = 0;
  for (int r = 0; r < 25; ++r) {
    const std::string& row = expected.text[static_cast<std::size_t>(r)];
    for (int c = 0; c < 80; ++c) {
      const std::string ch = Columns(row, c, 1);
      if (ch == "┌" && top < 0) top = r, left = c;
      if (ch == "╖" && top == r) width = c - left + 1;
      if (ch == "╘") bottom = r;
    }
  }
  ASSERT_GE(top, 0);
  ASSERT_GT(bottom, top);
  ASSERT_GT(width, 2);
  auto menu_part = [&](const Screen& s) {
    Screen part{{s.text[0]}, {s.attrs[0]}};
    for (int r = top; r <= bottom; ++r) {
      part.text.push_back(Columns(s.text[static_cast<std::size_t>(r)], left, width));
      part.attrs.push_back(s.attrs[static_cast<std::size_t>(r)].substr(static_cast<std::size_t>(left) * 3,
                                                                       static_cast<std::size_t>(width) * 3 - 1));
    }
    return part;
  };
  auto next_space = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] {
    const Screen now = tmux.Screen();
    if (Shows(menu_part(now), menu_part(expected))) return true;
    int blocks_now = 0;
    for (const std::string& row : now.text)
      for (int c = 0; c < 80; ++c) blocks_now += IsHalfBlock(Columns(row, c, 1)) ? 1 : 0;
    if (blocks_now > 50 && std::chrono::steady_clock::now() >= next_space) {  // still the picture
      tmux.SendKey("Space");
      next_space = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    }
    return false;
  })) << "expected:\n" << Joined(expected) << "pane:\n" << Joined(tmux.Screen());

  tmux.SendKey("Escape");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(after) && fs::file_size(after) > 0; }));
  EXPECT_EQ(kvtest::ReadFile(rc), "0\n");
  EXPECT_EQ(kvtest::ReadFile(before), kvtest::ReadFile(after));
}

// Smaller than 80x23 the pictures too give way to the request to enlarge; they come
// once the terminal fits.
TEST_F(IssueIxScenario, TitlePictureInATooSmallTerminalAsksToEnlarge) {
  const std::string before = dir_ + "/stty-before", after = dir_ + "/stty-after", rc = dir_ + "/reader-rc";
  TmuxSession tmux("sh -c " + Quote(ReaderCommand(before, after, rc, "reader/kelvarondis9")), 60, 20);
  ASSERT_TRUE(tmux.started());
  auto blocks = [&] {
    int n = 0;
    for (const std::string& line : tmux.Pane())
      for (int c = 0; c < 90; ++c) n += IsHalfBlock(Columns(line, c, 1)) ? 1 : 0;
    return n;
  };
  auto asks = [&] {
    for (const std::string& line : tmux.Pane())
      if (line.find("Please enlarge the terminal") != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(WaitFor(asks));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(asks());
  EXPECT_EQ(blocks(), 0);
  tmux.Tmux("resize-window -t 0 -x 90 -y 29");
  EXPECT_TRUE(WaitFor([&] { return blocks() > 50 && !asks(); }));
}

}  // namespace
