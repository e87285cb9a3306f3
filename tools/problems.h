// Problems said as a compiler says them, for the verbs that check a whole source (build):
// "FILE:LINE:COLUMN: error: reason", the first few of each kind in a file in full and then
// one line with how many more, so that a text of a million bad characters gives a screenful.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// How many problems of one kind a file shows in full.
inline constexpr std::size_t kShownProblemsPerKind = 10;

struct FileProblem {
  std::size_t line = 0;    // 0: the file as a whole
  std::size_t column = 0;  // 0: the line as a whole
  std::string reason;
};

// The problems of one file: every one counted, the first kShownProblemsPerKind of each
// kind kept in full, in the order they were found.
class FileProblems {
 public:
  void Add(std::string_view kind, std::size_t line, std::size_t column, std::string reason);
  const std::vector<FileProblem>& shown() const { return shown_; }
  std::size_t count() const { return count_; }
  std::size_t hidden() const { return count_ - shown_.size(); }

 private:
  std::vector<FileProblem> shown_;
  std::map<std::string, std::size_t, std::less<>> per_kind_;
  std::size_t count_ = 0;
};

// "PATH:LINE:COLUMN: error: reason" on standard error for each shown problem (without
// the parts that are 0), then "PATH: note: N more problems ..." when some were not shown.
void SayProblems(std::string_view path, const FileProblems& problems);

}  // namespace tool
