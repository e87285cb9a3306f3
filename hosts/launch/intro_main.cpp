// kelvarondis-intro: the program entry, the launch layer around the intro.
#include "hosts/launch/launch.h"
#include "intro/intro.h"
#include "issues/contents.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

// An issue made with kelvarondis-tool build may give the scroller its own texts in its
// table of contents; a damaged contents file is one line and exit code 2, as in the reader.
int RunIntro() {
  const std::string& dir = pc::Machine().config.issue_dir;
  if (!issues::FindContentsFile(dir).empty()) {
    const issues::ContentsResult read = issues::LoadIssueContents(dir);
    if (!read.contents) {
      pc::UserMessage(read.error);
      return 2;
    }
    if (read.contents->scroller) intro::UseScrollerTexts(*read.contents->scroller);
  }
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
  };
  return launch::Run(argc, argv, info, &RunIntro);
}
