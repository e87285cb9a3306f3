// The reader's picture entries with the sample pictures: the series "Évszakok" shows its
// target, then GFX6 and GFX7, each with its own key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/pcx_decoder.h"
#include "tests/support/machine_fixture.h"

namespace {

const std::string kSampleIssue = std::string(KV_BUILD_DIR) + "/issue-ix";

std::vector<std::uint8_t> Pixels(const std::string& pcx_path) {
  std::string s = kvtest::ReadFile(pcx_path);
  std::vector<std::uint8_t> screen(pictures::kScreenBytes, 0);
  pictures::Palette palette{};
  pictures::DecodePcxFile(std::vector<std::uint8_t>(s.begin(), s.end()), screen, palette);
  return screen;
}

std::vector<std::uint8_t> DumpPixels(const std::string& path) {
  std::string s = kvtest::ReadFile(path);
  EXPECT_EQ(s.size(), 64000u + 768u) << path;
  return std::vector<std::uint8_t>(s.begin(), s.begin() + std::min<std::size_t>(s.size(), 64000));
}

TEST(PictureSeries, ShowsTheTargetThenGfx6ThenGfx7) {
  std::string dir = kvtest::ScratchDir("picture-series");
  for (int n = 1; n <= 8; ++n) {
    std::string name = "GFX/GFX" + std::to_string(n) + ".PCX";
    kvtest::WriteFile(dir + "/" + name, kvtest::ReadFile(kSampleIssue + "/" + name));
  }
  // The title picture, then the fourth root entry (the pictures), its fourth entry.
  std::string keys = "wait:30 Enter wait:5 Down Down Down Enter Down Down Down Enter";
  for (int i = 1; i <= 3; ++i) keys += " wait:40 dump:" + dir + "/show" + std::to_string(i) + ".bin Enter";
  keys += " wait:30 dump:" + dir + "/menu.txt";
  auto r = kvtest::RunProgram("reader/kelvarondis9", {"--host=headless", "--issue=" + dir, "--keys=" + keys, "s"});
  EXPECT_EQ(r.exit_code, 124) << r.err;  // the script ends in the menu
  EXPECT_EQ(DumpPixels(dir + "/show1.bin"), Pixels(dir + "/GFX/GFX5.PCX"));
  EXPECT_EQ(DumpPixels(dir + "/show2.bin"), Pixels(dir + "/GFX/GFX6.PCX"));
  EXPECT_EQ(DumpPixels(dir + "/show3.bin"), Pixels(dir + "/GFX/GFX7.PCX"));
  // Back in the picture menu, in text mode.
  EXPECT_NE(kvtest::ReadFile(dir + "/menu.txt").find("Évszakok"), std::string::npos);
}

}  // namespace

namespace {

TEST(PictureSeries, AMissingTitlePictureEndsTheReaderWithItsDosError) {
  struct Case {
    bool gfx_directory;
    int exit_code;
    const char* reason;
  };
  for (Case c : {Case{true, 2, "file not found"}, Case{false, 3, "path not found"}}) {
    std::string dir = kvtest::ScratchDir("picture-missing");
    if (c.gfx_directory) kvtest::WriteFile(dir + "/GFX/OTHER.TXT", "");
    auto r = kvtest::RunProgram("reader/kelvarondis9", {"--host=headless", "--issue=" + dir, "--keys=wait:30 Enter", "s"});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find("GFX\\GFX"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

}  // namespace
