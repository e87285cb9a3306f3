// A display that is not there: the window host ends at once with exit code 2 and one line
// naming the display and the reason, never waiting on a display that does not answer and
// never falling back to a driver that draws nowhere; in a terminal, without --host, the
// terminal takes over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/machine_fixture.h"
#include "tests/support/tmux_server.h"

namespace {

using testing::HasSubstr;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A TCP port that takes connections and never says a word: an X server "there" that
// does not answer (a remote one behind a dead link, a hung one). The kernel completes
// the connection; nobody reads. Returns the display number, or -1.
int SilentXServer(int& fd) {
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  for (int display = 100 + static_cast<int>(getpid() % 3000); display < 5000 && fd >= 0; display += 37) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(6000 + display));
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd, 8) == 0) return display;
  }
  return -1;
}

TEST(DeadDisplay, EndsWithTwoAndOneLineThatNamesTheDisplay) {
  const std::string dir = kvtest::ScratchDir("dead-display");
  const std::string prog = std::string(KV_BUILD_DIR) + "/reader/kelvarondis9";
  int listener = -1;
  const int silent = SilentXServer(listener);
  ASSERT_GE(silent, 0);
  const std::string silent_display = "127.0.0.1:" + std::to_string(silent);
  const struct {
    std::string env;   // the environment the program starts with (besides no Wayland, no SDL_VIDEODRIVER)
    std::string args;
    std::string line;  // the one line on standard error
  } cases[] = {
      {"DISPLAY=:99", "--host=sdl",
       "kelvarondis9: cannot open a window on DISPLAY=:99: no X server is running there"},
      // Without --host and without a terminal the same.
      {"DISPLAY=:99", "", "kelvarondis9: cannot open a window on DISPLAY=:99: no X server"},
      {"DISPLAY=" + silent_display, "--host=sdl",
       "kelvarondis9: cannot open a window on DISPLAY=" + silent_display + ": no answer within 4.5 s"},
      {"DISPLAY=nosuchhost.invalid:0", "--host=sdl",
       "kelvarondis9: cannot open a window on DISPLAY=nosuchhost.invalid:0: "},
      {"DISPLAY= WAYLAND_DISPLAY=wayland-99 XDG_RUNTIME_DIR=" + dir, "--host=sdl",
       "kelvarondis9: cannot open a window on WAYLAND_DISPLAY=wayland-99: no Wayland compositor there"},
      {"DISPLAY= WAYLAND_DISPLAY=", "--host=sdl",
       "kelvarondis9: cannot open a window: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      // SDL's drivers that draw nowhere are never used.
      {"SDL_VIDEODRIVER=offscreen", "--host=sdl",
       "kelvarondis9: cannot open a window on SDL_VIDEODRIVER=offscreen: that driver shows nothing"},
      {"SDL_VIDEODRIVER=dummy", "--host=sdl", "on SDL_VIDEODRIVER=dummy: that driver shows nothing"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env + " " + c.args);
    const std::string stem = dir + "/run" + std::to_string(++n);
    const std::string cmd = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + c.env + " timeout -k 1 8 '" + prog + "' --issue='" +
                            std::string(KV_BUILD_DIR) + "/issue-ix' " + c.args + " s </dev/null >" + stem +
                            ".out 2>" + stem + ".err; echo $? >" + stem + ".code";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(kvtest::ReadFile(stem + ".code"), "2\n") << "124 is the time limit";
    const std::string err = kvtest::ReadFile(stem + ".err");
    EXPECT_THAT(err, HasSubstr(c.line));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // nothing of SDL's, Xlib's or Wayland's
    EXPECT_EQ(kvtest::ReadFile(stem + ".out"), "");
  }
  close(listener);
}

// In a terminal, with a display that is not there and no --host, the reader reads on in
// the terminal.
TEST(DeadDisplay, InATerminalTheTerminalTakesOver) {
  if (!OnPath("tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string dir = kvtest::ScratchDir("dead-display-tty");
  const kvtest::TmuxServer server;
  const std::string prog = std::string(KV_BUILD_DIR) + "/reader/kelvarondis8";
  const std::string start = server.Command() + " new-session -d -x 80 -y 25 \"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:99 TERM=xterm-256color '" +
                            prog + "' --issue='" + std::string(KV_BUILD_DIR) + "/issue-viii' s 2>" + dir +
                            "/err.txt; sleep 30\"";
  ASSERT_EQ(std::system(start.c_str()), 0);
  std::string screen;
  for (int i = 0; i < 50 && screen.find("Kelvarondis VIII") == std::string::npos; ++i) {
    usleep(100000);
    std::system((server.Command() + " capture-pane -p >'" + dir + "/screen.txt' 2>/dev/null").c_str());
    screen = kvtest::ReadFile(dir + "/screen.txt");
  }
  std::system((server.Command() + " kill-server 2>/dev/null").c_str());
  EXPECT_THAT(screen, HasSubstr("Kelvarondis VIII"));
  EXPECT_EQ(kvtest::ReadFile(dir + "/err.txt"), "");
}

}  // namespace
