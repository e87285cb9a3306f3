// The article entries in the real reader (the issue VIII build, which needs no pictures):
// the scrambled file made by the tool, shown, printed and left.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cwi2.h"
#include "tests/support/machine_fixture.h"

namespace {

std::vector<std::string> DumpRows(const std::string& path) {
  std::istringstream in(kvtest::ReadFile(path));
  std::vector<std::string> rows;
  std::string line;
  while (rows.size() < 25 && std::getline(in, line)) rows.push_back(line);
  return rows;
}

// The root menu's first entry is the article "Start" in DAT\BEVEZ.DAT.
TEST(ReaderArticle, ShowsAndPrintsTheToolsArticle) {
  const std::string dir = kvtest::ScratchDir("articles-reader/issue");
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Árvíztűrő sor " + std::to_string(i) + "\n";
  kvtest::WriteFile(dir + "/bevez.txt", text);
  std::filesystem::create_directories(dir + "/DAT");
  ASSERT_EQ(kvtest::RunProgram("tools/kelvarondis-tool", {"encode", dir + "/bevez.txt", dir + "/DAT/BEVEZ.DAT"}).exit_code, 0);
  const std::string printer = kvtest::ScratchDir("articles-reader/printer") + "/lpt1.out";
  const std::string dump = dir + "/../viewer.txt";
  const kvtest::ProgramResult r = kvtest::RunProgram(
      "reader/kelvarondis8", {"--host=headless", "--issue=" + dir, "--printer=" + printer, "--no-sound",
                              "--keys=wait:3 Enter wait:3 PgDn p dump:" + dump + " Esc wait:2 Esc", "S"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> rows = DumpRows(dump);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(rows[0].size() - 6), "Start ");
  EXPECT_TRUE(rows[1].starts_with("Árvíztűrő sor 21 ")) << rows[1];
  EXPECT_NE(rows[24].find("Sor:   21"), std::string::npos) << rows[24];
  EXPECT_NE(rows[24].find(" 54 %"), std::string::npos) << rows[24];  // 20 * 100 / 37
  std::string printed_cwi;
  for (int i = 1; i <= 60; ++i) printed_cwi += *cwi2::FromUtf8("Árvíztűrő sor " + std::to_string(i)) + "\r\n";
  EXPECT_EQ(kvtest::ReadFile(printer), printed_cwi);
}

}  // namespace
