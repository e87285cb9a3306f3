// The README's batch screenshot examples, with the same scripts: they must show what the
// README says they show.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/machine_fixture.h"

namespace {

// Runs the reader programs on the headless host with scripted keys, has them dump the screen to a
// scratch directory, and checks the dumps. PNG dumps are checked for their size only, while text
// dumps are searched for words that must be on the screen. Scripts that never leave the reader
// expect exit code 124, and the one ending in two Esc expects 0. The last test reads a raw dump
// instead, to compare picture bytes and palette.
const std::string kIssueIx = std::string(KV_BUILD_DIR) + "/issue-ix";
const std::string kIssueViii = std::string(KV_BUILD_DIR) + "/issue-viii";

// Only the header is read, so a file with the right size but damaged pixel data still passes. A
// missing file or one that is not a PNG gives false.
bool IsPng(const std::string& path, unsigned width, unsigned height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  const bool ok = image.width == width && image.height == height;
  // Needed because the read is never finished, which would otherwise release libpng's state.
  png_image_free(&image);
  return ok;
}

TEST(ReadmeScreenshots, RootMenuOfIssueIx) {
  const std::string dir = kvtest::ScratchDir("shots");
  // One run for each format: the extension is all that differs, so both dumps come from the same
  // script.
  for (const char* ext : {".png", ".txt"}) {
    const auto r = kvtest::RunProgram("reader/kelvarondis9", {"--host=headless", "--issue=" + kIssueIx, "s",
                                                              "--keys=Space", "--dump=" + dir + "/root" + ext});
    EXPECT_EQ(r.exit_code, 124) << r.err;
  }
  EXPECT_TRUE(IsPng(dir + "/root.png", 720, 400));
  const std::string text = kvtest::ReadFile(dir + "/root.txt");
  EXPECT_NE(text.find("Állítsd föl! (Set up!)"), std::string::npos) << text;
  EXPECT_NE(text.find("Huss, a csigák szétszaladtak..."), std::string::npos) << text;
}

TEST(ReadmeScreenshots, SecondPageOfTheFirstArticle) {
  const std::string dir = kvtest::ScratchDir("shots");
  for (const char* ext : {".png", ".txt"}) {
    // The dump stands inside the key script, ahead of the two Esc, so it catches the page before
    // the reader is left.
    const auto r = kvtest::RunProgram(
        "reader/kelvarondis9",
        {"--host=headless", "--issue=" + kIssueIx, "s",
         std::string("--keys=Space Enter PgDn dump:") + dir + "/page" + ext + " Esc Esc"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  EXPECT_TRUE(IsPng(dir + "/page.png", 720, 400));
  const std::string text = kvtest::ReadFile(dir + "/page.txt");
  // Only the top row may satisfy the next check; without a newline this would be the whole text.
  const std::string first_row = text.substr(0, text.find('\n'));
  EXPECT_NE(first_row.find(" Start "), std::string::npos) << text;
  EXPECT_NE(text.find("Sor:   21"), std::string::npos) << text;
}

TEST(ReadmeScreenshots, StoriesMenuOfIssueViii) {
  const std::string dir = kvtest::ScratchDir("shots");
  const auto r = kvtest::RunProgram("reader/kelvarondis8", {"--host=headless", "--issue=" + kIssueViii, "s",
                                                            "--keys=Down Down Enter", "--dump=" + dir + "/stories.txt"});
  EXPECT_EQ(r.exit_code, 124) << r.err;
  EXPECT_NE(kvtest::ReadFile(dir + "/stories.txt").find("Ködvándor : A harmadik pecsét"), std::string::npos);
}

// The title picture half faded in at 12:00: another picture than at the default time.
TEST(ReadmeScreenshots, TheTitlePictureHalfFadedInAtAnotherTime) {
  const std::string dir = kvtest::ScratchDir("shots");
  std::string pictures[2];
  for (int i = 0; i < 2; ++i) {
    const std::string path = dir + "/fade" + std::to_string(i) + ".bin";
    // Both runs wait equally long, so the time is the only setting that can change the picture.
    const auto r = kvtest::RunProgram("reader/kelvarondis9", {"--host=headless", "--issue=" + kIssueIx, "s",
                                                              i == 0 ? "--time=12:00:00" : "--time=09:00:00",
                                                              "--keys=wait:10 dump:" + path});
    EXPECT_EQ(r.exit_code, 124) << r.err;
    const std::string bin = kvtest::ReadFile(path);
    // Must stop the test on a mismatch: the code below cuts the dump at byte 64000 and needs
    // palette bytes after it.
    ASSERT_EQ(bin.size(), 64000u + 768u);
    pictures[i] = bin.substr(0, 64000);
    if (i == 0) {
      // The brightest component of the palette on its way from 0 to 63.
      const std::string dac = bin.substr(64000);
      const int brightest = static_cast<unsigned char>(*std::max_element(dac.begin(), dac.end()));
      // A maximum of 17 to 47 passes; 0 or 63, either end of the fade, fails.
      EXPECT_GT(brightest, 16);
      EXPECT_LT(brightest, 48);
    }
  }
  // The palettes were cut off, so a different fade level alone cannot satisfy this.
  EXPECT_NE(pictures[0], pictures[1]);
}

}  // namespace
