// The tool's one voice and its files.
//
// Messages: `check` and `export` report what they find on standard output, one line each,
// as "PATH: error: reason" or "PATH: warning: reason" (see Report). Every other message goes
// to standard error as "kelvarondis-tool VERB: PATH: reason". Paths are the host paths the
// user gave or the tool found. Exit codes, for every verb: 0 all is well, 1 a problem or a
// failure (a missing input included), 2 wrong usage.
//
// Files: an input is read only when it is a regular file (standard input, "-", may be
// anything), opened without blocking, and read in bounded pieces. An output is written
// safely: a temporary file is created exclusively beside the target, filled, flushed and
// renamed over it, so a failed write leaves the old output whole; a link at the target is
// replaced, never followed; a device or standard output is written in place; a FIFO is
// opened without blocking and is an error when nobody reads it; a directory is an error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// ---- messages ---------------------------------------------------------------------------

// The verb now running ("encode"), named in every message; its usage line ("encode IN.txt
// OUT.DAT") for usage errors.
void SetVerb(std::string_view verb, std::string_view usage);
const std::string& VerbName();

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

// ---- inputs -----------------------------------------------------------------------------

// An input file: a regular file opened read-only without blocking (a FIFO, a device, a
// directory or a socket is refused), or standard input for "-".
class Input {
 public:
  Input() = default;
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // False with `error` set ("not a regular file", "No such file or directory").
  bool Open(const std::string& path, std::string& error);
  // Up to `into.size()` bytes; 0 at the end; -1 on a read error (`error` set).
  long Read(std::span<std::uint8_t> into, std::string& error);
  // Fills `into` unless the input ends first: the number of bytes read, -1 on an error.
  long ReadFull(std::span<std::uint8_t> into, std::string& error);
  // Moves to `offset` (regular files only).
  bool Seek(std::uint64_t offset, std::string& error);
  // The size of a regular file when it was opened (0 for standard input).
  std::uint64_t size() const { return size_; }
  bool is_stdin() const { return fd_ == 0; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// A whole input of at most `limit` bytes (a larger one is an error, found before it is
// read when the input is a file).
bool ReadInput(const std::string& path, std::uint64_t limit, std::string& bytes, std::string& error);

// ---- outputs ----------------------------------------------------------------------------

class Output {
 public:
  Output() = default;
  // An output not finished is discarded: its temporary file removed, the old file whole.
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // "-" is standard output. False with `error` set. Without `sync` the file is not flushed
  // to the disk one by one (for many files at once, followed by SyncFiles).
  bool Open(const std::string& path, std::string& error, bool sync = true);
  bool Write(std::string_view bytes, std::string& error);
  // Flushed to the disk and renamed into place; false with `error` set, the old file whole.
  bool Finish(std::string& error);
  // The output is a terminal (standard output or a terminal device).
  bool IsTerminal() const;

 private:
  void Discard();
  int fd_ = -1;
  bool in_place_ = false;  // a device, a FIFO or standard output: written where it is
  bool owns_fd_ = false;
  bool sync_ = true;
  std::string target_;
  std::string temp_;
};

// The whole output at once.
bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error, bool sync = true);
// Everything written to the file system that holds `dir` flushed to the disk.
bool SyncFiles(const std::string& dir, std::string& error);

}  // namespace tool
