// The run-time library's ways out: the exit chain, Halt and the run-time error stop.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pc {

// Register a handler run on every way out, most recent first (the module player's stop,
// the host's restore, the headless dump). Handlers run once. PowerOn empties the chain,
// so handlers are registered after it.
void AtExit(std::function<void(int exit_code)> handler);

// End the program with `code`, after the exit chain. Does not return.
[[noreturn]] void Halt(int code);

// The run-time error stop: "Runtime error N at XXXX:YYYY." through the console, the exit
// chain (the host restores the terminal or closes its window), then one clear line on
// standard error: "<program>: <what>: <reason> (run-time error N)", and exit code N.
// `what` names the file or the operation in CWI-2, e.g. "GFX\GFX3.PCX"; the line shows it
// in UTF-8, through Printable.
[[noreturn]] void RunError(int code, std::string_view what);

// A message's text as it may reach a terminal: every control code (C0, DEL, C1) and every
// byte that is no part of a UTF-8 character shows as "?", so that a name or a title from
// an issue can neither break the one line apart nor send the terminal a command. The
// one such filter of every program's messages.
std::string Printable(std::string_view utf8);

// A plain description of a DOS or run-time error number ("file not found", "heap
// overflow").
std::string RunErrorReason(int code);

inline constexpr int kRunErrorHeapOverflow = 203;
inline constexpr int kExitCtrlBreak = 255;
// The program waited for input that can never come (the headless script is used up, or
// no host is installed).
inline constexpr int kExitNoMoreInput = 124;

}  // namespace pc

namespace pc {
// For tests: called by Halt instead of ending the process (after the exit chain). The
// hook must not return (a test's hook throws); if it does, the process ends as usual.
void SetHaltHook(std::function<void(int exit_code)> hook);
}  // namespace pc
