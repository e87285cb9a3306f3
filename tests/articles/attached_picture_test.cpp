// The attached picture: the 40000-byte buffer, its loading, and the picture view in the
// CGA 640x200 two-colour mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "articles/articles.h"
#include "issues/issue_table.h"
#include "platform/machine.h"
#include "platform/video_memory.h"
#include "tests/articles/article_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr int kRowBytes = articles::kPictureRowBytes;

// A picture whose every row names itself: its first two bytes are the row number.
std::string NumberedPicture(std::uint8_t fill, int bytes = articles::kPictureBytes) {
  std::string s(static_cast<std::size_t>(bytes), static_cast<char>(fill));
  for (int row = 0; row * kRowBytes < bytes; ++row) {
    s[static_cast<std::size_t>(row * kRowBytes)] = static_cast<char>(row & 0xFF);
    if (row * kRowBytes + 1 < bytes) s[static_cast<std::size_t>(row * kRowBytes + 1)] = static_cast<char>(row >> 8);
  }
  return s;
}

std::string Buffer() {
  const auto& b = articles::AttachedPictureBuffer();
  return std::string(b.begin(), b.end());
}

void Load(const char* stem) { articles::LoadAttachedPicture(pc::MakePString<20>(stem)); }

// The buffer lives for the whole run; each case starts from a known picture.
TEST(LoadAttachedPicture, FillsTheBufferAndKeepsItWhenTheFileIsMissingOrShort) {
  const std::string dir = arttest::PrepareReader("picture-load", "");
  const std::string first = NumberedPicture(0x11);
  kvtest::WriteFile(dir + "/DAT/ELSO2", first);
  Load("DAT\\ELSO");
  EXPECT_EQ(Buffer(), first);

  // A missing file leaves the previous picture.
  Load("DAT\\NINCS");
  EXPECT_EQ(Buffer(), first);

  // A short file overwrites only the bytes it holds, also a part of a row.
  const std::string part(130, '\x5A');
  kvtest::WriteFile(dir + "/DAT/ROVID2", part);
  Load("DAT\\ROVID");
  EXPECT_EQ(Buffer(), part + first.substr(130));

  // Bytes beyond the first 40000 are not read; the name is the stem followed by "2".
  const std::string second = NumberedPicture(0x22);
  kvtest::WriteFile(dir + "/DAT/HOSSZU2", second + std::string(500, '\x77'));
  kvtest::WriteFile(dir + "/DAT/HOSSZU1", std::string(40000, '\x66'));
  Load("DAT\\HOSSZU");
  EXPECT_EQ(Buffer(), second);
}

// Even lines go to B800h, odd lines to BA00h (B800h + 2000h), 80 bytes each.
TEST(DrawAttachedPicture, InterleavesTheLinesOverTheTwoBanks) {
  pc::MachineConfig no_mouse;  // the picture view hides the mouse cursor
  no_mouse.mouse_installed = false;
  const std::string dir = arttest::PrepareReader("picture-draw", "", no_mouse);
  const std::string picture = NumberedPicture(0x33);
  kvtest::WriteFile(dir + "/BILD2", picture);
  Load("BILD");
  for (int offset : {0, 10, 250}) {
    articles::DrawAttachedPicture(static_cast<std::int16_t>(offset));
    for (int y : {0, 1, 2, 3, 198, 199}) {
      const std::size_t at = static_cast<std::size_t>((y % 2) * 0x2000 + (y / 2) * kRowBytes);
      const std::string shown(reinterpret_cast<const char*>(pc::Segment(pc::kSegColourText).data()) + at, kRowBytes);
      EXPECT_EQ(shown, picture.substr(static_cast<std::size_t>((offset + y) * kRowBytes), kRowBytes))
          << "offset " << offset << " line " << y;
    }
  }
}

// The buffer row on the first screen line of a CGA dump.
int FirstRowOf(const std::string& dump_path) {
  const std::string dump = kvtest::ReadFile(dump_path);
  EXPECT_EQ(dump.size(), 16384u);
  if (dump.size() < 2) return -1;
  return static_cast<std::uint8_t>(dump[0]) | static_cast<std::uint8_t>(dump[1]) << 8;
}

std::string Repeat(const std::string& token, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += token + " ";
  return s;
}

// "+" and "-" move in steps of 10 between 0 and 250; only space leaves, Esc does not.
TEST(PictureView, ScrollsBetweenTheLimitsAndLeavesOnlyBySpace) {
  const std::string scratch = arttest::TestDir("picture-view-dumps");
  auto dump = [&scratch](const std::string& n) { return "dump:" + scratch + "/" + n + ".bin "; };
  const std::string script = "Space " + dump("start") + "- " + dump("minus-at-0") + "+ " + dump("plus-1") +
                             Repeat("+", 24) + dump("plus-25") + "+ " + dump("plus-26") + "- " + dump("minus") +
                             "Esc Enter Down x " + dump("ignored") + "Space Esc";
  const std::string dir = arttest::PrepareReader("picture-view", script);
  kvtest::WriteFile(dir + "/DAT/CIKK2", NumberedPicture(0x44));
  kvtest::WriteFile(dir + "/DAT/CIKK1", arttest::NumberedArticle(40));
  issues::Entry(2).title = pc::MakePString<60>("Kepes cikk");
  Load("DAT\\CIKK");
  ASSERT_EQ(kvtest::RunUntilHalt(
                [] { articles::OpenArticle(pc::MakePString<255>("DAT\\CIKK1"), 2, true, true); }),
            -1);
  EXPECT_EQ(FirstRowOf(scratch + "/start.bin"), 0);
  EXPECT_EQ(FirstRowOf(scratch + "/minus-at-0.bin"), 0);
  EXPECT_EQ(FirstRowOf(scratch + "/plus-1.bin"), 10);
  EXPECT_EQ(FirstRowOf(scratch + "/plus-25.bin"), 250);
  EXPECT_EQ(FirstRowOf(scratch + "/plus-26.bin"), 250);
  EXPECT_EQ(FirstRowOf(scratch + "/minus.bin"), 240);
  EXPECT_EQ(FirstRowOf(scratch + "/ignored.bin"), 240);
  // Back in text mode: the title line without the article's title, the status line,
  // the page at the same top line.
  EXPECT_EQ(pc::Machine().video.mode, pc::kModeText80);
  EXPECT_EQ(arttest::Cells(1, 1, 80), std::string(issues::Texts().title_left));
  EXPECT_EQ(arttest::Cells(25, 40, 45), "Vissza");
  EXPECT_EQ(arttest::Cells(25, 64, 67), "   1");
  EXPECT_EQ(arttest::Cells(2, 1, 7), "Zeile 1");
}

TEST(PictureView, KeepsTheTopLineAndPrintsNothing) {
  pc::MachineConfig config;
  config.printer = arttest::TestDir("picture-view-printer") + "/lpt1.out";
  const std::string dir = arttest::PrepareReader("picture-view-top", "PgDn Space P Down Space Esc", config);
  const pc::DosResult lpt = pc::DosCreate("LPT1");
  ASSERT_TRUE(lpt.ok());
  articles::SetPrinterChannel(static_cast<pc::DosHandle>(lpt.value));
  kvtest::WriteFile(dir + "/DAT/CIKK1", arttest::NumberedArticle(100));
  ASSERT_EQ(kvtest::RunUntilHalt(
                [] { articles::OpenArticle(pc::MakePString<255>("DAT\\CIKK1"), 2, true, true); }),
            -1);
  EXPECT_EQ(arttest::Cells(25, 64, 67), "  21");
  EXPECT_EQ(arttest::Cells(2, 1, 8), "Zeile 21");
  EXPECT_FALSE(std::filesystem::exists(config.printer));
}

// Without an attached picture space does nothing.
TEST(PictureView, SpaceDoesNothingWithoutAPicture) {
  const std::string scratch = arttest::TestDir("picture-none-dumps");
  const std::string dir =
      arttest::PrepareReader("picture-none", "Space dump:" + scratch + "/after.bin Esc");
  kvtest::WriteFile(dir + "/DAT/CIKK1", arttest::NumberedArticle(10));
  ASSERT_EQ(kvtest::RunUntilHalt(
                [] { articles::OpenArticle(pc::MakePString<255>("DAT\\CIKK1"), 2, true, false); }),
            -1);
  EXPECT_EQ(kvtest::ReadFile(scratch + "/after.bin").size(), 4000u);
}

}  // namespace
