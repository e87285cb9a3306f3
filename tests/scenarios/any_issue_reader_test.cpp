// kelvarondis, the reader of any issue, run headless on the sample issues: with their
// contents files it shows exactly what kelvarondis9 and kelvarondis8 show for the same keys;
// without a usable contents file it says so in one line and ends with exit code 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/tool_tree.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 60000;

struct Script {
  const char* name;
  const char* keys;
};

// What the two builds are driven through; each ends waiting for a key (exit code 124) or
// leaves (0), the screen dumped at the end.
const Script kIxScripts[] = {
    {"root", "wait:30 Space"},
    {"article", "wait:30 Space wait:30 Enter PgDn wait:5"},
    {"series", "wait:30 Space wait:30 Down Down Down Enter Down Down Down Enter wait:80 Space wait:80"},
    {"alignment-esc", "wait:30 Space wait:30 End Up Enter Enter Esc"},
    {"leave", "wait:30 Space wait:30 Esc"},
};
const Script kViiiScripts[] = {
    {"root", ""},
    {"stories", "Down Down Enter Enter PgDn wait:5"},
    {"alignment-esc", "End Up Enter Enter Esc"},
    {"backdrop", "End Up Enter Down Down Enter Down Enter"},
};

kvtest::ProgramResult Run(const std::string& program, const std::string& issue, const std::string& keys,
                          const std::string& dump) {
  return kvtest::RunProgram(program, {"--host=headless", "--issue=" + issue, "s", "--keys=" + keys, "--dump=" + dump},
                            kTimeoutMs);
}

void ExpectSameAsBuild(const std::string& build, const std::string& sample, const Script& s) {
  SCOPED_TRACE(build + " " + s.name);
  const std::string dir = kvtest::ScratchDir("any-issue-" + sample + "-" + s.name);
  const std::string issue = std::string(KV_BUILD_DIR) + "/" + sample;
  const auto historic = Run(build, issue, s.keys, dir + "/historic.bin");
  const auto any = Run("reader/kelvarondis", issue, s.keys, dir + "/any.bin");
  ASSERT_FALSE(historic.timed_out || any.timed_out);
  EXPECT_EQ(any.exit_code, historic.exit_code) << any.err;
  EXPECT_EQ(any.err, historic.err);
  const std::string a = kvtest::ReadFile(dir + "/any.bin"), h = kvtest::ReadFile(dir + "/historic.bin");
  EXPECT_FALSE(h.empty());
  EXPECT_TRUE(a == h) << "the screens differ";
}

TEST(AnyIssueReader, ShowsWhatTheIssueIxBuildShows) {
  for (const Script& s : kIxScripts) ExpectSameAsBuild("reader/kelvarondis9", "issue-ix", s);
}

TEST(AnyIssueReader, ShowsWhatTheIssueViiiBuildShows) {
  for (const Script& s : kViiiScripts) ExpectSameAsBuild("reader/kelvarondis8", "issue-viii", s);
}

TEST(AnyIssueReader, NoUsableContentsFileIsOneLineAndExitCodeTwo) {
  const std::string dir = tooltest::CopySampleIssue("issue-viii", "any-issue-no-contents");
  const fs::path toc = fs::path(dir) / "TARTALOM.TOC";
  const std::string good = kvtest::ReadFile(toc.string());
  struct Case {
    const char* name;
    std::string bytes;  // "" removes the file
    const char* said;
  };
  std::string damaged = good;
  damaged[30] ^= 0x20;
  for (const Case& c : {Case{"missing", "", "no TARTALOM.TOC"}, Case{"damaged", damaged, "damaged"},
                        Case{"cut", good.substr(0, good.size() / 2), "TARTALOM.TOC: "},
                        Case{"text", "[issue]\n", "not a contents file"}}) {
    SCOPED_TRACE(c.name);
    fs::remove(toc);
    if (!c.bytes.empty()) kvtest::WriteFile(toc.string(), c.bytes);
    const auto r = kvtest::RunProgram("reader/kelvarondis", {"--host=headless", "--issue=" + dir, "s"}, kTimeoutMs);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("kelvarondis: "), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// The contents file is looked at before any host opens: the window host and the terminal
// host, which could not open here (no display, standard input no terminal), say nothing
// of their own, so where they could, no window flashes up and no terminal is taken over.
TEST(AnyIssueReader, NoContentsFileOpensNoHost) {
  const std::string dir = tooltest::CopySampleIssue("issue-viii", "any-issue-no-host");
  fs::remove(fs::path(dir) / "TARTALOM.TOC");
  for (const char* host : {"--host=sdl", "--host=tty", ""}) {
    SCOPED_TRACE(host);
    std::vector<std::string> args{"--issue=" + dir, "s"};
    if (*host != '\0') args.insert(args.begin(), host);
    const auto r = kvtest::RunProgram("reader/kelvarondis", args, kTimeoutMs);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("kelvarondis: "), 0u) << r.err;
    EXPECT_NE(r.err.find("no TARTALOM.TOC"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("window"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
