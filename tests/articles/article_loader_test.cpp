// The article loader: the DOS text rules of the file, the title on row 1, the missing
// file, the line count limit and running out of memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "issues/issue_table.h"
#include "settings/settings.h"
#include "screen/text_screen.h"
#include "tests/articles/article_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

// Line nodes come from the nothrow form of new; a test can make the Nth call from now on
// fail, as a full heap would.
long nothrow_calls_until_failure = -1;

}  // namespace

// Replaces the nothrow operator new for the whole test program, so the countdown runs on every
// nothrow allocation while it is armed. A counter of 0 fails the next call, and the post-decrement
// then leaves -1, so one arming gives one failure and later calls succeed again.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (nothrow_calls_until_failure >= 0 && nothrow_calls_until_failure-- == 0) return nullptr;
  // The function is noexcept, so an exception from the ordinary operator new would end the program
  // if it got out; it becomes the null result nothrow callers expect.
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

using arttest::Stored;

// Copies the text of each node from head to tail, so the result stays valid after the list has
// been freed.
std::vector<std::string> LoadedLines() {
  std::vector<std::string> lines;
  for (const articles::LineNode* n = articles::ArticleLines().head; n != nullptr; n = n->next)
    lines.emplace_back(n->text.view());
  return lines;
}

// The path passed to the loader is relative, so `dir` must be the issue directory that
// PrepareReader returned. The lines are copied out before the list is freed, and freeing it lets
// the next call start from an empty list.
std::vector<std::string> Load(const std::string& dir, const std::string& bytes) {
  kvtest::WriteFile(dir + "/DAT/TEST.DAT", bytes);
  articles::LoadArticleLines(pc::MakePString<255>("DAT\\TEST.DAT"));
  std::vector<std::string> lines = LoadedLines();
  EXPECT_EQ(articles::ArticleLines().count, static_cast<std::int16_t>(lines.size()));
  if (articles::ArticleLines().tail != nullptr) {
    EXPECT_EQ(articles::ArticleLines().tail->next, nullptr);
  }
  articles::FreeArticleLines();
  return lines;
}

// Needs the decoding table to be filled already.
std::string Shown(std::uint8_t stored) { return std::string(1, static_cast<char>(articles::LineDecodingTable()[stored])); }

// 300 stored bytes that are neither a line end nor a text end.
std::string LongStoredLine() {
  std::string s;
  // The bytes run through 0x30 to 0x6F, starting at 0x31, which keeps clear of LF (0x0A), CR
  // (0x0D) and Ctrl-Z (0x1A).
  for (int i = 1; i <= 300; ++i) s.push_back(static_cast<char>(0x30 + i % 64));
  return s;
}

// `bytes` is the raw file in stored form, `lines` the displayed text expected from it.
struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

std::vector<FileCase> FileCases() {
  // Shown reads the table while the expected lines are built below.
  articles::PrepareLineDecodingTable();
  const std::string ab = Stored("ab"), cd = Stored("cd");
  std::string long_line = LongStoredLine();
  std::string long_shown;
  // `i` counts stored bytes from 1, hence the index i - 1. Going down from 255 to 176 gives 80
  // characters in display order, because lines are stored backwards.
  for (int i = 255; i >= 176; --i) long_shown += Shown(static_cast<std::uint8_t>(long_line[static_cast<std::size_t>(i - 1)]));
  std::string eighty;
  for (int i = 0; i < 80; ++i) eighty.push_back(static_cast<char>('A' + i % 26));
  // Stored order explains the expected texts. A bare LF joins the reversed "ab" and the reversed
  // "cd" into one line, which reads backwards as "cd", the LF's character, "ab". Likewise the
  // first two stored bytes of "cdef" are those of f and e, so cutting there shows "ef".
  return {
      {"empty file", "", {""}},
      {"first byte Ctrl-Z", "\x1A" + ab + "\r\n", {""}},
      {"no final line end", ab + "\r\n" + cd, {"ab", "cd"}},
      {"CR LF at the end", ab + "\r\n" + cd + "\r\n", {"ab", "cd"}},
      {"bare CR ends a line", ab + "\r" + cd + "\r", {"ab", "cd"}},
      {"empty lines", "\r\n\r\n" + ab + "\r\n", {"", "", "ab"}},
      {"bare LF is a stored byte", ab + "\n" + cd + "\r\n", {"cd" + Shown(0x0A) + "ab"}},
      {"only one LF belongs to the line end", ab + "\r\n\n" + cd + "\r\n", {"ab", "cd" + Shown(0x0A)}},
      {"Ctrl-Z in the middle of a line", ab + "\r\n" + Stored("cdef").substr(0, 2) + "\x1A" + cd + "\r\n",
       {"ab", "ef"}},
      {"Ctrl-Z right after a line end", ab + "\r\n\x1A" + cd, {"ab"}},
      {"a 300-byte line keeps stored bytes 255 down to 176", long_line + "\r\n" + cd + "\r\n", {long_shown, "cd"}},
      {"Ctrl-Z in the skipped part of a long line", long_line + "\x1A" + cd + "\r\n", {long_shown}},
      {"exactly 80 bytes", Stored(eighty) + "\r\n", {eighty}},
  };
}

TEST(LoadArticleLines, FollowsTheDosTextRules) {
  const std::string dir = arttest::PrepareReader("articles-file-rules", "");
  for (const FileCase& c : FileCases()) EXPECT_EQ(Load(dir, c.bytes), c.lines) << c.name;
}

TEST(LoadArticleLines, MissingFileGivesOneEmptyLineAndTheNextFileLoads) {
  const std::string dir = arttest::PrepareReader("articles-missing", "");
  articles::LoadArticleLines(pc::MakePString<255>("DAT\\NINCS.DAT"));
  EXPECT_EQ(LoadedLines(), std::vector<std::string>{""});
  EXPECT_EQ(articles::ArticleLines().count, 1);
  articles::FreeArticleLines();
  // Shows that the failed open leaves nothing behind that would disturb the next load.
  EXPECT_EQ(Load(dir, Stored("Utana") + "\r\n"), std::vector<std::string>{"Utana"});
}

// An article longer than the signed 16-bit line count stops at its largest value.
TEST(LoadArticleLines, StopsAtTheLargestLineCount) {
  const std::string dir = arttest::PrepareReader("articles-many-lines", "");
  std::string bytes;
  // 40000 empty lines exceed 32767, the largest signed 16-bit value. The text after them would be
  // in the tail node if the loader went on reading, so an empty tail shows that it stopped.
  for (int i = 0; i < 40000; ++i) bytes += "\r\n";
  kvtest::WriteFile(dir + "/DAT/HOSSZU.DAT", bytes + Stored("vege"));
  articles::LoadArticleLines(pc::MakePString<255>("DAT\\HOSSZU.DAT"));
  EXPECT_EQ(articles::ArticleLines().count, articles::kMaxArticleLines);
  EXPECT_EQ(std::string(articles::ArticleLines().tail->text.view()), "");
  articles::FreeArticleLines();
  EXPECT_EQ(articles::ArticleLines().head, nullptr);
}

// Out of memory for a line node: run-time error 203, and the lines built so far are
// released on the way out.
TEST(OpenArticle, StopsWithHeapOverflowAndReleasesTheLines) {
  const std::string dir = arttest::PrepareReader("articles-heap", "Esc");
  kvtest::WriteFile(dir + "/DAT/TEST.DAT", arttest::NumberedArticle(10));
  // Four allocations succeed and the fifth fails, so the ten-line article breaks off with lines
  // already in the list.
  nothrow_calls_until_failure = 4;
  const int code = kvtest::RunUntilHalt(
      [] { articles::OpenArticle(pc::MakePString<255>("DAT\\TEST.DAT"), 1, true, false); });
  // Disarms the countdown even if the run ended before reaching the failure, so that later tests
  // are not hit by it.
  nothrow_calls_until_failure = -1;
  EXPECT_EQ(code, 203);
  EXPECT_EQ(articles::ArticleLines().head, nullptr);
  EXPECT_EQ(articles::ArticleLines().count, 0);
}

// The first column follows from the end in column 79: 79 - 60 + 1 = 20 and 79 - 5 + 1 = 75.
struct TitleCase {
  int length;
  int first_column;
};

// GoogleTest finds this by argument-dependent lookup and prints the parameter with it instead of
// as raw bytes.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.length << " characters"; }

class ArticleTitle : public ::testing::TestWithParam<TitleCase> {};

// The title ends in column 79; column 80 keeps the title line's blank.
TEST_P(ArticleTitle, EndsInColumn79) {
  const TitleCase c = GetParam();
  pc::MachineConfig no_mouse;  // no mouse cursor on row 1
  no_mouse.mouse_installed = false;
  arttest::PrepareReader("articles-title", "Esc", no_mouse);
  std::string title;
  for (int i = 0; i < c.length; ++i) title.push_back(static_cast<char>('a' + i % 26));
  // Set after PrepareReader, which builds the issue table anew. Entry 3 is the one OpenArticle is
  // given below.
  issues::Entry(3).title = pc::MakePString<60>(title);
  ASSERT_EQ(kvtest::RunUntilHalt(
                [] { articles::OpenArticle(pc::MakePString<255>("DAT\\NINCS.DAT"), 3, true, false); }),
            -1);
  const std::uint8_t header = settings::Settings().colours[settings::kHeaderAttr];
  EXPECT_EQ(arttest::Cells(1, c.first_column, 79), title);
  EXPECT_EQ(screen::CharAt(1, 80), ' ');
  EXPECT_EQ(screen::CharAt(1, c.first_column - 1), ' ');
  // Even the 60-character title starts at column 20, so the first 16 columns must still hold the
  // left-aligned title line.
  EXPECT_EQ(arttest::Cells(1, 1, 16), std::string(issues::Texts().title_left.substr(0, 16)));
  for (int k = 1; k <= 80; ++k) EXPECT_EQ(screen::AttrAt(1, k), header) << k;
}

// 60 is the capacity of the title string. The generated names use only letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Lengths, ArticleTitle, ::testing::Values(TitleCase{60, 20}, TitleCase{5, 75}),
    [](const auto& info) { return "length_" + std::to_string(info.param.length); });

TEST(OpenArticle, EmptyTitleLeavesTheTitleLine) {
  arttest::PrepareReader("articles-empty-title", "Esc");
  issues::Entry(3).title = pc::PString<60>{};
  ASSERT_EQ(kvtest::RunUntilHalt(
                [] { articles::OpenArticle(pc::MakePString<255>("DAT\\NINCS.DAT"), 3, true, false); }),
            -1);
  // Comparing all 80 cells also requires the left-aligned title text to be exactly 80 characters
  // long.
  EXPECT_EQ(arttest::Cells(1, 1, 80), std::string(issues::Texts().title_left));
}

// A missing article opens on a blank page at line 1 and 100 %.
TEST(OpenArticle, MissingFileOpensOnABlankPage) {
  arttest::PrepareReader("articles-blank", "Esc");
  ASSERT_EQ(kvtest::RunUntilHalt(
                [] { articles::OpenArticle(pc::MakePString<255>("DAT\\NINCS.DAT"), 3, true, false); }),
            -1);
  // Row 1 holds the title line and row 25 the line number and percentage, so only the rows between
  // them must be blank.
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(arttest::Cells(row, 1, 80), std::string(80, ' ')) << row;
  // The line number is right-aligned in four columns.
  EXPECT_EQ(arttest::Cells(25, 64, 67), "   1");
  EXPECT_EQ(arttest::Cells(25, 74, 76), "100");
  // The single empty line that stands for a missing file is released too when the article closes.
  EXPECT_EQ(articles::ArticleLines().head, nullptr);
}

}  // namespace
