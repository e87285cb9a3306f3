// Placeholder until the article loader lands: the article entries do nothing.
#include "articles/articles.h"

namespace articles {
namespace {
std::array<std::uint8_t, 256> table{};
}
void PrepareLineDecodingTable() {}
void MakeFillerLine() {}
void SetPrinterChannel(pc::DosHandle) {}
const std::array<std::uint8_t, 256>& LineDecodingTable() { return table; }
pc::PString<80> DecodeArticleLine(const pc::PString<255>&) { return {}; }
void OpenArticle(const pc::PString<255>&, std::uint8_t, bool, bool) {}
void LoadAttachedPicture(const pc::PString<20>&) {}
}  // namespace articles
