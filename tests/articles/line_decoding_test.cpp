// The line-decoding table and the decoding of one stored line.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "articles/articles.h"
#include "tests/articles/article_fixture.h"

namespace {

pc::PString<255> StoredLine(const std::string& bytes) { return pc::MakePString<255>(bytes); }

std::string Text(const pc::PString<80>& s) { return std::string(s.view()); }

TEST(LineDecodingTable, EveryCharacterHasExactlyOneStoredByte) {
  articles::PrepareLineDecodingTable();
  const auto& decode = articles::LineDecodingTable();
  const auto& encode = articles::LineEncodingTable();
  std::array<int, 256> seen{};
  for (int s = 0; s < 256; ++s) ++seen[decode[static_cast<std::size_t>(s)]];
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(seen[static_cast<std::size_t>(c)], 1) << "character " << c;
    EXPECT_EQ(decode[encode[static_cast<std::size_t>(c)]], c) << "character " << c;
  }
}

// The line end and the text end can never stand inside a stored line, so no character a
// text needs may be stored as either; the characters that would need them are refused.
TEST(LineDecodingTable, LineAndTextEndsStoreNoTextCharacter) {
  const auto& decode = articles::LineDecodingTable();
  for (std::uint8_t reserved : {std::uint8_t{0x0D}, std::uint8_t{0x1A}}) {
    const std::uint8_t shown = decode[reserved];
    EXPECT_FALSE(articles::IsStorableCharacter(shown));
    EXPECT_TRUE(shown < 0x20 || shown == 0x7F) << "a printable character is lost: " << int{shown};
  }
  int storable = 0;
  for (int c = 0; c < 256; ++c) storable += articles::IsStorableCharacter(static_cast<std::uint8_t>(c));
  EXPECT_EQ(storable, 254);
  // Letters, digits, the Hungarian accents, frames and line ends of the text all store.
  for (int c : {int{'A'}, int{'z'}, int{'0'}, int{' '}, int{'.'}, 0x0A, 0x0D, 0x8D, 0x93, 0xA7, 0xC9, 0xDB, 0xFF})
    EXPECT_TRUE(articles::IsStorableCharacter(static_cast<std::uint8_t>(c))) << c;
}

// The table really scrambles: a stored text is not readable as it is.
TEST(LineDecodingTable, IsNotTheIdentityOnLetters) {
  const auto& decode = articles::LineDecodingTable();
  int unchanged = 0;
  for (int c = 'a'; c <= 'z'; ++c) unchanged += decode[static_cast<std::size_t>(c)] == c;
  EXPECT_LT(unchanged, 3);
}

TEST(DecodeArticleLine, ReadsTheStoredLineBackwardsThroughTheTable) {
  articles::PrepareLineDecodingTable();
  const auto& decode = articles::LineDecodingTable();
  EXPECT_EQ(Text(articles::DecodeArticleLine(StoredLine(""))), "");
  EXPECT_EQ(Text(articles::DecodeArticleLine(StoredLine(arttest::Stored("Kelvarondis IX.")))), "Kelvarondis IX.");
  // Raw bytes: the last stored byte comes first.
  const std::string raw = {'\x01', '\x02', '\x03'};
  const std::string expected = {static_cast<char>(decode[3]), static_cast<char>(decode[2]), static_cast<char>(decode[1])};
  EXPECT_EQ(Text(articles::DecodeArticleLine(StoredLine(raw))), expected);
}

TEST(DecodeArticleLine, KeepsOnlyEightyCharactersFromTheEnd) {
  articles::PrepareLineDecodingTable();
  const auto& decode = articles::LineDecodingTable();
  struct Case {
    int stored_length;
  };
  for (Case c : {Case{79}, Case{80}, Case{81}, Case{255}}) {
    std::string raw;
    for (int i = 1; i <= c.stored_length; ++i) raw.push_back(static_cast<char>(0x20 + i % 90));
    const pc::PString<80> shown = articles::DecodeArticleLine(StoredLine(raw));
    const int expected_length = std::min(c.stored_length, 80);
    ASSERT_EQ(shown.size(), expected_length) << c.stored_length;
    // Displayed character j is the image of stored byte n + 1 - j.
    for (int j = 1; j <= expected_length; ++j)
      EXPECT_EQ(shown.at1(static_cast<std::size_t>(j)),
                decode[static_cast<std::uint8_t>(raw[static_cast<std::size_t>(c.stored_length - j)])])
          << c.stored_length << " at " << j;
  }
}

}  // namespace
