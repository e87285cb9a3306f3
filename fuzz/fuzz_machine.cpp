// Fuzzing support: the scratch issue directory and a fresh machine on it.
#include "fuzz/fuzz_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace kvfuzz {

namespace fs = std::filesystem;

// Made on first use, removed again when the fuzzer exits normally.
struct ScratchIssue {
  std::string path;
  ScratchIssue() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; the process id keeps parallel fuzzers out of each other's
    // files.
    const fs::path p = fs::path(tmp && *tmp ? tmp : "/tmp") / ("kv-fuzz-" + std::to_string(getpid()));
    fs::create_directories(p / "DAT");
    path = p.string();
  }
  ~ScratchIssue() {
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  ScratchIssue(const ScratchIssue&) = delete;
  ScratchIssue& operator=(const ScratchIssue&) = delete;
};

const std::string& IssueDir() {
  static const ScratchIssue dir;
  return dir.path;
}

void WriteIssueFile(const std::string& relative, const std::uint8_t* data, std::size_t size) {
  const fs::path path = fs::path(IssueDir()) / relative;
  fs::create_directories(path.parent_path());
  // Truncation drops the tail of a longer earlier input.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void PowerOnMachine() {
  // Clears the host left by the previous input, so a target that needs one must set it after this
  // call.
  pc::SetHost(nullptr);
  pc::SetHaltHook([](int code) { throw Halted{code}; });
  pc::MachineConfig config;
  config.issue_dir = IssueDir();
  // Nine hours, 32,400,000,000,000 ns; the LL keeps the product out of 32-bit int.
  config.time_of_day_start_ns = 9LL * 3600 * 1000000000;
  pc::PowerOn(config);
}

// A halt unwinds out of the body through Halted, skipping its remaining statements; other
// exceptions pass on to the caller.
int RunUntilHalt(const std::function<void()>& body) {
  try {
    body();
  } catch (const Halted& h) {
    return h.code;
  }
  return -1;
}

}  // namespace kvfuzz
