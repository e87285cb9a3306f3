// Helpers of the tool tests: copies of the sample issues, a record of a tree's files, and
// small picture and article files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"

namespace tooltest {

inline constexpr const char* kTool = "tools/kelvarondis-tool";

// A copy of the build's sample issue ("issue-ix" or "issue-viii") in a scratch directory.
std::string CopySampleIssue(const std::string& issue, const std::string& scratch_name);

// Every file and directory below `dir`: its bytes and modification time.
struct TreeEntry {
  std::string bytes;
  std::filesystem::file_time_type mtime;
  bool operator==(const TreeEntry&) const = default;
};
std::map<std::string, TreeEntry> SnapshotTree(const std::string& dir);

// A 320 x 200 PCX picture: header with `line_length`, `rows` rows of `line_length`
// pixels (pixel x of row y is (x + y) % 192, so no run markers are needed), then
// `tail_bytes` bytes behind the picture data: the marker byte 0Ch and the palette (769 in a
// standard file).
std::string MakePcx(int line_length, int rows, int tail_bytes);

// The stored form of a CWI-2 line, as an article file holds it.
std::string StoredLine(const std::string& cwi);

}  // namespace tooltest

namespace tooltest {

// kelvarondis-tool run as kvtest::RunProgram runs a program, but killed when it runs past
// its time: then the exit code is kTimedOut, told apart from every code a program gives.
inline constexpr int kTimedOut = -2;
struct RunOptions {
  int timeout_seconds = 30;
  std::uint64_t file_size_limit = 0;  // RLIMIT_FSIZE in bytes, 0 for none
  bool stdout_on_pty = false;         // standard output a terminal; `out` is what it showed
};
kvtest::ProgramResult RunTool(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace tooltest
