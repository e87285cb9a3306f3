// The archive site of one issue: what `kelvarondis-tool export DIR OUT` writes, as a
// function another verb can call for each issue it publishes.
#pragma once

#include <string>

namespace tool {

struct ExportOptions {
  std::string issue;  // "", "ix" or "viii": as --issue
};

// Checks the issue in `dir` as check does, reports what it finds on standard output and
// writes its site into `out` (made when missing): the first line says which issue it took,
// the last what came of it. Returns the verb's exit code: 0, 1 (errors found, or a file
// that could not be written) or 2 (an --issue that is no issue).
int ExportIssue(const std::string& dir, const std::string& out, const ExportOptions& options);

}  // namespace tool
