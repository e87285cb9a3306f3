// The entry of the reader of any issue (kelvarondis): the issue directory's table of
// contents, TARTALOM.TOC, is read before any host opens (start-up already needs the
// settings file's name and the title pictures). A missing or damaged contents file is one
// line and exit code 2, with no window opened and the terminal left alone.
#include <optional>
#include <string>
#include <utility>

#include "hosts/launch/launch.h"
#include "issues/any_issue.h"
#include "issues/contents.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "reader/reader_shell.h"

namespace {

constexpr int kNoContents = 2;

std::optional<issues::IssueContents> g_contents;

bool ReadContentsFirst(const launch::Options& options, std::string& error) {
  issues::ContentsResult read = issues::LoadIssueContents(options.machine.issue_dir);
  if (!read.contents) {
    error = read.error;
    return false;
  }
  g_contents = std::move(read.contents);
  return true;
}

int ReadAnyIssue() {
  if (!g_contents) {
    pc::UserMessage("no contents file was read");
    return kNoContents;
  }
  issues::UseIssueContents(std::move(*g_contents));
  g_contents.reset();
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
      launch::kReaderProgram,
      &ReadContentsFirst,
  };
  return launch::Run(argc, argv, info, &ReadAnyIssue);
}
