// Start-up of the issue IX build: the title picture before the menu screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/machine.h"
#include "platform/random.h"
#include "reader/reader_shell.h"
#include "settings/settings.h"
#include "tests/support/machine_fixture.h"

namespace {

// The picture is chosen from a number of 1 to 100 in bands of 10, 10 and 80 values. The table
// checks both ends of each band, where an off-by-one would show first: 10 still gives GFX1, 11
// already gives GFX2.
TEST(TitlePicture, TenTenAndEightyPercent) {
  const struct {
    std::uint32_t r;
    const char* name;
  } cases[] = {{1, "GFX\\GFX1.PCX"},  {10, "GFX\\GFX1.PCX"}, {11, "GFX\\GFX2.PCX"},
               {20, "GFX\\GFX2.PCX"}, {21, "GFX\\GFX3.PCX"}, {100, "GFX\\GFX3.PCX"}};
  for (const auto& c : cases) EXPECT_EQ(reader::TitlePictureName(c.r), c.name) << c.r;
  int counts[3] = {};
  // Index 7 of the name is the digit before ".PCX", so r = 11 gives '2' - '1' = 1 and raises
  // counts[1].
  for (std::uint32_t r = 1; r <= 100; ++r) ++counts[reader::TitlePictureName(r)[7] - '1'];
  EXPECT_EQ(counts[0], 10);
  EXPECT_EQ(counts[1], 10);
  EXPECT_EQ(counts[2], 80);
}

TEST(StartReader, ShowsATitlePictureThenTheMenuScreen) {
  const std::string sample = std::string(KV_BUILD_DIR) + "/issue-ix";
  ASSERT_TRUE(std::filesystem::exists(sample + "/GFX")) << "the build made no sample pictures in " << sample;
  const std::string dir = kvtest::ScratchDir("start-up-ix");
  std::filesystem::copy(sample + "/GFX", dir + "/GFX", std::filesystem::copy_options::recursive);
  pc::MachineConfig config;
  config.issue_dir = dir;
  config.args = {"s"};
  kvtest::StartMachine("wait:300 Space", config);
  const std::uint64_t draws = pc::RandomDraws();
  ASSERT_EQ(kvtest::RunUntilHalt([] { reader::StartReader(); }), -1);
  EXPECT_GT(pc::RandomDraws(), draws);
  EXPECT_EQ(pc::Machine().video.mode, pc::kModeText80);
  EXPECT_EQ(kvtest::ScreenRow(1).substr(0, 48), std::string(33, ' ') + "Kelvarondis IX.");
}

TEST(StartReader, AMissingTitlePictureEndsTheProgram) {
  pc::MachineConfig config;
  config.issue_dir = kvtest::ScratchDir("start-up-ix-empty");
  // The directory exists but is empty, so that the file is what is missing: DOS tells error 2,
  // file not found, from error 3, path not found.
  std::filesystem::create_directory(config.issue_dir + "/GFX");
  config.args = {"s"};
  kvtest::StartMachine("Space", config);
  EXPECT_EQ(kvtest::RunUntilHalt([] { reader::StartReader(); }), 2);  // file not found
}

}  // namespace
