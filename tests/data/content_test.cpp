// The sample issue's article texts: every text the menus name is there, and every text is
// something the article loader shows whole (CWI-2 only, no control bytes, lines of at most
// 80 characters, a sensible length).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "issues/issue_table.h"
#include "platform/cwi2.h"

namespace {

namespace fs = std::filesystem;

// The texts of the source folders data/ix and data/viii.
const fs::path kTexts = fs::path(KV_SOURCE_DIR) / "data";

constexpr std::size_t kMinLines = 20;
constexpr std::size_t kMaxLines = 400;
constexpr std::size_t kMaxWidth = 80;

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Relative names of every text: "ix/texts/NAME.txt", "viii/texts/NAME.txt".
std::vector<std::string> AllTexts() {
  std::vector<std::string> names;
  for (const fs::path& dir : {kTexts / "ix" / "texts", kTexts / "viii" / "texts"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ".txt")
        names.push_back(fs::relative(e.path(), kTexts).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What is wrong with one text, as readable lines; empty when it is fit to be an article.
std::vector<std::string> FaultsOf(const std::string& utf8) {
  std::vector<std::string> faults;
  std::size_t bad = 0;
  auto cwi = cwi2::FromUtf8(utf8, &bad);
  if (!cwi) {
    faults.push_back("not CWI-2 at byte " + std::to_string(bad));
    return faults;
  }
  if (cwi->empty() || cwi->back() != '\n') faults.push_back("the last line has no line end");

  std::size_t line = 1, width = 0;
  for (unsigned char c : *cwi) {
    if (c == '\n') {
      ++line;
      width = 0;
      continue;
    }
    // 0Dh and 1Ah would end the line or the text in the stored file; the other control
    // codes (tabs among them) show as glyphs, not as what the writer meant.
    if (c < 0x20 || c == 0x7F)
      faults.push_back("line " + std::to_string(line) + ": control byte " + std::to_string(c));
    if (++width == kMaxWidth + 1)
      faults.push_back("line " + std::to_string(line) + ": over " + std::to_string(kMaxWidth) +
                       " characters");
  }
  std::size_t lines = std::count(cwi->begin(), cwi->end(), '\n');
  if (lines < kMinLines || lines > kMaxLines)
    faults.push_back(std::to_string(lines) + " lines");
  return faults;
}

// The checker itself, on texts with known faults.
TEST(ArticleTextChecks, FindTheFaultsTheyAreFor) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "Sor ő ű ═ α\n";
  const std::string eighty(80, 'x');
  struct Case {
    const char* what;
    std::string text;
    bool fit;
  };
  const std::vector<Case> cases = {
      {"twenty plain lines", twenty, true},
      {"a line of exactly 80 characters", twenty + eighty + "\n", true},
      {"80 two-byte letters are 80 characters", twenty + [] {
         std::string s;
         for (int i = 0; i < 80; ++i) s += "ő";
         return s;
       }() + "\n", true},
      {"a line of 81 characters", twenty + eighty + "y\n", false},
      {"a curly quote", twenty + "\u201Ehello\u201D\n", false},
      {"an en dash", twenty + "a \u2013 b\n", false},
      {"a tab", twenty + "a\tb\n", false},
      {"a carriage return", twenty + "a\r\n", false},
      {"a Ctrl-Z", twenty + "a\x1A\n", false},
      {"nineteen lines", twenty.substr(twenty.find('\n') + 1), false},
      {"no line end at the end", twenty + "vége", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FaultsOf(c.text).empty(), c.fit) << c.what;
}

class ArticleText : public testing::TestWithParam<std::string> {};

TEST_P(ArticleText, IsFitToBeAnArticle) {
  const fs::path p = kTexts / GetParam();
  // The base name becomes the DOS name NAME.DAT: at most 8 characters, upper case.
  const std::string base = p.stem().string();
  EXPECT_FALSE(base.empty());
  EXPECT_LE(base.size(), 8u) << base;
  EXPECT_TRUE(std::none_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      << base;
  for (const auto& f : FaultsOf(ReadWhole(p))) ADD_FAILURE() << GetParam() << ": " << f;
}

INSTANTIATE_TEST_SUITE_P(Texts, ArticleText, testing::ValuesIn(AllTexts()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n;
                           for (char c : info.param)
                             n += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           return n;
                         });

// Every article entry of the issue IX menus opens a text of its own.
TEST(ArticleTexts, EveryArticleTheMenusNameIsWritten) {
  issues::BuildIssueTable();
  int articles = 0;
  for (int i = 1; i <= issues::kScannedEntries; ++i) {
    const auto& e = issues::Entry(i);
    if (e.kind != issues::kKindArticle && e.kind != issues::kKindUnprintableArticle &&
        e.kind != issues::kKindArticleWithPicture)
      continue;
    ++articles;
    const std::string target(e.target.view());
    ASSERT_EQ(target.rfind("DAT\\", 0), 0u) << "entry " << i << ": " << target;
    ASSERT_GT(target.size(), 8u) << "entry " << i << ": " << target;
    ASSERT_EQ(target.substr(target.size() - 4), ".DAT") << "entry " << i << ": " << target;
    const std::string name = target.substr(4, target.size() - 8);
    EXPECT_TRUE(fs::is_regular_file(kTexts / "ix" / "texts" / (name + ".txt"))) << "entry " << i << ": " << name;
  }
  EXPECT_GT(articles, 0);
  EXPECT_TRUE(fs::is_regular_file(kTexts / "viii" / "texts" / "BEVEZ.txt"));
}

}  // namespace
