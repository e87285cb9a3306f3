// Files of the host's file system, read and written safely, for every program and the tool.
//
// An input is read only when it is a regular file (standard input, "-", may be anything),
// opened without blocking, and read in bounded pieces. An output is written safely: a
// temporary file is created exclusively beside the target, filled, flushed and renamed over
// it, so a failed write leaves the old output whole; a link at the target is replaced,
// never followed; a device or standard output is written in place; a FIFO is opened
// without blocking and is an error when nobody reads it; a directory is an error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hostfs {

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
  // Whether bytes already written can be written again (a file written aside, not a
  // device, a FIFO or standard output), and doing so at `offset` (a header whose sizes
  // are known only at the end).
  bool CanRewrite() const { return fd_ >= 0 && !in_place_; }
  bool Rewrite(std::uint64_t offset, std::string_view bytes, std::string& error);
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

}  // namespace hostfs
