/*
 * Checks the CWI-2 tables first and then the conversions that use the same code page. The
 * byte-to-Unicode table is compared with iconv, and the glyph table is compared with that one, so
 * an error in the first also shows in the later tests. The round trips then go from bytes to UTF-8
 * and back, and malformed or foreign input must give no result plus the place where it went wrong.
 * The first test needs an iconv command that knows CWI-2 and a writable build directory.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/cwi2.h"

namespace {

// glibc's converter is the reference for the code page; only 9Fh differs (a private-use
// character there, ƒ here).
TEST(Cwi2, CodePageAgreesWithIconvOnEveryByte) {
  std::string path = std::string(KV_BUILD_DIR) + "/cwi2-all-bytes.bin";
  {
    // The inner block closes the stream, so all 256 bytes are in the file before iconv opens it.
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 256; ++i) out.put(static_cast<char>(i));
  }
  // UTF-32LE has four bytes for each character and no byte order mark, so the character of byte i
  // starts at offset 4 * i.
  std::string command = "iconv -f CWI-2 -t UTF-32LE '" + path + "'";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string utf32;
  char buf[1024];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) utf32.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << "iconv does not know CWI-2";
  ASSERT_EQ(utf32.size(), 256u * 4);
  for (int i = 0; i < 256; ++i) {
    char32_t expected = 0;
    // Goes from the highest byte down: 51 01 00 00 becomes 0151h, ő. The cast keeps bytes from 80h
    // up from being sign-extended.
    for (int k = 3; k >= 0; --k) expected = (expected << 8) | static_cast<unsigned char>(utf32[i * 4 + k]);
    if (i == 0x9F) expected = 0x0192;
    EXPECT_EQ(static_cast<std::uint32_t>(cwi2::kToUnicode[i]), static_cast<std::uint32_t>(expected))
        << "byte " << std::hex << i;
  }
}

TEST(Cwi2, HungarianLettersSitWhereTheCodePageHasThem) {
  const struct {
    std::uint8_t byte;
    char32_t cp;
  } cases[] = {{0x8D, U'Í'}, {0x8F, U'Á'}, {0x93, U'ő'}, {0x95, U'Ó'}, {0x96, U'ű'},
               {0x97, U'Ú'}, {0x98, U'Ű'}, {0xA7, U'Ő'}, {0xA0, U'á'}, {0x82, U'é'}};
  for (const auto& c : cases) {
    EXPECT_EQ(cwi2::kToUnicode[c.byte], c.cp);
    EXPECT_EQ(cwi2::FromUnicode(c.cp), c.byte);
  }
}

TEST(Cwi2, DisplayGlyphsDifferFromTheCodePageOnlyOnControlCodes) {
  EXPECT_EQ(cwi2::kGlyphs[0x00], U' ');
  EXPECT_EQ(cwi2::kGlyphs[0x01], U'☺');
  EXPECT_EQ(cwi2::kGlyphs[0x07], U'•');
  EXPECT_EQ(cwi2::kGlyphs[0x1A], U'→');
  EXPECT_EQ(cwi2::kGlyphs[0x1F], U'▼');
  EXPECT_EQ(cwi2::kGlyphs[0x7F], U'⌂');
  for (int i = 0x20; i < 0x100; ++i)
    if (i != 0x7F) {
      EXPECT_EQ(cwi2::kGlyphs[i], cwi2::kToUnicode[i]) << std::hex << i;
    }
  // Every glyph is distinct except the bullet, which 07h and FAh share.
  for (int i = 1; i < 256; ++i)
    for (int j = i + 1; j < 256; ++j)
      if (!(i == 0x07 && j == 0xFA)) {
        // The loops start at 1 because 00h is drawn as a blank, the same as 20h.
        EXPECT_NE(cwi2::kGlyphs[i], cwi2::kGlyphs[j]) << std::hex << i << " " << j;
      }
}

TEST(Cwi2, FromUnicodeInvertsTheCodePageAndAcceptsGlyphs) {
  for (int i = 0; i < 256; ++i) EXPECT_EQ(cwi2::FromUnicode(cwi2::kToUnicode[i]), i) << std::hex << i;
  for (int i = 1; i < 0x20; ++i)
    if (i != 0x07) {
      EXPECT_EQ(cwi2::FromUnicode(cwi2::kGlyphs[i]), i) << std::hex << i;
    }
  EXPECT_EQ(cwi2::FromUnicode(U'•'), 0xFA);  // the code page's own bullet wins
  EXPECT_EQ(cwi2::FromUnicode(U'⌂'), 0x7F);
  for (char32_t outside : {U'€', U'Œ', U'ã', U'õ', char32_t{0x10E4}, char32_t{0x10FFFF}})
    EXPECT_EQ(cwi2::FromUnicode(outside), std::nullopt) << static_cast<std::uint32_t>(outside);
}

TEST(Cwi2, Utf8RoundTripsOverAllBytes) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  auto back = cwi2::FromUtf8(cwi2::ToUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
  // 00h is left out: its glyph is a space and would come back as 20h. Every later byte therefore
  // sits one index lower.
  auto from_glyphs = cwi2::FromUtf8(cwi2::ToUtf8Glyphs(all.substr(1)));
  ASSERT_TRUE(from_glyphs.has_value());
  std::string expected = all.substr(1);
  expected[0x07 - 1] = static_cast<char>(0xFA);  // 07h shows the same bullet as FAh
  EXPECT_EQ(*from_glyphs, expected);
}

TEST(Cwi2, Utf8Output) {
  EXPECT_EQ(cwi2::ToUtf8("\x8F" "rv\xA1zt\x96r\x93 t\x81k\x94rf\xA3r\xA2g\x82p"), "Árvíztűrő tükörfúrógép");
  std::string out;
  // These take one, two, three and four bytes in UTF-8.
  for (char32_t cp : {U'A', U'é', U'€', U'😀'}) cwi2::AppendUtf8(out, cp);
  EXPECT_EQ(out, "Aé€😀");
  EXPECT_EQ(cwi2::ToUtf8Glyphs(std::string("\x00\x01", 2)), " ☺");
  EXPECT_EQ(cwi2::ToUtf8(std::string("\x00\x01", 2)), std::string("\x00\x01", 2));
}

TEST(Cwi2, FromUtf8ReportsTheOffendingOffset) {
  // Offsets count bytes, not characters, and point at the first byte of the bad sequence: the two
  // é before the last C3h take four bytes, so it is at 4.
  const struct {
    std::string in;
    std::size_t offset;
  } cases[] = {
      {"abc€def", 3},             // outside the code page
      {"ő\xE2\x82", 2},           // truncated sequence
      {"x\x80", 1},               // stray continuation byte
      {"\xC0\xAF", 0},            // overlong '/'
      {"ab\xED\xA0\x80", 2},      // a surrogate
      {"\xF4\x90\x80\x80", 0},    // beyond U+10FFFF
      {"\xFF", 0},
      {"éé\xC3", 4},              // truncated at the very end
  };
  for (const auto& c : cases) {
    // No case expects 999, so an offset that was not written shows up.
    std::size_t bad = 999;
    EXPECT_EQ(cwi2::FromUtf8(c.in, &bad), std::nullopt) << c.in;
    EXPECT_EQ(bad, c.offset) << c.in;
  }
  EXPECT_EQ(cwi2::FromUtf8("€"), std::nullopt);  // no offset wanted
  EXPECT_EQ(cwi2::FromUtf8(""), std::string());
}

TEST(Cwi2, CompileTimeLiteralsMatchTheRunTimeConverter) {
  constexpr auto u = "Beállítások ŐŰőű"_cwi;
  EXPECT_EQ(std::string(u.view()), *cwi2::FromUtf8("Beállítások ŐŰőű"));
  // One byte for each character; the same text takes 23 bytes in UTF-8.
  EXPECT_EQ(u.size(), 16u);
}

}  // namespace
