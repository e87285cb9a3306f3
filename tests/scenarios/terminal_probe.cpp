// A shell's view of its terminal, for the emulator scenario: run inside a real terminal
// emulator before and after the program, it tells what a program coming after would meet.
//
//   kv_terminal_probe ask FILE        the answers to the keyboard protocol's query and the
//                                     device attributes (which every terminal gives), up to
//                                     the end of the latter, written to FILE
//   kv_terminal_probe listen FILE MS  every byte typed within MS milliseconds, or until an
//                                     "a" has come and 300 ms more have passed, written to
//                                     FILE; FILE.ready exists once the terminal is in raw
//                                     mode, FILE.done once FILE is written
//
// Bytes are written with ESC as \e and other control bytes as \xNN.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string Escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path + ".tmp") << text;
  std::rename((path + ".tmp").c_str(), path.c_str());
}

// Reads from the terminal until `done` says so or `ms` have passed.
template <typename Done>
std::string ReadFor(int ms, Done done) {
  std::string got;
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0 || done(got)) return got;
    struct pollfd p {STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 50))) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kv_terminal_probe ask FILE | listen FILE MS\n");
    return 2;
  }
  const std::string what = argv[1], file = argv[2];
  struct termios saved {};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
    std::perror("kv_terminal_probe: tcgetattr");
    return 1;
  }
  struct termios raw = saved;
  cfmakeraw(&raw);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int status = 0;
  if (what == "ask") {
    static const char kQuestions[] = "\x1b[?u\x1b[c";
    (void)!::write(STDOUT_FILENO, kQuestions, sizeof kQuestions - 1);
    // The device attributes answer is ESC [ ? ... c.
    const std::string got = ReadFor(3000, [](const std::string& s) {
      const std::size_t da = s.find("\x1b[?");
      for (std::size_t at = da; at != std::string::npos; at = s.find("\x1b[?", at + 1)) {
        std::size_t i = at + 3;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
        if (i < s.size() && s[i] == 'c') return true;
      }
      return false;
    });
    WriteFile(file, Escaped(got));
  } else if (what == "listen" && argc >= 4) {
    WriteFile(file + ".ready", "");
    bool typed = false;
    Clock::time_point typed_at;
    const std::string got = ReadFor(std::atoi(argv[3]), [&](const std::string& s) {
      if (!typed && s.find('a') != std::string::npos) {
        typed = true;
        typed_at = Clock::now();
      }
      return typed && Clock::now() > typed_at + std::chrono::milliseconds(300);
    });
    WriteFile(file, Escaped(got));
    WriteFile(file + ".done", "");
  } else {
    std::fprintf(stderr, "kv_terminal_probe: unknown request %s\n", what.c_str());
    status = 2;
  }
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  return status;
}
