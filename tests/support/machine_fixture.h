// Test support: a fresh machine on the headless host's virtual clock, in-process, and a
// runner for the real programs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace kvtest {

// Thrown by the halt hook: the program ended with `code` (0 normal, 124 script used up
// while waiting for input, 255 Ctrl-Break, a run-time error number).
struct Halted {
  int code;
};

// Powers on a fresh machine driven by the headless host with `script` (tokens as for
// --keys). Installs a halt hook that throws Halted, so Halt and RunError come back here.
void StartMachine(const std::string& script = "", pc::MachineConfig config = {});

// Runs `body`; returns the exit code if it halted, or -1 when it returned normally.
int RunUntilHalt(const std::function<void()>& body);

// The displayed text screen as 25 rows of UTF-8 (display glyphs), and one row (1-based).
std::vector<std::string> ScreenRows();
std::string ScreenRow(int row);

// A scratch directory under the build tree, emptied first, of its own for the running test
// (tests run in parallel); returned as an absolute path.
std::string ScratchDir(const std::string& name);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Runs a built program (a path relative to the build directory, e.g. "reader/kelvarondis9")
// with `args` and no standard input; captures standard output and error.
// With `timeout_ms` > 0 a program still running after that long is killed: timed_out
// is set and exit_code is -1, never to be taken for an exit code of the program (such as
// the headless host's 124).
struct ProgramResult {
  int exit_code = -1;
  bool timed_out = false;
  std::string out;
  std::string err;
};
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, int timeout_ms = 0);

// A readable name for a case of a parameterised suite, from its description: letters and
// digits kept, every run of other characters one underscore ("Up CSI" -> "Up_CSI");
// "empty" for a description without either.
std::string CaseName(std::string_view description);

}  // namespace kvtest
