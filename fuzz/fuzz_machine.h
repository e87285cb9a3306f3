// Fuzzing support: a scratch issue directory for this process and a fresh machine on it,
// with no host (the virtual clock never blocks) and a halt hook that throws, so a
// run-time error stop comes back to the target instead of ending the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kvfuzz {

// Thrown by the halt hook with the program's exit code.
struct Halted {
  int code;
};

// The scratch issue directory (made on first use, under $TMPDIR or /tmp, one per process).
const std::string& IssueDir();
// Writes `size` bytes to `relative` (a host path inside the issue directory, '/' separated).
void WriteIssueFile(const std::string& relative, const std::uint8_t* data, std::size_t size);
// Powers on a fresh machine on the issue directory.
void PowerOnMachine();
// Runs `body`; the exit code if it halted, -1 when it returned.
int RunUntilHalt(const std::function<void()>& body);

}  // namespace kvfuzz
