// kelvarondis, the reader of any issue, run headless on the sample issues: with their
// contents files it shows exactly what kelvarondis9 and kelvarondis8 show for the same keys;
// without a usable contents file it says so in one line and ends with exit code 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "issues/contents.h"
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

// Contents files whose check sum is right but whose table the menus cannot run (each of
// these made an unchecked reader spin without input, or go where no table leads): refused
// before the machine starts, in one line, exit code 2, however the keys would go on.
TEST(AnyIssueReader, ATableTheMenusCannotRunIsRefused) {
  const std::string dir = tooltest::CopySampleIssue("issue-viii", "any-issue-hostile-table");
  const fs::path toc = fs::path(dir) / "TARTALOM.TOC";
  const std::string good = kvtest::ReadFile(toc.string());
  const issues::ContentsResult read =
      issues::ReadContents({reinterpret_cast<const std::uint8_t*>(good.data()), good.size()});
  ASSERT_TRUE(read.contents) << read.error;
  using Change = std::function<void(issues::IssueContents&)>;
  auto target = [](int index, const char* t) {
    return [index, t](issues::IssueContents& c) {
      for (issues::ContentsEntry& e : c.entries)
        if (e.index == index) e.target = t;
    };
  };
  struct Case {
    const char* name;
    Change change;
    const char* said;
  };
  const Case cases[] = {
      {"root without entries, its own parent",
       [](auto& c) {
         for (issues::ContentsEntry& e : c.entries)
           if (e.menu == 1) e.menu = 50;
         c.parents[0] = 1;
       },
       "menu 1, the root menu, has no entries"},
      {"empty menus 2 and 3 each other's parents",
       [](auto& c) {
         std::erase_if(c.entries, [](const issues::ContentsEntry& e) { return e.menu == 2; });
         c.parents[1] = 3;
         c.parents[2] = 2;
       },
       "entry 3: the submenu entry leads to menu 2, which has no entries"},
      {"Esc into an empty menu", [](auto& c) { c.parents[1] = 50; }, "Esc in menu 2 leads to menu 50, which has no entries"},
      {"submenu target no number", target(3, "x"), "entry 3: the target of a submenu entry must be a menu number"},
      {"submenu target no menu", target(3, "101"), "entry 3: the target of a submenu entry must be a menu number"},
      {"alignment target 7", target(88, "7"), "entry 88: the target of an alignment entry must be 1 or 2"},
      {"exit with a target", target(100, "DAT\\X.DAT"), "entry 100: an entry of kind 2 has no target"},
      {"article without a target", target(1, ""), "entry 1: the target must be a DOS file name"},
      {"article out of the issue", target(1, "..\\..\\ETC\\PASSWD"), "entry 1: the target must be a DOS file name"},
      {"picture without the picture show",
       [](auto& c) { c.entries.front().kind = 6; },
       "entry 1: a picture entry in an issue without pictures"},
      {"21 entries in a menu",
       [](auto& c) {
         for (int index = 21; index <= 35; ++index) c.entries.push_back({index, 1, 8, "x", "DAT\\X.DAT"});
         for (int index = 92; index <= 97; ++index) c.entries.push_back({index, 1, 8, "x", "DAT\\X.DAT"});
         std::sort(c.entries.begin(), c.entries.end(), [](auto& a, auto& b) { return a.index < b.index; });
       },
       "menu 8 has more than 20 entries"},
      {"the settings file is the contents file", [](auto& c) { c.settings_file = "tartalom.toc"; },
       "the settings file is the contents file TARTALOM.TOC"},
      {"no way out",
       [](auto& c) {
         std::erase_if(c.entries, [](const issues::ContentsEntry& e) { return e.kind == 2; });
         c.parents[0] = 1;
       },
       "the reader cannot be left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    issues::IssueContents hostile = *read.contents;
    c.change(hostile);
    const std::vector<std::uint8_t> bytes = issues::WriteContents(hostile);
    kvtest::WriteFile(toc.string(), std::string(bytes.begin(), bytes.end()));
    const auto r = kvtest::RunProgram(
        "reader/kelvarondis", {"--host=headless", "--issue=" + dir, "s", "--keys=Down Down Enter wait:30 Esc Esc"},
        10000);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("kelvarondis: " + toc.string() + ": the reader cannot run this table: "), 0u) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Text from the issue in the reader's messages (the directory's name, a target quoted in
// a refusal, a picture's name in the run-time error line): control codes show as "?".
TEST(AnyIssueReader, ControlCodesInMessagesShowAsQuestionMarks) {
  const std::string base = tooltest::CopySampleIssue("issue-ix", "any-issue-messages");
  const std::string dir = base + "-\x1B[2J\x07";
  fs::rename(base, dir);
  const std::string shown_dir = base + "-?[2J?";
  const fs::path toc = fs::path(dir) / "TARTALOM.TOC";
  const std::string good = kvtest::ReadFile(toc.string());
  const issues::IssueContents sample =
      *issues::ReadContents({reinterpret_cast<const std::uint8_t*>(good.data()), good.size()}).contents;
  auto with_target = [&](int index, const std::string& target) {
    issues::IssueContents c = sample;
    for (issues::ContentsEntry& e : c.entries)
      if (e.index == index) e.target = target;
    const std::vector<std::uint8_t> bytes = issues::WriteContents(c);
    return std::string(bytes.begin(), bytes.end());
  };
  struct Case {
    const char* name;
    std::string toc;  // "" removes it
    int exit_code;
    std::string said;
  };
  const Case cases[] = {
      {"the directory", "", 2, "kelvarondis: " + shown_dir + ": no TARTALOM.TOC"},
      {"a refused target", with_target(3, "\x1B]0;X\x07"), 2, "entry 3: the target of a submenu entry must be a menu number from 1 to 100, not '?]0;X?'"},
      // Picture 21 in menu 3 (the fourth root entry); DEL is a DOS name's character.
      {"a picture's name", with_target(21, "GFX\\\x7F" "X.PCX"), 2,
       "kelvarondis: GFX\\?X.PCX: file not found (run-time error 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(toc);
    if (!c.toc.empty()) kvtest::WriteFile(toc.string(), c.toc);
    const auto r = kvtest::RunProgram(
        "reader/kelvarondis",
        {"--host=headless", "--issue=" + dir, "s", "--keys=wait:30 Space wait:30 Down Down Down Enter Enter wait:30"},
        kTimeoutMs);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    for (char ch : r.err) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << static_cast<int>(ch);
  }
}

// An issue made without an intro is a complete issue: build says nothing of the intro and
// records that there is none, check and export find nothing missing (the site has no intro
// section), the reader reads it, and the intro says in one line that there is none.
TEST(AnyIssueReader, AnIssueWithoutAnIntroIsComplete) {
  const std::string dir = kvtest::ScratchDir("any-issue-no-intro");
  const std::string src = dir + "/src", out = dir + "/out", site = dir + "/site";
  const std::string tool = "tools/kelvarondis-tool";
  ASSERT_EQ(kvtest::RunProgram(tool, {"new", src}, kTimeoutMs).exit_code, 0);
  std::string toml = kvtest::ReadFile(src + "/issue.toml");
  const std::size_t files = toml.find("\n[[file]]");
  ASSERT_NE(files, std::string::npos);
  kvtest::WriteFile(src + "/issue.toml", toml.substr(0, files + 1));

  const auto built = kvtest::RunProgram(tool, {"build", src, out}, kTimeoutMs);
  EXPECT_EQ(built.exit_code, 0) << built.err;
  EXPECT_EQ((built.out + built.err).find("ZELMORI"), std::string::npos) << built.err;
  EXPECT_EQ((built.out + built.err).find("warning"), std::string::npos) << built.err;
  const std::string toc = kvtest::ReadFile(out + "/TARTALOM.TOC");
  const issues::ContentsResult read = issues::ReadContents({reinterpret_cast<const std::uint8_t*>(toc.data()), toc.size()});
  ASSERT_TRUE(read.contents) << read.error;
  EXPECT_FALSE(read.contents->has_intro);

  const auto checked = kvtest::RunProgram(tool, {"check", out}, kTimeoutMs);
  EXPECT_EQ(checked.exit_code, 0) << checked.out;
  EXPECT_NE(checked.out.find(": all is well ("), std::string::npos) << checked.out;
  EXPECT_EQ(checked.out.find("ZELMORI"), std::string::npos) << checked.out;

  const auto exported = kvtest::RunProgram(tool, {"export", out, site}, kTimeoutMs);
  EXPECT_EQ(exported.exit_code, 0) << exported.out << exported.err;
  const std::string index = kvtest::ReadFile(site + "/index.html");
  EXPECT_NE(index.find("<nav"), std::string::npos);
  EXPECT_EQ(index.find("Intr\xC3\xB3"), std::string::npos);
  EXPECT_EQ(index.find("zelmori"), std::string::npos);

  const auto reader = kvtest::RunProgram("reader/kelvarondis", {"--host=headless", "--issue=" + out, "s", "--keys=wait:30 Space wait:30 Esc"}, kTimeoutMs);
  EXPECT_EQ(reader.exit_code, 0) << reader.err;

  const auto intro = kvtest::RunProgram("intro/kelvarondis-intro", {"--host=headless", "--issue=" + out, "--keys=Esc"}, kTimeoutMs);
  EXPECT_EQ(intro.exit_code, 2);
  EXPECT_EQ(intro.out, "");
  EXPECT_EQ(intro.err, "kelvarondis-intro: " + out + ": the issue has no intro (its TARTALOM.TOC says so)\n");

  // Contents that say there is an intro, without its files: missing, as ever.
  issues::IssueContents with_intro = *read.contents;
  with_intro.has_intro = true;
  const std::vector<std::uint8_t> bytes = issues::WriteContents(with_intro);
  kvtest::WriteFile(out + "/TARTALOM.TOC", std::string(bytes.begin(), bytes.end()));
  const auto missing = kvtest::RunProgram(tool, {"check", out}, kTimeoutMs);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.out.find("/ZELMORI.MOD: error: the intro's music module missing"), std::string::npos) << missing.out;
  EXPECT_NE(missing.out.find("/ZELMORI.PCX: error: the intro's picture missing"), std::string::npos) << missing.out;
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
