// The ways out of the program: the exit chain, Halt and the run-time error stop.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cwi2.h"
#include "platform/machine_internal.h"
#include "platform/runtime.h"

namespace pc {

namespace {

// The back is the newest handler. Running the chain consumes it, so a second pass finds only what
// was registered in the meantime.
std::vector<std::function<void(int)>> g_exit_chain;
std::function<void(int)> g_halt_hook;

// Most recent first, each handler once: it leaves the chain before it runs, so a handler
// that itself halts does not run again.
void RunExitChain(int code) {
  // Emptiness is tested afresh each round, so a handler registered by a running handler still
  // runs, and runs next. If a handler calls Halt, the nested call runs the rest of the chain and
  // this loop is never resumed.
  while (!g_exit_chain.empty()) {
    // The callable is moved into a local because pop_back destroys the element.
    std::function<void(int)> handler = std::move(g_exit_chain.back());
    g_exit_chain.pop_back();
    if (handler) handler(code);
  }
  detail::DosShutdown();
}

[[noreturn]] void EndProcess(int code) {
  if (g_halt_hook) {
    // Calling a copy keeps the callable alive even if the hook replaces g_halt_hook while it runs.
    std::function<void(int)> hook = g_halt_hook;
    hook(code);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

const char* ProgramName() {
  const char* name = program_invocation_short_name;
  return name != nullptr && *name != '\0' ? name : "kelvarondis";
}

}  // namespace

namespace detail {
// Drops the handlers without calling them; the halt hook stays set.
void ResetRuntime() { g_exit_chain.clear(); }
}  // namespace detail

void AtExit(std::function<void(int exit_code)> handler) { g_exit_chain.push_back(std::move(handler)); }

void Halt(int code) {
  RunExitChain(code);
  EndProcess(code);
}

void RunError(int code, std::string_view what) {
  // The code address is the run-time library's I/O error stop; the system has one.
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %d at 0000:1C4B.\r\n", code);
  detail::ConsoleWriteRaw(line);
  // A handler that halts or throws here ends the stop early, and the line on standard error is not
  // written.
  RunExitChain(code);
  std::string message = ProgramName();
  message += ": ";
  if (!what.empty()) {
    // Conversion comes first because Printable decodes UTF-8. Code 2 with GFX\GFX3.PCX gives
    // "<program>: GFX\GFX3.PCX: file not found (run-time error 2)"; an empty `what` drops its part
    // and the colon.
    message += Printable(cwi2::ToUtf8(what));
    message += ": ";
  }
  message += RunErrorReason(code);
  message += " (run-time error " + std::to_string(code) + ")\n";
  std::fputs(message.c_str(), stderr);
  EndProcess(code);
}

std::string Printable(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> cp = cwi2::DecodeUtf8(utf8, i);
    if (!cp) {
      out += '?';
      // Resuming one byte after the start, wherever the decoder left i, guarantees progress and
      // gives one "?" per bad byte: 41 FF 42 becomes "A?B".
      i = at + 1;
    } else if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F)) {
      out += '?';
    } else {
      // The decoder has moved i past the character, so at..i spans its original bytes, two for
      // "é".
      out.append(utf8.substr(at, i - at));
    }
  }
  return out;
}

std::string RunErrorReason(int code) {
  switch (code) {
    case 1: return "invalid function number";
    case 2: return "file not found";
    case 3: return "path not found";
    case 4: return "too many open files";
    case 5: return "access denied";
    case 6: return "invalid file handle";
    case 12: return "invalid file access code";
    case 15: return "invalid drive number";
    case 29: return "write fault (disk full)";
    case 30: return "read fault";
    case 100: return "disk read error";
    case 101: return "disk write error";
    case 102: return "file not assigned";
    case 103: return "file not open";
    case 104: return "file not open for input";
    case 105: return "file not open for output";
    case 150: return "disk is write-protected";
    case 152: return "drive not ready";
    case 159: return "printer out of paper";
    case 160: return "device write fault (printer not ready)";
    case 161: return "device read fault";
    case 162: return "hardware failure";
    case 200: return "division by zero";
    case 201: return "range check error";
    case 202: return "stack overflow";
    case 203: return "heap overflow (out of memory)";
    case 204: return "invalid pointer operation";
    case 255: return "stopped by Ctrl-Break";
    default: return "error " + std::to_string(code);
  }
}

// An empty function removes the hook, since EndProcess tests it before calling.
void SetHaltHook(std::function<void(int exit_code)> hook) { g_halt_hook = std::move(hook); }

}  // namespace pc
