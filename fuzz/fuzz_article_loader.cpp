// Article files: the loader reads any bytes as DOS text into the line list. The list must
// match a plain reading of the same bytes (CR ends a line, a LF right after it belongs to
// the line end, Ctrl-Z ends the text, 255 bytes of a line kept, the last 80 of them shown
// backwards through the decoding table) and be released whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "fuzz/fuzz_machine.h"

namespace {

std::vector<std::string> PlainLines(const std::uint8_t* data, std::size_t size) {
  std::size_t end = 0;
  while (end < size && data[end] != 0x1A) ++end;
  const auto& decode = articles::LineDecodingTable();
  std::vector<std::string> lines;
  std::size_t pos = 0;
  do {
    std::string stored;
    while (pos < end && data[pos] != 0x0D) stored.push_back(static_cast<char>(data[pos++]));
    if (pos < end) {
      ++pos;
      if (pos < end && data[pos] == 0x0A) ++pos;
    }
    stored.resize(std::min<std::size_t>(stored.size(), 255));
    std::string shown;
    for (std::size_t i = stored.size(); i-- > 0 && shown.size() < 80;)
      shown.push_back(static_cast<char>(decode[static_cast<std::uint8_t>(stored[i])]));
    lines.push_back(shown);
  } while (pos < end && lines.size() < static_cast<std::size_t>(articles::kMaxArticleLines));
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::WriteIssueFile("DAT/CIKK.DAT", data, size);
  kvfuzz::PowerOnMachine();
  const int code = kvfuzz::RunUntilHalt([] { articles::LoadArticleLines(pc::MakePString<255>("DAT\\CIKK.DAT")); });
  if (code != -1) std::abort();

  const std::vector<std::string> expected = PlainLines(data, size);
  const articles::LineList& list = articles::ArticleLines();
  if (list.count != static_cast<std::int16_t>(expected.size())) std::abort();
  std::size_t n = 0;
  const articles::LineNode* last = nullptr;
  for (const articles::LineNode* node = list.head; node != nullptr; node = node->next, ++n) {
    if (n >= expected.size()) std::abort();
    if (std::string(node->text.view()) != expected[n]) std::abort();
    last = node;
  }
  if (n != expected.size() || last != list.tail) std::abort();

  articles::FreeArticleLines();
  if (articles::ArticleLines().head != nullptr || articles::ArticleLines().count != 0) std::abort();
  return 0;
}
