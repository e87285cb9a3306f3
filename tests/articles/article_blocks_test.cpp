// The loader reads the file a block at a time: line ends, Ctrl-Z and lines longer than
// 255 bytes that fall on any side of a block boundary read as they would in one piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "tests/articles/article_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

// The shown lines of an article file read in one piece: CR ends a line, a LF right after
// it belongs to the line end, Ctrl-Z ends the text, 255 stored bytes of a line kept and
// the last 80 of those shown, backwards through the decoding table.
std::vector<std::string> ReadInOnePiece(const std::string& file) {
  const std::string text = file.substr(0, file.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t pos = 0;
  do {
    std::size_t cr = text.find('\r', pos);
    if (cr == std::string::npos) cr = text.size();
    std::string stored = text.substr(pos, std::min<std::size_t>(cr - pos, 255));
    pos = cr;
    if (pos < text.size()) {
      ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    std::string shown;
    for (std::size_t i = stored.size(); i-- > 0 && shown.size() < 80;)
      shown.push_back(static_cast<char>(articles::LineDecodingTable()[static_cast<std::uint8_t>(stored[i])]));
    lines.push_back(shown);
  } while (pos < text.size());
  return lines;
}

std::vector<std::string> Loaded(const std::string& dir, const std::string& file) {
  kvtest::WriteFile(dir + "/DAT/BLOKK.DAT", file);
  pc::MachineConfig config;
  config.issue_dir = dir;
  kvtest::StartMachine("", config);
  articles::LoadArticleLines(pc::MakePString<255>("DAT\\BLOKK.DAT"));
  std::vector<std::string> lines;
  for (const articles::LineNode* n = articles::ArticleLines().head; n != nullptr; n = n->next)
    lines.emplace_back(n->text.view());
  articles::FreeArticleLines();
  return lines;
}

TEST(ArticleBlocks, LineEndsAndLongLinesAcrossEveryBoundaryReadAsInOnePiece) {
  const std::string dir = arttest::TestDir("article-blocks");
  // The pieces that follow a lead of `lead` bytes: a CR LF pair, a line of 300 bytes, a
  // lone CR, a LF that is a line's own byte, then Ctrl-Z and bytes behind it.
  const std::string tail = "\r\n" + std::string(300, 'b') + "\r" + "x\ny\r\n\r\n" + "end\x1A" + "behind\r\n";
  for (std::size_t boundary : {std::size_t{512}, std::size_t{4096}, std::size_t{16384}, std::size_t{32768}}) {
    for (std::size_t lead = boundary - 310; lead <= boundary + 2; lead += (lead + 8 < boundary ? 7 : 1)) {
      SCOPED_TRACE("a lead of " + std::to_string(lead) + " bytes before the pieces");
      // The lead is lines of 97 bytes, so that a line end falls in every place.
      std::string file;
      while (file.size() < lead) file += std::string(std::min<std::size_t>(97, lead - file.size()), 'a') + "\r\n";
      file.resize(lead);
      file += tail;
      ASSERT_EQ(Loaded(dir, file), ReadInOnePiece(file));
    }
  }
}

}  // namespace
