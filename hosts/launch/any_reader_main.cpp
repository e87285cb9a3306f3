// The entry of the reader of any issue (kelvarondis): the issue directory's table of
// contents, TARTALOM.TOC, is read before start-up's first step, since start-up already
// needs the settings file's name and the title pictures. A missing or damaged contents file
// is one line and exit code 2.
#include <string>

#include "hosts/launch/launch.h"
#include "issues/any_issue.h"
#include "issues/contents.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "reader/reader_shell.h"

namespace {

constexpr int kNoContents = 2;

int ReadAnyIssue() {
  issues::ContentsResult read = issues::LoadIssueContents(pc::Machine().config.issue_dir);
  if (!read.contents) {
    pc::UserMessage(read.error);
    return kNoContents;
  }
  issues::UseIssueContents(std::move(*read.contents));
  return reader::ReaderMain();
}

}  // namespace

int main(int argc, char** argv) {
  const launch::ProgramInfo info{
      "kelvarondis",
      "Kelvarondis",
      "KELVAR",
      KV_SAMPLE_ISSUE,
      "the reader of any issue of the disk magazine, by the issue's TARTALOM.TOC.",
      reader::kModeLetterHelp,
      true,
  };
  return launch::Run(argc, argv, info, &ReadAnyIssue);
}
