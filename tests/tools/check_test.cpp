// kelvarondis-tool check, run as a program on copies of the sample issues.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "issues/contents.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/tool_tree.h"

namespace fs = std::filesystem;
using tooltest::kTool;

namespace {

// Runs "check DIR" with any options placed after the directory. The result keeps exit code,
// standard output and standard error apart: findings are expected in out, usage mistakes in err.
kvtest::ProgramResult Check(const std::string& dir, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"check", dir};
  args.insert(args.end(), extra.begin(), extra.end());
  return kvtest::RunProgram(kTool, args);
}

// fs::remove gives false when nothing was there, so a sample file that has been renamed fails here
// instead of leaving an undamaged copy to be checked. ASSERT_TRUE leaves only this helper; the
// calling test goes on, marked as failed.
void Remove(const std::string& path) { ASSERT_TRUE(fs::remove(path)) << path; }
void Put(const std::string& path, const std::string& bytes) { kvtest::WriteFile(path, bytes); }
// resize_file would also lengthen a file, filling it with zeros, so the size must be below that of
// the sample file. It throws if the file does not exist.
void Truncate(const std::string& path, std::uintmax_t size) { fs::resize_file(path, size); }

// Without --issue the tool tells the samples apart (they have no settings file: issue VIII
// by its lack of the pictures only issue IX has) and says which it took.
TEST(ToolCheck, SampleIssuesAreCleanAndTold) {
  for (const char* issue : {"ix", "viii"}) {
    SCOPED_TRACE(issue);
    // The built sample is checked in place, without a copy, so nothing in this test may write to
    // it.
    const std::string dir = std::string(KV_BUILD_DIR) + "/issue-" + issue;
    // One side must be a std::string: comparing two const char* would compare addresses, not text.
    const std::string name = issue == std::string("ix") ? "IX" : "VIII";
    // First without options, then with the issue named; both runs must give the same report.
    for (const auto& extra : {std::vector<std::string>{}, std::vector<std::string>{std::string("--issue=") + issue}}) {
      const auto r = Check(dir, extra);
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      EXPECT_NE(r.out.find(dir + ": issue " + name + " (Kelvarondis " + name + ".), "), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("all is well"), std::string::npos) << r.out;
      // Finds the word anywhere in the output, so even a summary saying "0 errors" would fail: a
      // run without findings must not mention errors at all.
      EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
    }
  }
}

// The settings file present tells the issue; nothing at all: issue IX, and it says so.
TEST(ToolCheck, TheIssueIsToldBySettingsFile) {
  struct Case {
    const char* sample;
    const char* settings;  // "" for none
    const char* said;
  };
  // The second case puts issue IX's settings file into the issue VIII sample: the settings file
  // outweighs the rest of the directory. Its name is given in small letters but reported in
  // capitals.
  for (const Case& c : {Case{"issue-viii", "RADO8.CFG", "issue VIII (Kelvarondis VIII.), by its settings file RADO8.CFG"},
                        Case{"issue-viii", "rodo9.cfg", "issue IX (Kelvarondis IX.), by its settings file RODO9.CFG"},
                        Case{"issue-ix", "", "issue IX (Kelvarondis IX.), by its contents file TARTALOM.TOC"}}) {
    SCOPED_TRACE(c.settings);
    const std::string dir = tooltest::CopySampleIssue(c.sample, "check-told");
    // 266 bytes is the full length of a settings file, so no warning about its size gets into the
    // report.
    if (c.settings[0] != '\0') Put(dir + "/" + c.settings, std::string(266, '\x02'));
    const auto r = Check(dir);
    // The exit code is left out on purpose of this check's scope: the issue VIII sample taken as
    // issue IX lacks pictures and so has errors, though it is told correctly.
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
  }
}

// "DIR/" names the files as "DIR" does, found or missing.
TEST(ToolCheck, PathsBelowADirectoryGivenWithASlash) {
  const std::string dir = tooltest::CopySampleIssue("issue-ix", "check-slash");
  // One file missing and one present but cut short, since the two reports name their paths in
  // different situations.
  Remove(dir + "/DAT/WANTED.DAT");
  Truncate(dir + "/GFX/GFX4.PCX", 100);
  const auto r = Check(dir + "/");
  EXPECT_NE(r.out.find(dir + "/DAT/WANTED.DAT: error: article missing"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dir + "/GFX/GFX4.PCX: error: 100 bytes"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("//"), std::string::npos) << r.out;
}

TEST(ToolCheck, IssueViiiDoesNotNeedPictures) {
  // The issue VIII directory has no GFX folder: fine for its own table, not for issue IX's.
  const std::string dir = std::string(KV_BUILD_DIR) + "/issue-viii";
  EXPECT_EQ(Check(dir, {"--issue=viii"}).exit_code, 0);
  // The option decides over what the directory holds: the same files that pass as issue VIII are
  // now held against issue IX's table.
  const auto as_ix = Check(dir, {"--issue=ix"});
  EXPECT_EQ(as_ix.exit_code, 1);
  // GFX4 belongs to a picture entry and GFX1 is a title picture; the two are reported in different
  // words.
  EXPECT_NE(as_ix.out.find("/GFX/GFX4.PCX: error: picture missing"), std::string::npos) << as_ix.out;
  EXPECT_NE(as_ix.out.find("/GFX/GFX1.PCX: error: title picture missing"), std::string::npos) << as_ix.out;
}

// One way to damage a copy of issue IX and what check must say about it. The name becomes part of
// the test's name, so it must be unique and hold only letters, digits and underscores.
struct Breakage {
  const char* name;
  std::function<void(const std::string& dir)> apply;
  // 1 as soon as there is one error; warnings alone leave it 0.
  int exit_code;
  std::vector<std::string> report;  // lines the report must hold (file: kind: reason start)
};


// Paths start at the slash after the copy's directory, so the rows do not depend on where the copy
// lies. The last argument of MakePcx is the number of bytes after the picture data: 500 is too
// short for a palette, 769 is the marker byte and the 768 palette bytes. The count of 47 files
// stays the same with files missing or a settings file added; a change to the sample's file list
// must be followed in each row that quotes it.
const Breakage kBreakages[] = {
    {"MissingArticle", [](const std::string& d) { Remove(d + "/DAT/WANTED.DAT"); }, 1,
     {"/DAT/WANTED.DAT: error: article missing"}},
    {"MissingSeriesPicture", [](const std::string& d) { Remove(d + "/GFX/GFX7.PCX"); }, 1,
     {"/GFX/GFX7.PCX: error: picture missing"}},
    {"TruncatedPicture", [](const std::string& d) { Truncate(d + "/GFX/GFX4.PCX", 5000); }, 1,
     {"/GFX/GFX4.PCX: error: the picture data ends after ", "/GFX/GFX4.PCX: error: no palette: nothing follows"}},
    {"PictureLineLength400", [](const std::string& d) { Put(d + "/GFX/GFX2.PCX", tooltest::MakePcx(400, 200, 769)); },
     1, {"/GFX/GFX2.PCX: error: line length 400; the show draws lines of at most 320"}},
    {"PictureWithShortPalette", [](const std::string& d) { Put(d + "/GFX/GFX8.PCX", tooltest::MakePcx(320, 200, 500)); },
     1, {"/GFX/GFX8.PCX: error: no palette: 500 bytes follow the picture data, the palette needs 768"}},
    {"PictureOnlyHeader", [](const std::string& d) { Put(d + "/GFX/GFX5.PCX", std::string(128, '\0')); }, 1,
     {"/GFX/GFX5.PCX: error: 128 bytes: no picture data"}},
    {"NarrowPictureIsOnlyAWarning", [](const std::string& d) { Put(d + "/GFX/GFX6.PCX", tooltest::MakePcx(200, 200, 769)); },
     0, {"/GFX/GFX6.PCX: warning: line length 200: the columns to its right show colour 0"}},
    {"MissingModule", [](const std::string& d) { Remove(d + "/ZELMORI.MOD"); }, 1,
     {"/ZELMORI.MOD: error: the intro's music module missing"}},
    {"ModuleThatIsNoModule", [](const std::string& d) { Put(d + "/ZELMORI.MOD", std::string(3000, 'x')); }, 1,
     {"/ZELMORI.MOD: error: not a music module the player can load"}},
    {"MissingIntroPicture", [](const std::string& d) { Remove(d + "/ZELMORI.PCX"); }, 1,
     {"/ZELMORI.PCX: error: the intro's picture missing"}},
    {"WrongCaseNamesStillResolve",
     [](const std::string& d) {
       // The folder goes first, so the next rename has to use its new name; in the other order the
       // path "/dat/BEVEZ.DAT" would not exist on a case-sensitive file system.
       fs::rename(d + "/DAT", d + "/dat");
       fs::rename(d + "/dat/BEVEZ.DAT", d + "/dat/Bevez.dat");
       fs::rename(d + "/GFX/GFX3.PCX", d + "/GFX/gfx3.pcx");
       fs::rename(d + "/ZELMORI.MOD", d + "/zelmori.mod");
     },
     0, {}},
    {"ArticleDirectoryInsteadOfFile",
     [](const std::string& d) {
       Remove(d + "/DAT/HKK.DAT");
       // The name is still found, so the report must be about the kind of file and not "article
       // missing". The file has to be removed first, as a directory cannot take a name in use.
       fs::create_directory(d + "/DAT/HKK.DAT");
     },
     1, {"/DAT/HKK.DAT: error: article: not a regular file (a directory)"}},
    {"LongStoredLinesAreWarnings",
     [](const std::string& d) {
       // 81 is one byte past the viewer's 80, and 300 is past the reader's 255. Each line gets the
       // warning for its own limit, and neither is an error.
       Put(d + "/DAT/BOOK.DAT", tooltest::StoredLine(std::string(81, 'a')) + "\r\n" +
                                    tooltest::StoredLine(std::string(300, 'b')) + "\r\n");
     },
     0,
     {"/DAT/BOOK.DAT: warning: line 1: 81 stored bytes; the viewer shows only the last 80",
      "/DAT/BOOK.DAT: warning: line 2: 300 stored bytes; the reader reads the first 255"}},
    {"EmptyArticleIsAWarning", [](const std::string& d) { Put(d + "/DAT/GAMES.DAT", "\x1A" "rest"); }, 0,
     {"/DAT/GAMES.DAT: warning: the article is empty"}},
    {"ShortSettingsFile", [](const std::string& d) { Put(d + "/rodo9.cfg", std::string(263, '\x07')); }, 0,
     {"/rodo9.cfg: warning: 263 bytes; a settings file has 266", ": all is well (47 files checked, 1 warning)\n"}},
    {"OneErrorOneWarning",
     [](const std::string& d) {
       // One finding of each kind: the error decides the exit code, and the last line counts both,
       // in the singular.
       Remove(d + "/DAT/WANTED.DAT");
       Put(d + "/rodo9.cfg", std::string(263, '\x07'));
     },
     1, {": 1 error, 1 warning in 47 files\n"}},
    {"EveryProblemIsReported",
     [](const std::string& d) {
       // Three damaged files in one run show that check goes on after the first error.
       Remove(d + "/DAT/BEVEZ.DAT");
       Remove(d + "/DAT/MVITA3.DAT");
       Remove(d + "/ZELMORI.MOD");
     },
     1,
     {"/DAT/BEVEZ.DAT: error: article missing", "/DAT/MVITA3.DAT: error: article missing",
      "/ZELMORI.MOD: error: the intro's music module missing", ": 3 errors, 0 warnings in 47 files"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Breakage. Without it a failure would print the struct as raw bytes.
void PrintTo(const Breakage& b, std::ostream* os) { *os << b.name; }

class ToolCheckBroken : public ::testing::TestWithParam<Breakage> {};

TEST_P(ToolCheckBroken, ReportsTheProblem) {
  const Breakage& b = GetParam();
  // Each row starts from a new copy of issue IX, so damage does not carry over from row to row.
  const std::string dir = tooltest::CopySampleIssue("issue-ix", "check");
  b.apply(dir);
  // No --issue is given, so the damaged copy must still be taken for issue IX, or the expected
  // lines would not appear.
  const auto r = Check(dir);
  EXPECT_EQ(r.exit_code, b.exit_code) << r.out << r.err;
  // Each text may stand anywhere and in any order. Further findings do not fail the test, so a row
  // that must rule them out needs the summary line with its counts.
  for (const std::string& line : b.report) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // Warnings do not take away the closing "all is well". For a row with an empty report, this and
  // the exit code are the whole test.
  if (b.exit_code == 0) {
    EXPECT_NE(r.out.find("all is well"), std::string::npos) << r.out;
  }
}

// Gives names such as Cases/ToolCheckBroken.ReportsTheProblem/MissingArticle, which can be picked
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, ToolCheckBroken, ::testing::ValuesIn(kBreakages),
                         [](const auto& info) { return std::string(info.param.name); });

// The directory's name and the issue's name (from its contents file) on the first and the
// last line: control codes as "?", so nothing from the issue can forge a report line or
// command the terminal.
TEST(ToolCheck, ControlCodesInNamesShowAsQuestionMarks) {
  const std::string copy = tooltest::CopySampleIssue("issue-viii", "check-control-codes");
  const std::string dir = copy + "-\x1B]0;PWN\x07";
  fs::rename(copy, dir);
  const std::string toc = dir + "/TARTALOM.TOC";
  const std::string bytes = kvtest::ReadFile(toc);
  issues::ContentsResult read = issues::ReadContents({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_TRUE(read.contents) << read.error;
  // Printed raw, the line feed would start a line of its own reading "FAKE: error:", and the
  // escape sequence would clear the screen.
  read.contents->name = "V\x1B[2J\nFAKE: error: \x9B" "x";
  // Writing through WriteContents keeps the file well formed, so the name reaches the report
  // instead of the file being refused.
  const std::vector<std::uint8_t> changed = issues::WriteContents(*read.contents);
  Put(toc, std::string(changed.begin(), changed.end()));
  const auto r = Check(dir);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  // The cast matters where char is signed: the UTF-8 bytes C2 A2 would be negative there and count
  // as control codes.
  for (char c : r.out + r.err) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  const std::string shown_dir = copy + "-?]0;PWN?";
  // The name is CWI-2: 9Bh is a letter there, shown in UTF-8.
  const std::string shown_name = "V?[2J?FAKE: error: \xC2\xA2x";
  // rfind from position 0 matches only at the very start, so this is the first line of the output.
  EXPECT_EQ(r.out.rfind(shown_dir + ": a new issue (" + shown_name + "), ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n" + shown_dir + ": " + shown_name + ": all is well ("), std::string::npos) << r.out;
}

TEST(ToolCheck, LeavesTheDirectoryUnchanged) {
  const std::string dir = tooltest::CopySampleIssue("issue-ix", "check-unchanged");
  Put(dir + "/RODO9.CFG", std::string(266, '\x02'));
  Remove(dir + "/DAT/WANTED.DAT");  // a problem to report, too
  // Times in the past, so a rewrite in the same second would still show.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& e : fs::recursive_directory_iterator(dir)) fs::last_write_time(e.path(), past);
  // The iterator does not yield the top directory itself. Its time is set last, after the files
  // were added and removed, because those changes update it.
  fs::last_write_time(dir, past);
  const auto before = tooltest::SnapshotTree(dir);
  // Read back instead of comparing with past, since the file system may store times more coarsely
  // than the clock gives them.
  const auto dir_time = fs::last_write_time(dir);
  EXPECT_EQ(Check(dir).exit_code, 1);
  EXPECT_EQ(Check(dir, {"--issue=viii"}).exit_code, 1);
  EXPECT_TRUE(tooltest::SnapshotTree(dir) == before);
  // A file created and deleted again would leave equal snapshots but a newer directory time.
  EXPECT_EQ(fs::last_write_time(dir), dir_time);
}

TEST(ToolCheck, Usage) {
  const std::string sample = std::string(KV_BUILD_DIR) + "/issue-ix";
  // In turn: no directory, an unknown issue, two directories, an option without a directory, and
  // an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {"check"},
      {"check", sample, "--issue=x"},
      {"check", sample, sample},
      {"check", "--issue=ix"},
      {"check", "--frob", sample},
  };
  for (const auto& args : cases) {
    const auto r = kvtest::RunProgram(kTool, args);
    // 2 stands for a wrong command line, apart from 1 for problems in the input.
    EXPECT_EQ(r.exit_code, 2) << testing::PrintToString(args) << r.err;
    EXPECT_NE(r.err.find("kelvarondis-tool check: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Usage: kelvarondis-tool check"), std::string::npos) << r.err;
  }
  // A missing directory is a missing input: exit code 1, its path named.
  const auto r = kvtest::RunProgram(kTool, {"check", sample + "/no-such-directory"});
  EXPECT_EQ(r.exit_code, 1);
  // Compares the whole of standard error, so no usage text may follow when only the directory is
  // missing.
  EXPECT_EQ(r.err, "kelvarondis-tool check: " + sample + "/no-such-directory: not a directory\n");
}

}  // namespace
