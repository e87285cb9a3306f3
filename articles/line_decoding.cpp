// The line-decoding table and the decoding of one stored article line.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "articles/articles.h"

namespace articles {
namespace {

constexpr std::uint8_t kLineEnd = 0x0D;  // a carriage return ends a stored line
constexpr std::uint8_t kTextEnd = 0x1A;  // Ctrl-Z ends the text
// The two characters that never stand in an article text; they are the images of the two
// stored bytes that cannot occur inside a stored line.
constexpr std::uint8_t kNeverShownForLineEnd = 0x00;
constexpr std::uint8_t kNeverShownForTextEnd = 0x7F;
constexpr int kUsable = 254;
// The shuffle of the other 254 byte values: position i of the stored bytes goes to
// position (i * kStride + kShift) mod 254 of the displayed characters; kStride is prime to
// 254, so every displayed character has exactly one stored byte.
constexpr int kStride = 95;
constexpr int kShift = 101;

constexpr std::array<std::uint8_t, 256> MakeDecodingTable() {
  std::array<std::uint8_t, kUsable> stored{};
  std::array<std::uint8_t, kUsable> shown{};
  int ns = 0;
  int nd = 0;
  for (int b = 0; b < 256; ++b) {
    if (b != kLineEnd && b != kTextEnd) stored[ns++] = static_cast<std::uint8_t>(b);
    if (b != kNeverShownForLineEnd && b != kNeverShownForTextEnd) shown[nd++] = static_cast<std::uint8_t>(b);
  }
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < kUsable; ++i) table[stored[i]] = shown[(i * kStride + kShift) % kUsable];
  table[kLineEnd] = kNeverShownForLineEnd;
  table[kTextEnd] = kNeverShownForTextEnd;
  return table;
}

constexpr std::array<std::uint8_t, 256> Invert(const std::array<std::uint8_t, 256>& table) {
  std::array<std::uint8_t, 256> inverse{};
  for (int s = 0; s < 256; ++s) inverse[table[s]] = static_cast<std::uint8_t>(s);
  return inverse;
}

constexpr bool IsPermutation(const std::array<std::uint8_t, 256>& table) {
  std::array<bool, 256> seen{};
  for (std::uint8_t v : table) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}

// The reader's constant, the same in every issue's build.
constexpr std::array<std::uint8_t, 256> kLineDecoding = MakeDecodingTable();
static_assert(IsPermutation(kLineDecoding));
constexpr std::array<std::uint8_t, 256> kLineEncoding = Invert(kLineDecoding);

// The working copy that start-up puts in place; until then it already holds the constant,
// so the tool and early callers decode correctly too.
std::array<std::uint8_t, 256> line_decoding = kLineDecoding;

}  // namespace

void PrepareLineDecodingTable() { line_decoding = kLineDecoding; }

const std::array<std::uint8_t, 256>& LineDecodingTable() { return line_decoding; }
const std::array<std::uint8_t, 256>& LineEncodingTable() { return kLineEncoding; }

bool IsStorableCharacter(std::uint8_t displayed) {
  const std::uint8_t stored = kLineEncoding[displayed];
  return stored != kLineEnd && stored != kTextEnd;
}

pc::PString<80> DecodeArticleLine(const pc::PString<255>& stored) {
  // The stored line is the displayed one written backwards: read it from its end.
  // Only the last 80 stored characters are shown.
  pc::PString<80> shown;
  const std::size_t n = std::min<std::size_t>(stored.size(), shown.capacity());
  const std::size_t last = stored.size() - 1u;
  for (std::size_t i = 0; i < n; ++i) shown.chars[i] = line_decoding[stored.chars[last - i]];
  shown.length = static_cast<std::uint8_t>(n);
  return shown;
}

}  // namespace articles
