// The terminal's modes and the signals. Everything the crash path touches is a plain
// global read by an async-signal-safe handler: the saved termios, flags of what is on,
// constant escape strings and write(2).
#include "hosts/tty/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <deque>
#include <cstdlib>
#include <cstring>

namespace ttyhost::term {
namespace {

// Mouse: any-event tracking (1003: the pointer reported as it moves, so the DOS mouse
// cursor follows it) with SGR reports (1006); button-event tracking (1002) first, which a
// terminal without 1003 keeps.
constexpr char kMouseOn[] = "\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1002l";
// The keyboard protocol: disambiguate (1) and report event types (2).
constexpr char kKeyboardPush[] = "\x1b[>3u";
constexpr char kKeyboardPop[] = "\x1b[<u";
// The same flags set on the entry already pushed (after a stop from outside).
constexpr char kKeyboardSet[] = "\x1b[=3;1u";
// The terminal's title: saved on its stack before the first change, restored from it.
// An empty title first: a terminal without the stack (GNU screen) then shows its own.
constexpr char kTitlePush[] = "\x1b[22;0t";
constexpr char kTitlePop[] = "\x1b]2;\x1b\\\x1b[23;0t";
constexpr char kAltScreenOn[] = "\x1b[?1049h";
constexpr char kAltScreenOff[] = "\x1b[?1049l";
// End of a synchronised update cut short, default colours, the terminal's own cursor
// shape, the cursor visible.
constexpr char kScreenReset[] = "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?25h";

constexpr int kForwardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// A piece of output: text, or one image (which may be replaced until it starts).
struct Output {
  std::string bytes;
  std::size_t written = 0;
  bool image = false;
  bool control = false;  // a mode or the title: never dropped
};

struct Terminal {
  bool open = false;
  // A descriptor of its own for the terminal, non-blocking without changing the shared
  // standard output's flags (-1: writes block on standard output).
  int out_fd = -1;
  std::deque<Output> queue;
  std::size_t queued = 0;
  struct termios saved {};
  struct termios raw {};
  int pipe_read = -1;
  int pipe_write = -1;
  struct sigaction old_forwarded[sizeof kForwardedSignals / sizeof(int)] {};
  struct sigaction old_crash[sizeof kCrashSignals / sizeof(int)] {};
  bool atexit_registered = false;
};
Terminal g_term;

// Read by the signal handlers.
volatile std::sig_atomic_t g_active = 0;      // raw mode and the modes below are applied
volatile std::sig_atomic_t g_mouse = 0;       // mouse reporting wanted
volatile std::sig_atomic_t g_keyboard_wanted = 0;  // the terminal speaks the keyboard protocol
volatile std::sig_atomic_t g_keyboard = 0;    // keyboard flags pushed (on the alternate screen)
volatile std::sig_atomic_t g_alt_screen = 0;  // alternate screen entered
volatile std::sig_atomic_t g_title = 0;       // the terminal's title saved and changed
volatile std::sig_atomic_t g_gone = 0;        // the terminal hung up
volatile std::sig_atomic_t g_ending = 0;      // SIGTERM or SIGHUP forwarded, not yet acted on

void RawWrite(const char* s, std::size_t n) {
  while (n > 0 && !g_gone) {
    const ssize_t w = ::write(STDOUT_FILENO, s, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        struct pollfd p {STDOUT_FILENO, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      g_gone = 1;
      return;
    }
    s += w;
    n -= static_cast<std::size_t>(w);
  }
}
template <std::size_t N>
void RawWrite(const char (&s)[N]) {
  RawWrite(s, N - 1);
}

// Async-signal-safe: the reset sequence for what is on, then the saved modes.
void RestoreModes() {
  if (!g_active) return;
  const int saved_errno = errno;
  if (g_alt_screen) RawWrite("\x1b\\");  // an image cut short ends here
  if (g_keyboard) RawWrite(kKeyboardPop);
  if (g_mouse) RawWrite(kMouseOff);
  if (g_alt_screen) {
    RawWrite(kScreenReset);
    // Cleared before it is left: where there is no alternate screen (GNU screen's
    // default) the program's last frame does not stay behind.
    RawWrite("\x1b[H\x1b[2J");
    RawWrite(kAltScreenOff);
  }
  if (g_title) RawWrite(kTitlePop);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_term.saved);
  g_active = 0;
  errno = saved_errno;
}

void ForwardSignal(int sig) {
  if ((sig == SIGTERM || sig == SIGHUP) && g_ending) {
    // Asked to end twice and the program has not come round to it: end here.
    RestoreModes();
    ::_exit(128 + sig);
  }
  if (sig == SIGTERM || sig == SIGHUP) g_ending = 1;
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  if (g_term.pipe_write >= 0) (void)!::write(g_term.pipe_write, &byte, 1);
  errno = saved_errno;
}

void CrashSignal(int sig) {
  RestoreModes();
  // SA_RESETHAND has put the default action back; raised again it ends the process as
  // the crash would have, once this handler returns.
  ::raise(sig);
}

void RestoreAtExit() { RestoreModes(); }

void InstallHandlers() {
  for (std::size_t i = 0; i < std::size(kForwardedSignals); ++i) {
    struct sigaction sa {};
    sa.sa_handler = ForwardSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(kForwardedSignals[i], &sa, &g_term.old_forwarded[i]);
  }
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) {
    struct sigaction sa {};
    sa.sa_handler = CrashSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(kCrashSignals[i], &sa, &g_term.old_crash[i]);
  }
}

void RemoveHandlers() {
  for (std::size_t i = 0; i < std::size(kForwardedSignals); ++i)
    ::sigaction(kForwardedSignals[i], &g_term.old_forwarded[i], nullptr);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    ::sigaction(kCrashSignals[i], &g_term.old_crash[i], nullptr);
}

int OpenOutput();

void ApplyModes() {
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_term.raw);
  g_active = 1;
  if (g_alt_screen) RawWrite(kAltScreenOn);
  if (g_mouse) RawWrite(kMouseOn);
  if (g_keyboard) RawWrite(kKeyboardPush);  // on the alternate screen, entered just above
  if (g_title) RawWrite(kTitlePush);
}

}  // namespace

bool Open(bool mouse, std::string& error) {
  if (g_term.open) return true;
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "the terminal host needs a terminal on standard input and output";
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0) {
    error = "the terminal host needs an xterm-compatible terminal (TERM is dumb)";
    return false;
  }
  if (::tcgetattr(STDIN_FILENO, &g_term.saved) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make the signal pipe: ") + std::strerror(errno);
    return false;
  }
  g_term.pipe_read = fds[0];
  g_term.pipe_write = fds[1];

  // Raw input: every byte as it comes (Ctrl+C and Ctrl+Z too, no echo, no flow control);
  // output processing stays, so a stray line on standard error is still readable.
  struct termios raw = g_term.saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g_term.raw = raw;

  g_gone = 0;
  g_ending = 0;
  g_alt_screen = 0;
  g_keyboard_wanted = 0;
  g_keyboard = 0;
  g_title = 0;
  g_mouse = mouse ? 1 : 0;
  InstallHandlers();
  if (!g_term.atexit_registered) {
    std::atexit(RestoreAtExit);
    g_term.atexit_registered = true;
  }
  g_term.out_fd = OpenOutput();
  g_term.open = true;
  ApplyModes();
  return true;
}

bool IsOpen() { return g_term.open; }

namespace {

// Opens the terminal on standard output once more, for writes that do not block.
int OpenOutput() {
  char path[256];
  if (::ttyname_r(STDOUT_FILENO, path, sizeof path) != 0) return -1;
  const int fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat a {}, b {};
  if (::fstat(fd, &a) != 0 || ::fstat(STDOUT_FILENO, &b) != 0 || !S_ISCHR(a.st_mode) || a.st_rdev != b.st_rdev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One write from the front of the queue; false when the terminal takes nothing now.
bool WriteSome() {
  Output& front = g_term.queue.front();
  const char* data = front.bytes.data() + front.written;
  const std::size_t left = front.bytes.size() - front.written;
  if (g_term.out_fd < 0) {
    RawWrite(data, left);
    g_term.queued -= left;
    g_term.queue.pop_front();
    return !g_gone;
  }
  const ssize_t w = ::write(g_term.out_fd, data, left);
  if (w < 0) {
    if (errno == EINTR) return true;
    if (errno == EAGAIN) return false;
    g_gone = 1;
    return false;
  }
  front.written += static_cast<std::size_t>(w);
  g_term.queued -= static_cast<std::size_t>(w);
  if (front.written == front.bytes.size()) g_term.queue.pop_front();
  return true;
}

}  // namespace

namespace {
void Queue(std::string_view bytes, bool control) {
  if (bytes.empty() || g_gone) return;
  auto& q = g_term.queue;
  if (!q.empty() && !q.back().image && q.back().control == control) q.back().bytes.append(bytes);
  else q.push_back(Output{std::string(bytes), 0, false, control});
  g_term.queued += bytes.size();
}
// A mode change or the title: in order after the frames queued, never dropped.
void SendControl(std::string_view bytes) {
  Queue(bytes, true);
  Flush(0);
}
}  // namespace

void Send(std::string_view bytes) { Queue(bytes, false); }

void SendImage(std::string bytes) {
  if (bytes.empty() || g_gone) return;
  DropUnstartedImage();
  g_term.queued += bytes.size();
  g_term.queue.push_back(Output{std::move(bytes), 0, true});
}

bool DropUnstartedImage() {
  auto& q = g_term.queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->image && it->written == 0) {
      g_term.queued -= it->bytes.size();
      q.erase(it);
      return true;
    }
  }
  return false;
}

void DropUnstarted() {
  auto& q = g_term.queue;
  for (auto it = q.begin(); it != q.end();) {
    if (it->written == 0 && !it->control) {
      g_term.queued -= it->bytes.size();
      it = q.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t QueuedBytes() { return g_term.queued; }

bool Flush(int timeout_ms) {
  struct timespec start {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (!g_term.queue.empty() && !g_gone) {
    if (WriteSome()) continue;
    if (g_gone) break;
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      struct timespec now {};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1'000'000;
      if (spent >= timeout_ms) break;
      wait_ms = static_cast<int>(timeout_ms - spent);
    }
    struct pollfd p {g_term.out_fd, POLLOUT, 0};
    if (::poll(&p, 1, wait_ms) < 0 && errno != EINTR) break;
  }
  return !g_gone;
}

int OutputFd() { return g_term.out_fd >= 0 ? g_term.out_fd : STDOUT_FILENO; }

int InputFd() { return STDIN_FILENO; }
int SignalFd() { return g_term.pipe_read; }

int TakeSignal() {
  if (g_term.pipe_read < 0) return 0;
  unsigned char byte = 0;
  const ssize_t n = ::read(g_term.pipe_read, &byte, 1);
  if (n != 1) return 0;
  if (byte == SIGTERM || byte == SIGHUP) g_ending = 0;
  return byte;
}

bool WriteAll(std::string_view bytes) {
  Flush(-1);
  RawWrite(bytes.data(), bytes.size());
  return !g_gone;
}

void EnterAlternateScreen() {
  if (g_alt_screen) return;
  g_alt_screen = 1;
  if (!g_active) return;
  std::string modes = kAltScreenOn;
  if (g_keyboard_wanted) modes += kKeyboardPush;
  g_keyboard = g_keyboard_wanted;
  SendControl(modes);
}
bool InAlternateScreen() { return g_alt_screen != 0; }

// kitty keeps a stack of keyboard flags for each screen: the flags are pushed once the
// alternate screen is entered and popped before it is left, so the normal screen's stack,
// which the shell reads keys by, is never touched.
void PushKeyboardFlags() {
  g_keyboard_wanted = 1;
  if (g_keyboard || !g_alt_screen || !g_active) return;
  g_keyboard = 1;
  SendControl(kKeyboardPush);
}
bool KeyboardFlagsPushed() { return g_keyboard != 0; }

void SetTitle(std::string_view utf8) {
  if (!g_active) return;
  std::string out;
  if (!g_title) out += kTitlePush;
  g_title = 1;
  out += "\x1b]2;";
  // Only printable text between the introducer and the terminator.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  out += "\x1b\\";
  SendControl(out);
}

void RestoreTitle() {
  if (!g_title) return;
  g_title = 0;
  if (g_active) SendControl(kTitlePop);
}

void QuerySize(int& cols, int& rows) {
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  } else {
    cols = 80;
    rows = 25;
  }
}

void QueryPixelSize(int& width, int& height) {
  struct winsize ws {};
  width = height = 0;
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
    width = ws.ws_xpixel;
    height = ws.ws_ypixel;
  }
}

void Restore(bool keep_handlers) {
  if (!g_term.open) return;
  Flush(-1);
  RestoreModes();
  if (keep_handlers) return;
  RemoveHandlers();
  ::close(g_term.pipe_read);
  ::close(g_term.pipe_write);
  g_term.pipe_read = g_term.pipe_write = -1;
  if (g_term.out_fd >= 0) ::close(g_term.out_fd);
  g_term.out_fd = -1;
  g_term.queue.clear();
  g_term.queued = 0;
  g_alt_screen = 0;
  g_keyboard_wanted = 0;
  g_keyboard = 0;
  g_title = 0;
  g_mouse = 0;
  g_term.open = false;
}

void Reenter() {
  if (!g_term.open) return;
  if (!g_active) {
    ApplyModes();
    return;
  }
  // Stopped and continued from outside: the modes were never restored, but the shell may
  // have changed them meanwhile. The alternate screen is not entered again, which would
  // overwrite the normal screen's saved cursor.
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_term.raw);
  if (g_mouse) RawWrite(kMouseOn);
  if (g_keyboard) RawWrite(kKeyboardSet);
}

void StopProcess() {
  struct sigaction dfl {}, ours {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, &old);
  ::raise(SIGTSTP);  // stopped here until SIGCONT
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

bool ReadWithin(int timeout_ms, std::string& out) {
  if (g_gone) return false;
  struct pollfd p {STDIN_FILENO, POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, timeout_ms); while (r < 0 && errno == EINTR);
  if (r <= 0 || !(p.revents & POLLIN)) return false;
  char buf[512];
  const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) return false;
  out.append(buf, static_cast<std::size_t>(n));
  return true;
}

}  // namespace ttyhost::term
