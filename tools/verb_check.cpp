// check DIR [--issue=ix|viii]: whether an issue directory holds everything its reader and
// intro read, in the form they read it. Every file is only opened for reading.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cwi2.h"
#include "tools/issue_files.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {

// Uses stat, not lstat, so a link to a directory counts as one; IsRealDirectory in the build turns
// such links away. A path that is missing or cannot be examined gives false just as a plain file
// does, so a caller that must tell these apart needs a check of its own.
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "DIR: issue IX (Kelvarondis IX.), by its settings file RODO9.CFG" on standard output.
void SayIssue(const std::string& dir, const issues::IssueCatalog& catalog, const IssueChoice& choice) {
  std::printf("%s: %s (%s), %s\n", Printable(dir).c_str(), ChosenIssueName(choice).c_str(),
              Printable(cwi2::ToUtf8(catalog.name)).c_str(), Printable(choice.why).c_str());
}

int VerbCheck(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  std::string issue_option;
  args.TakeValue("--issue", issue_option);
  // Looked at only after TakeValue has taken --issue out, so what is left is an option this verb
  // does not know.
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 1) return UsageError("one issue directory is needed");
  const std::string dir = args.operands[0];
  if (!IsDirectory(dir)) return Fail(dir, "not a directory");
  IssueChoice choice;
  std::string error;
  if (!ChooseIssue(dir, issue_option, choice, error)) return UsageError(error);
  const issues::IssueCatalog& catalog = ChosenCatalog(choice);
  SayIssue(dir, catalog, choice);

  Report report;
  // A contents problem is counted but does not stop the run: the files of the chosen catalog are
  // still checked, so one run reports both.
  if (!choice.contents_error.empty()) report.Error(choice.contents_path, choice.contents_error);
  const std::vector<NamedFile> files = IssueFiles(&catalog);
  // The returned names of broken files, which the export uses to leave them out, are not needed
  // here; the verdict comes from the counts in report.
  CheckIssueFiles(report, files, false);
  CheckSettings(report, catalog, false);

  const std::string head = Printable(dir) + ": " + Printable(cwi2::ToUtf8(catalog.name)) + ": ";
  const std::string warnings = CountOf(static_cast<std::size_t>(report.warnings), "warning");
  const std::string checked = CountOf(files.size(), "file");
  // Only errors decide the verdict and the exit code: with 0 errors and 2 warnings the line still
  // says all is well, gives the warning count, and the verb returns kExitOk.
  if (report.errors == 0)
    std::printf("%sall is well (%s checked, %s)\n", head.c_str(), checked.c_str(), warnings.c_str());
  else
    std::printf("%s%s, %s in %s\n", head.c_str(), CountOf(static_cast<std::size_t>(report.errors), "error").c_str(),
                warnings.c_str(), checked.c_str());
  return report.errors == 0 ? kExitOk : kExitFailed;
}

}  // namespace tool
