// A tmux server of a test's own. Its socket has a short path of its own under /tmp: a Unix
// socket's path holds at most 107 bytes, and tmux's default place for it (TMUX_TMPDIR, a
// build tree's temporary folder) may be deeper than that. The server is ended and its
// socket, which tmux leaves behind, removed when the test is done with it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace kvtest {

class TmuxServer {
 public:
  TmuxServer() : socket_("/tmp/kv-tmux-" + std::to_string(::getpid()) + "-" + std::to_string(NextNumber())) {
    ::unlink(socket_.c_str());
  }
  ~TmuxServer() {
    [[maybe_unused]] const int status = std::system((Command() + " kill-server >/dev/null 2>&1").c_str());
    ::unlink(socket_.c_str());
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  // "tmux -f /dev/null -S SOCKET", for the server's commands.
  std::string Command() const { return "tmux -f /dev/null -S " + socket_; }
  const std::string& socket() const { return socket_; }

 private:
  static int NextNumber() {
    static std::atomic<int> n{0};
    return ++n;
  }
  std::string socket_;
};

}  // namespace kvtest
