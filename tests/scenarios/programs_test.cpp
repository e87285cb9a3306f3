// The real programs run headless, end to end through the launcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/machine_fixture.h"

namespace {

using testing::HasSubstr;

const char* const kReader = "reader/kelvarondis9";
// Past the title picture (any key), into the menus, one article opened and left.
const char* const kScript = "s wait:300 Enter wait:300 Down Enter wait:100 dump:%D/viewer.txt dump:%D/viewer.png Esc";

// Replaces every %D by the directory. The search starts again from the beginning after each
// replacement, so a directory whose own name held %D would keep the loop going for ever.
std::string WithDir(std::string s, const std::string& dir) {
  for (std::size_t at; (at = s.find("%D")) != std::string::npos;) s.replace(at, 2, dir);
  return s;
}

TEST(Programs, TheSameScriptGivesTheSameDumps) {
  // Each run dumps into its own directory, so the second cannot overwrite what the first left for
  // the comparison.
  std::string a = kvtest::ScratchDir("programs-run-a"), b = kvtest::ScratchDir("programs-run-b");
  for (const std::string& dir : {a, b}) {
    auto r = kvtest::RunProgram(kReader, {"--host=headless", "--keys=" + WithDir(kScript, dir),
                                          "--dump=" + dir + "/final.bin"});
    // 124 is the exit code when the keys run out while the reader still waits for input, here
    // after Esc has left the article.
    EXPECT_EQ(r.exit_code, 124) << r.err;
  }
  for (const char* name : {"viewer.txt", "viewer.png", "final.bin"})
    EXPECT_EQ(kvtest::ReadFile(a + "/" + name), kvtest::ReadFile(b + "/" + name)) << name;
  // Two empty files would also compare equal; 4000 bytes is a whole text screen, 25 rows of 80
  // cells with two bytes each.
  EXPECT_EQ(kvtest::ReadFile(a + "/final.bin").size(), 4000u);
}

TEST(Programs, LeavingThroughTheMenusEndsWithZeroAndTheDump) {
  std::string dir = kvtest::ScratchDir("programs-leave");
  auto r = kvtest::RunProgram(kReader, {"--host=headless", "--keys=s wait:300 Enter wait:300 Esc",
                                        "--dump=" + dir + "/end.txt"});
  // The last Esc leaves the root menu, so the program ends by itself with 0 and not with the 124
  // of a script that ran out.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string dump = kvtest::ReadFile(dir + "/end.txt");
  // A .txt dump has one line for a row of the screen. Only the first row is checked: 80 spaces, so
  // the menu's header is gone.
  EXPECT_THAT(dump, testing::StartsWith(std::string(80, ' ') + "\n"));
}

TEST(Programs, StartErrorsExitWithTwoBeforeTheProgramRuns) {
  std::string dir = kvtest::ScratchDir("programs-errors");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--host=headless", "--keys=Enter Bogus", "--dump=" + dir + "/never.txt"}, "'Bogus'"},
      {{"--host=headless", "--script=" + dir + "/missing.txt", "--dump=" + dir + "/never.txt"}, "missing.txt"},
      {{"--host=headless", "--dump=" + dir + "/never.gif"}, ".txt, .bin or .png"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--issue=" + dir + "/nowhere"}, "no such directory"},
      {{"--keys=Esc"}, "neither a display nor a terminal"},  // no --host, no terminal
  };
  // The last argument labels a failure, since the cases share one loop.
  for (const auto& c : cases) {
    auto r = kvtest::RunProgram(kReader, c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args.back();
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.args.back();
    // The message belongs on standard error; standard output stays empty.
    EXPECT_EQ(r.out, "") << c.args.back();
  }
  // The first two cases ask for this dump and fail before the program runs, so nothing may have
  // written it.
  EXPECT_FALSE(std::filesystem::exists(dir + "/never.txt"));
}

TEST(Programs, HelpAndVersion) {
  auto help = kvtest::RunProgram(kReader, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, HasSubstr("Usage: kelvarondis9"));
  EXPECT_THAT(help.out, HasSubstr("--host=sdl|tty|headless"));
  auto version = kvtest::RunProgram(kReader, {"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_THAT(version.out, testing::StartsWith("kelvarondis9 "));
}

TEST(Programs, MaxFramesEndsAProgramThatNeverWaitsForInput) {
  std::string dir = kvtest::ScratchDir("programs-frames");
  // The wait is there to outlast the 50 frames. Running out of keys would also give 124, so the
  // exit code alone does not tell the two ends apart.
  auto r = kvtest::RunProgram(kReader, {"--host=headless", "--keys=s wait:100000", "--max-frames=50",
                                        "--dump=" + dir + "/cut.txt"});
  EXPECT_EQ(r.exit_code, 124) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir + "/cut.txt"));
}

}  // namespace

namespace {

// A key typed before the title picture has faded in waits in the buffer and dismisses it;
// the picture's fade-out after the script's end is not cut short, and the script's end is
// met in the menu.
TEST(Programs, AKeyTypedAtOnceDismissesTheTitlePicture) {
  std::string dir = kvtest::ScratchDir("programs-early-key");
  // One key comes straight after the answer to the mode question, the other one wait later;
  // neither may be lost.
  for (const char* keys : {"s Space", "s wait:1 Space"}) {
    auto r = kvtest::RunProgram(kReader, {"--host=headless", std::string("--keys=") + keys,
                                          "--dump=" + dir + "/menu.txt"});
    EXPECT_EQ(r.exit_code, 124) << keys << r.err;
    // The menu's header in the dump shows that the picture was dismissed; a key that was dropped
    // would leave the picture up.
    EXPECT_THAT(kvtest::ReadFile(dir + "/menu.txt"), HasSubstr("Kelvarondis IX.")) << keys;
  }
}

}  // namespace
