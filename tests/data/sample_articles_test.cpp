// The sample issues' articles as the build scrambled them: every text of data/ix/texts
// reads back in the reader line for line, in both issue directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "platform/cwi2.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

// The lines of a UTF-8 text in CWI-2, as the viewer should show them.
std::vector<std::string> ExpectedLines(const std::string& utf8) {
  std::vector<std::string> lines;
  std::string_view rest = utf8;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::optional<std::string> cwi = cwi2::FromUtf8(line);
    lines.push_back(cwi ? *cwi : "<not CWI-2>");
  }
  if (lines.empty()) lines.emplace_back();  // an empty article still has its one line
  return lines;
}

std::vector<std::string> ReaderLines(const std::string& issue_dir, const std::string& name) {
  pc::MachineConfig config;
  config.issue_dir = issue_dir;
  kvtest::StartMachine("", config);
  articles::PrepareLineDecodingTable();
  articles::LoadArticleLines(pc::MakePString<255>("DAT\\" + name + ".DAT"));
  std::vector<std::string> lines;
  for (const articles::LineNode* n = articles::ArticleLines().head; n != nullptr; n = n->next)
    lines.emplace_back(n->text.view());
  articles::FreeArticleLines();
  return lines;
}

TEST(SampleArticles, ReadBackAsWritten) {
  const fs::path texts = fs::path(KV_SOURCE_DIR) / "data" / "ix" / "texts";
  const fs::path viii_texts = fs::path(KV_SOURCE_DIR) / "data" / "viii" / "texts";
  const fs::path build = KV_BUILD_DIR;
  int checked = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(texts)) {
    if (e.path().extension() != ".txt") continue;
    const std::string name = e.path().stem().string();
    const fs::path viii_text = viii_texts / (name + ".txt");
    const fs::path viii_source = fs::exists(viii_text) ? viii_text : e.path();
    EXPECT_EQ(ReaderLines((build / "issue-ix").string(), name), ExpectedLines(kvtest::ReadFile(e.path().string())))
        << name;
    EXPECT_EQ(ReaderLines((build / "issue-viii").string(), name),
              ExpectedLines(kvtest::ReadFile(viii_source.string())))
        << name;
    ++checked;
  }
  EXPECT_GT(checked, 0) << "the build made no sample articles";
}

}  // namespace
