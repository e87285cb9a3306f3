// The programs' command line: what each program is, the options it takes (one table for
// all of them, each row naming the programs that use it), and the options as the hosts
// receive them. Nothing here knows a host; the hosts include this, the launcher includes
// the hosts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hosts/launch/option_table.h"
#include "platform/machine.h"

namespace launch {

// The programs, one bit each, as the option table's rows name them.
enum Program : unsigned {
  kReaderProgram = 1u << 0,  // every reader build
  kIntroProgram = 1u << 1,
};

struct Options;

struct ProgramInfo {
  const char* name;            // "kelvarondis9"
  const char* title;           // "Kelvarondis IX" (window title, --help)
  const char* dos_name;        // "KELVAR9", the DOS program name
  const char* sample_issue;    // the sample issue's directory name ("issue-ix"), see ParseOptions
  const char* summary;         // one line for --help
  const char* extra_usage;     // program-specific lines for --help ("" for none)
  bool takes_dos_args;         // the reader reads a mode letter, the intro nothing
  unsigned program = kReaderProgram;  // which rows of the option table it takes
  // What the program must find before any host opens (the reader of any issue: its
  // contents file), so that a missing file opens no window and takes over no terminal.
  // False: `error` is the one line told, and the program ends with exit code 2.
  bool (*check_before_host)(const Options& options, std::string& error) = nullptr;
};

// How the window scales the PC's picture to its size.
enum class Filter : std::uint8_t {
  Sharp,    // whole multiples of each pixel, then smoothed down to the window: sharp at any size
  Nearest,  // every pixel repeated as often as it fits, unevenly
  Linear,   // smoothed from the PC's own pixels: soft
};

// Every option, as parsed. DOS arguments are whatever is not an option.
struct Options {
  std::string host;            // "sdl", "tty", "headless"; "" until chosen
  pc::MachineConfig machine;
  bool issue_given = false;    // --issue was given
  // headless
  std::string keys;            // --keys="TOKENS"
  std::string script_path;     // --script=FILE
  std::string dump_path;       // --dump=PATH
  std::int64_t max_frames = -1;  // --max-frames=N
  std::string audio_out;       // --audio-out=FILE.wav
  std::int64_t time_of_day_ns = -1;  // --time=HH:MM:SS; -1: 09:00:00
  // window
  int scale = 0;               // --scale=N, 0 = the largest that fits the screen
  bool aspect = true;          // --aspect=off turns the 4:3 correction off
  bool fullscreen = false;
  Filter filter = Filter::Sharp;
  bool shot_raw = false;       // --shot=raw: screenshots at the PC's own size
  // terminal
  std::string graphics = "auto";  // --graphics=auto|sixel|kitty|blocks
  bool help = false;
  bool version = false;
};

using OptionRow = cli::Option<Options>;

// The one table of the programs' options, in the order --help lists them.
std::span<const OptionRow> OptionTable();

// Parses argv into `out` (`args` without the program name). Returns false with a one-line
// message in `error` on a bad option. --issue defaults to the current directory when it
// holds an issue (a DAT directory, any case), else the sample issue: the directory
// info.sample_issue in share/kelvarondis/ beside the executable's bin/ (the build tree has
// the same place, a link to the sample issue it made).
bool ParseOptions(const std::vector<std::string>& args, const ProgramInfo& info, Options& out,
                  std::string& error);
std::string UsageText(const ProgramInfo& info);

// True when `dir` holds an issue: a DAT directory, in any case.
bool HoldsIssue(const std::string& dir);

}  // namespace launch
