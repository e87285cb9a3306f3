// The command line of the real programs, one row per run: both forms of a value, -h,
// --help, --version, unknown options, and the intro's stray arguments.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const char* const kReader = "reader/kelvarondis9";
const char* const kIntro = "intro/kelvarondis-intro";

TEST(CommandLine, EachProgramReadsItsTable) {
  const std::string issue = std::string(KV_BUILD_DIR) + "/issue-ix";
  const struct {
    const char* program;
    std::vector<std::string> args;
    int exit_code;
    const char* out;      // stdout holds this ("" : nothing asked)
    const char* err;      // stderr holds this
    const char* not_out;  // stdout does not hold this
  } cases[] = {
      {kReader, {"--help"}, 0, "Usage: kelvarondis9 [OPTION]... [ARGUMENT]...", "", nullptr},
      {kReader, {"-h"}, 0, "--printer=PATH|lp", "", nullptr},
      {kReader, {"--version"}, 0, "kelvarondis9 ", "", nullptr},
      {kIntro, {"--help"}, 0, "--no-sound", "", "--printer"},
      {kIntro, {"-h"}, 0, "Usage: kelvarondis-intro [OPTION]...\n", "", "--no-mouse"},
      {kIntro, {"--version"}, 0, "kelvarondis-intro ", "", nullptr},
      // The value as the next argument, as GNU tools take it: the menu after the title picture.
      {kReader, {"--host", "headless", "--issue", issue, "--keys", "s wait:30 Space", "--max-frames", "200"}, 124, "", "",
       nullptr},
      {kReader, {"--frobnicate"}, 2, "", "unknown option --frobnicate", nullptr},
      {kReader, {"--frobnicate=3"}, 2, "", "unknown option --frobnicate", nullptr},
      {kReader, {"--host=headless", "--issue"}, 2, "", "--issue needs a value", nullptr},
      {kReader, {"--no-sound=1"}, 2, "", "--no-sound takes no value", nullptr},
      {kIntro, {"--printer=out.prn"}, 2, "", "unknown option --printer", nullptr},
      {kIntro, {"--adapter=mono"}, 2, "", "unknown option --adapter", nullptr},
      // The intro reads no arguments: a stray one changes nothing, the music plays.
      {kIntro, {"foo", "M", "--host=headless", "--issue=" + issue, "--keys=wait:100 hold:Esc:2"}, 0, "", "", "Nincs"},
  };
  for (const auto& c : cases) {
    std::string shown = c.program;
    for (const std::string& a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    const kvtest::ProgramResult r = kvtest::RunProgram(c.program, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.out));
    EXPECT_THAT(r.err, HasSubstr(c.err));
    if (c.not_out != nullptr) {
      EXPECT_THAT(r.out, Not(HasSubstr(c.not_out)));
    }
    if (c.exit_code == 2) {
      EXPECT_THAT(r.err, HasSubstr("--help' for more information"));
    }
  }
}

}  // namespace
