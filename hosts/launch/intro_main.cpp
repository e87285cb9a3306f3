// kelvarondis-intro: the program entry, the launch layer around the intro.
#include <array>
#include <optional>
#include <string>

#include "hosts/launch/launch.h"
#include "intro/intro.h"
#include "issues/contents.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

std::optional<std::array<std::string, 4>> g_scroller;

// An issue made with kelvarondis-tool build may give the scroller its own texts in its
// table of contents, or have no intro at all. Its contents file is read before any host
// opens: a damaged one, or one that says the issue has no intro, is one line and exit code
// 2, as in the reader, with no window opened and the terminal left alone.
bool ReadContentsFirst(const launch::Options& options, std::string& error) {
  const std::string& dir = options.machine.issue_dir;
  if (issues::FindContentsFile(dir).empty()) return true;
  issues::ContentsResult read = issues::LoadIssueContents(dir);
  if (!read.contents) {
    error = read.error;
    return false;
  }
  if (!read.contents->has_intro) {
    error = dir + ": the issue has no intro (its " + std::string(issues::kContentsFileName) + " says so)";
    return false;
  }
  g_scroller = read.contents->scroller;
  return true;
}

int RunIntro() {
  if (g_scroller) intro::UseScrollerTexts(*g_scroller);
  return intro::IntroMain();
}

}  // namespace

int main(int argc, char** argv) {
  const launch::ProgramInfo info{
      "kelvarondis-intro",
      "Kelvarondis IX intro",
      "INTRO",
      KV_SAMPLE_ISSUE,
      "music, a picture and a scroller of greetings until Esc",
      "",
      false,
      launch::kIntroProgram,
      &ReadContentsFirst,
  };
  return launch::Run(argc, argv, info, &RunIntro);
}
