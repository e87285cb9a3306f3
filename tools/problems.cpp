// The compiler's form of the tool's problem lines.
#include "tools/problems.h"

#include <cstdio>

#include "tools/tool_io.h"

namespace tool {

void FileProblems::Add(std::string_view kind, std::size_t line, std::size_t column, std::string reason) {
  ++count_;
  // The map's std::less<> finds by string_view, so a string is built only for the first problem of
  // a kind.
  auto it = per_kind_.find(kind);
  if (it == per_kind_.end()) it = per_kind_.emplace(std::string(kind), 0).first;
  // The count rises first, so the tenth of a kind is kept and the eleventh only counted: 12 of one
  // kind and 3 of another leave 2 hidden.
  if (++it->second <= kShownProblemsPerKind) shown_.push_back({line, column, std::move(reason)});
}

void SayProblems(std::string_view path, const FileProblems& problems) {
  const std::string file = Printable(path);
  for (const FileProblem& p : problems.shown()) {
    std::string where = file;
    if (p.line != 0) {
      where += ":" + std::to_string(p.line);
      if (p.column != 0) where += ":" + std::to_string(p.column);
    }
    std::fprintf(stderr, "%s: error: %s\n", where.c_str(), Printable(p.reason).c_str());
  }
  if (problems.hidden() != 0)
    std::fprintf(stderr, "%s: note: %s like those above not shown\n", file.c_str(),
                 CountOf(problems.hidden(), "more problem").c_str());
}

}  // namespace tool
