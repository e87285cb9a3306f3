// The tool's one voice and its files.
//
// Messages: `check` and `export` report what they find on standard output, one line each,
// as "PATH: error: reason" or "PATH: warning: reason" (see Report). Every other message goes
// to standard error as "kelvarondis-tool VERB: PATH: reason". Paths are the host paths the
// user gave or the tool found. Exit codes, for every verb: 0 all is well, 1 a problem or a
// failure (a missing input included), 2 wrong usage.
//
// Files: the tool reads and writes them as every program does (platform/host_files.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"
#include "platform/runtime.h"

namespace tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// ---- messages ---------------------------------------------------------------------------

// The verb now running ("encode"), named in every message; its usage line ("encode IN.txt
// OUT.DAT") for usage errors.
void SetVerb(std::string_view verb, std::string_view usage);
const std::string& VerbName();
// How the user ran the tool, for the commands a message suggests: the path given
// ("build/bin/kelvarondis-tool") when it was run by one, else "kelvarondis-tool".
void SetToolCommand(std::string_view argv0);
const std::string& ToolCommand();

// Every message and report line shows control codes as "?", whatever the path or the
// reason holds (the programs' one filter, platform/runtime.h).
using pc::Printable;
// "1 error", "2 errors", "0 warnings": a count and its noun, plural unless the count is 1.
std::string CountOf(std::size_t n, std::string_view noun);
// "kelvarondis-tool VERB: PATH: reason" (without "PATH: " when `path` is empty).
void Say(std::string_view path, std::string_view reason);
// Say, then the exit code of a failure.
int Fail(std::string_view path, std::string_view reason);
// "kelvarondis-tool VERB: reason", the verb's usage, exit code 2.
int UsageError(std::string_view reason);

// The findings of check and export on standard output, counted.
struct Report {
  int errors = 0;
  int warnings = 0;
  void Error(std::string_view path, std::string_view reason);
  void Warning(std::string_view path, std::string_view reason);
};

// ---- arguments --------------------------------------------------------------------------

// The verb's arguments split into options ("--name" or "--name=value") and operands; "--"
// ends the options, and "-" alone is an operand (standard input or output).
struct Arguments {
  std::vector<std::string> operands;
  std::vector<std::string> options;  // in their given form
  // Takes "--name=VALUE" (the last one given wins); false when absent.
  bool TakeValue(std::string_view name, std::string& value);
  // Takes "--name"; false when absent.
  bool TakeFlag(std::string_view name);
  // The first option nobody took, or "".
  std::string Leftover() const;
};
Arguments SplitArguments(const std::vector<std::string>& args);

// ---- files: inputs and outputs, as every program has them ------------------------------

using hostfs::Input;
using hostfs::Output;
using hostfs::ReadInput;
using hostfs::SyncFiles;
using hostfs::WriteOutput;

}  // namespace tool
