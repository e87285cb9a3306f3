// The programs' common entry: options, the host, the machine, then the program itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace launch {

struct ProgramInfo {
  const char* name;            // "kelvarondis9"
  const char* title;           // "Kelvarondis IX" (window title, --help)
  const char* dos_name;        // "KELVAR9", the DOS program name
  const char* sample_issue;    // the build's sample issue directory (absolute)
  const char* summary;         // one line for --help
  const char* extra_usage;     // program-specific lines for --help ("" for none)
  bool takes_dos_args;         // the reader takes a mode letter, the intro nothing
};

// Every option the three programs share. DOS arguments are whatever is not an option.
struct Options {
  std::string host;            // "sdl", "tty", "headless"; "" until chosen
  pc::MachineConfig machine;
  // headless
  std::string keys;            // --keys="TOKENS"
  std::string script_path;     // --script=FILE
  std::string dump_path;       // --dump=PATH
  std::int64_t max_frames = -1;  // --max-frames=N
  std::string audio_out;       // --audio-out=FILE.wav
  // window
  int scale = 0;               // --scale=N, 0 = fit the window
  bool aspect = true;          // --aspect=off turns the 4:3 correction off
  bool fullscreen = false;
  bool help = false;
  bool version = false;
};

// Parses argv into `out` (`args` without the program name). Returns false with a one-line message in `error` on a bad
// option. --issue defaults to the current directory when it holds an issue (a DAT
// directory, any case), else info.sample_issue.
bool ParseOptions(const std::vector<std::string>& args, const ProgramInfo& info, Options& out,
                  std::string& error);
std::string UsageText(const ProgramInfo& info);

// What the host choice looks at when --host is absent.
struct HostEnvironment {
  bool display = false;     // DISPLAY or WAYLAND_DISPLAY is set (and not empty)
  bool stdin_tty = false;
  bool stdout_tty = false;
};
HostEnvironment CurrentHostEnvironment();
// Fills in options.host when it is "": "sdl" with a display, else "tty" when standard
// input and output are terminals. With neither returns false with the advice to run
// headless in `error`.
bool ChooseHost(Options& options, const HostEnvironment& env, const ProgramInfo& info, std::string& error);

// True when `dir` holds an issue: a DAT directory, in any case.
bool HoldsIssue(const std::string& dir);

// The whole program: parse, choose and create the host, power the machine on, run
// `program` (which returns the exit code for Halt), and end with that code. Never returns
// to a caller that expects more.
int Run(int argc, char** argv, const ProgramInfo& info, int (*program)());

}  // namespace launch
