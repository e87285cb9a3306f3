// kelvarondis-intro: the program entry, the launch layer around the intro.
#include "hosts/launch/launch.h"
#include "intro/intro.h"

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
  return launch::Run(argc, argv, info, &intro::IntroMain);
}
