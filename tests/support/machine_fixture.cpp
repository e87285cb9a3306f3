// Test support: the headless host in-process, screen rows, scratch files, program runs.
#include "tests/support/machine_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "hosts/headless/headless_host.h"
#include "hosts/render/render.h"
#include "platform/cwi2.h"
#include "platform/host.h"
#include "platform/runtime.h"

extern char** environ;

namespace kvtest {

namespace {

namespace fs = std::filesystem;

// The host of the current test machine. The previous one is dropped only after the new
// one is installed, so the machine never points at a dead host.
std::unique_ptr<pc::Host>& TestHost() {
  static std::unique_ptr<pc::Host> host;
  return host;
}

std::string BuildDir() {
  const char* env = std::getenv("KV_BUILD_DIR");
  return env && *env ? env : KV_BUILD_DIR;
}

}  // namespace

void StartMachine(const std::string& script, pc::MachineConfig config) {
  // A fixed time of day, as the headless programs have, unless the test chose one.
  if (config.time_of_day_start_ns < 0) config.time_of_day_start_ns = 9LL * 3600 * 1000000000;
  launch::Options options;
  options.host = "headless";
  options.keys = script;
  options.machine = config;
  std::string error;
  std::unique_ptr<pc::Host> host = headless::CreateHeadlessHost(options, error);
  if (!host) throw std::invalid_argument("StartMachine: " + error);
  pc::SetHost(host.get());
  TestHost() = std::move(host);
  // No --dump and no exit handler of the host: ending a test program writes nothing.
  pc::SetHaltHook([](int code) { throw Halted{code}; });
  pc::PowerOn(config);
}

int RunUntilHalt(const std::function<void()>& body) {
  try {
    body();
  } catch (const Halted& h) {
    return h.code;
  }
  return -1;
}

std::vector<std::string> ScreenRows() {
  const pc::MachineState& m = pc::Machine();
  const std::uint8_t* seg =
      render::DisplayedTextSegment(m) == pc::kSegMonoText ? m.mem.b000.data() : m.mem.b800.data();
  std::vector<std::string> rows;
  for (int row = 0; row < pc::kTextRows; ++row) {
    std::string chars;
    for (int col = 0; col < pc::kTextColumns; ++col)
      chars.push_back(static_cast<char>(seg[(row * pc::kTextColumns + col) * 2]));
    rows.push_back(cwi2::ToUtf8Glyphs(chars));
  }
  return rows;
}

std::string ScreenRow(int row) {
  if (row < 1 || row > pc::kTextRows) throw std::out_of_range("ScreenRow: rows are 1 to 25");
  return ScreenRows()[static_cast<std::size_t>(row - 1)];
}

std::string ScratchDir(const std::string& name) {
  // CTest runs tests in parallel, each in a process of its own: the running test's name
  // keeps two tests that ask for the same folder apart.
  std::string folder = name;
  if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    folder += std::string("-") + test->test_suite_name() + "." + test->name();
    for (char& c : folder)
      if (c == '/') c = '_';
  } else {
    folder += "-" + std::to_string(getpid());
  }
  fs::path dir = fs::path(BuildDir()) / "test-scratch" / folder;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return fs::absolute(dir).lexically_normal().string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("WriteFile: cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("ReadFile: cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, int timeout_ms) {
  static int run_number = 0;
  std::string dir = BuildDir() + "/test-scratch/runs";
  fs::create_directories(dir);
  std::string stem = dir + "/" + std::to_string(getpid()) + "-" + std::to_string(++run_number);
  std::string out_path = stem + ".out", err_path = stem + ".err";
  std::string exe = program.empty() || program[0] == '/' ? program : BuildDir() + "/" + program;

  std::vector<std::string> argv_s{exe};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The environment without a display, so a run that forgets --host=headless fails
  // plainly instead of opening a window.
  std::vector<std::string> env_s;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env_s.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramResult result;
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.err = "cannot start " + exe + ": " + std::strerror(rc);
    return result;
  }
  int status = 0;
  if (timeout_ms > 0) {
    // Waits in short steps, so a program that hangs fails its test at once at the limit.
    int waited_ms = 0;
    while (true) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid || (done < 0 && errno != EINTR)) break;
      if (waited_ms >= timeout_ms) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.timed_out = true;
        break;
      }
      usleep(5000);
      waited_ms += 5;
    }
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (result.timed_out) result.exit_code = -1;
  else if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  std::error_code ec;
  fs::remove(out_path, ec);
  fs::remove(err_path, ec);
  return result;
}

std::string CaseName(std::string_view description) {
  std::string name;
  bool gap = false;
  auto word = [&](const std::string& w) {
    if (gap) name += '_';
    gap = false;
    name += w;
  };
  for (std::size_t i = 0; i < description.size(); ++i) {
    const auto c = static_cast<unsigned char>(description[i]);
    if (std::isalnum(c)) {
      word(std::string(1, static_cast<char>(c)));
    } else if (c >= 0xC0) {  // a character beyond ASCII, by its code point: U00E1
      const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      char32_t cp = c & (0x3F >> extra);
      for (int k = 0; k < extra && i + 1 < description.size(); ++k) cp = cp << 6 | (description[++i] & 0x3F);
      char hex[16];
      std::snprintf(hex, sizeof hex, "U%04X", static_cast<unsigned>(cp));
      gap = !name.empty();
      word(hex);
      gap = true;
    } else {
      gap = !name.empty();
    }
  }
  return name.empty() ? "empty" : name;
}

}  // namespace kvtest
