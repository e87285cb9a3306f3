// The picture show on a fresh machine: the picture at full brightness while it waits for
// the key, grey levels, the fade steps, the key, text mode after, and the failures.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pictures/picture_show.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "tests/pictures/pcx_fixture.h"
#include "tests/support/machine_fixture.h"

namespace {

using pcxtest::Bytes;

// The 8-bit palette of the fixture's standard tail.
std::array<std::uint8_t, 3> FileColour(int c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(c / 2)};
}

struct Dump {
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> dac;  // 6-bit
};

Dump ReadDump(const std::string& path) {
  std::string raw = kvtest::ReadFile(path);
  EXPECT_EQ(raw.size(), 64000u + 768u) << path;
  Dump d;
  d.pixels.assign(raw.begin(), raw.begin() + 64000);
  d.dac.assign(raw.begin() + 64000, raw.end());
  return d;
}

// The fade step s (0..16) whose DAC values the dump shows, or -1 when none fits.
int FadeStepOf(const Dump& d, bool grey) {
  for (int s = 0; s <= 16; ++s) {
    bool fits = true;
    for (int c = 0; c < 256 && fits; ++c) {
      auto rgb = FileColour(c);
      if (grey) rgb.fill(pictures::GreyLevel(rgb[0], rgb[1], rgb[2]));
      for (int k = 0; k < 3; ++k)
        fits = fits && d.dac[static_cast<std::size_t>(c * 3 + k)] == pictures::FadeComponent(rgb[static_cast<std::size_t>(k)], s);
    }
    if (fits) return s;
  }
  return -1;
}

class PictureShow : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test: ctest runs the tests of this fixture at the same time.
    dir_ = kvtest::ScratchDir(std::string("picture-show-") +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Bytes data = pcxtest::SolidRows(200, [](int r) { return static_cast<std::uint8_t>(r + 1); });
    kvtest::WriteFile(dir_ + "/GFX/TEST.PCX", pcxtest::AsString(pcxtest::MakePcx(320, data, pcxtest::StandardTail())));
  }
  int Show(const std::string& script, const std::string& name = "GFX\\TEST.PCX", std::uint8_t colour_flag = 1) {
    pc::MachineConfig config;
    config.issue_dir = dir_;
    kvtest::StartMachine(script, config);
    return kvtest::RunUntilHalt([&] { pictures::ShowPicture(pc::MakePString<255>(name), colour_flag); });
  }
  std::string dir_;
};

TEST_F(PictureShow, WaitsForTheKeyAtFullBrightnessThenLeavesTextMode) {
  for (std::uint8_t flag : {1, 7, 0}) {
    std::string dump = dir_ + "/at-key.bin";
    ASSERT_EQ(Show("wait:40 dump:" + dump + " Enter", "gfx\\test.pcx", flag), -1);
    EXPECT_EQ(pc::BiosVideoMode(), pc::kModeText80);
    Dump d = ReadDump(dump);
    EXPECT_EQ(d.pixels[0], 1);
    EXPECT_EQ(d.pixels[199 * 320 + 319], 200);
    EXPECT_EQ(FadeStepOf(d, flag == 0), 16) << int{flag};
  }
  // Spot values: (255, 0, 127) at full brightness is (63, 0, 31); in grey, 127 -> 31.
  Show("wait:40 dump:" + dir_ + "/c.bin Enter");
  Dump colour = ReadDump(dir_ + "/c.bin");
  EXPECT_EQ(colour.dac[255 * 3], 63);
  EXPECT_EQ(colour.dac[255 * 3 + 1], 0);
  EXPECT_EQ(colour.dac[255 * 3 + 2], 31);
}

TEST_F(PictureShow, EveryFadeStepShowsOneLevelOfThePalette) {
  // Dumps taken between retraces: during the fade-in, then after Enter (frame 33) during
  // the fade-out, which ends about 16 frames later.
  for (std::uint8_t flag : {1, 0}) {
    std::vector<std::string> fade_in, fade_out;
    std::string script;
    for (int i = 0; i < 8; ++i) {
      fade_in.push_back(dir_ + "/in" + std::to_string(i) + ".bin");
      script += "wait:2 dump:" + fade_in.back() + " ";
    }
    script += "wait:17 Enter ";
    for (int i = 0; i < 7; ++i) {
      fade_out.push_back(dir_ + "/out" + std::to_string(i) + ".bin");
      script += "wait:2 dump:" + fade_out.back() + " ";
    }
    ASSERT_EQ(Show(script, "GFX\\TEST.PCX", flag), -1);
    std::vector<int> steps;
    for (const auto& path : fade_in) steps.push_back(FadeStepOf(ReadDump(path), flag == 0));
    for (const auto& path : fade_out) steps.push_back(FadeStepOf(ReadDump(path), flag == 0));
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_GE(steps[i], 0) << "dump " << i << " is no fade step";
    for (std::size_t i = 1; i < 8; ++i) EXPECT_GT(steps[i], steps[i - 1]) << "fade-in, dump " << i;
    EXPECT_LT(steps[0], 4);
    for (std::size_t i = 9; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]) << "fade-out, dump " << i;
    EXPECT_LT(steps[8], 16);
    EXPECT_LT(steps.back(), 4);
  }
}

TEST_F(PictureShow, TallerPictureShowsItsFirst200RowsAndTheFilesLastPalette) {
  // 260 rows of plain pixel bytes: the decoding ends in the 16th chunk and the rest of the
  // file, 18 kB, is tail; the palette is still its last 768 bytes.
  Bytes data;
  for (int row = 0; row < 260; ++row) data.insert(data.end(), 320, static_cast<std::uint8_t>(row % 190));
  kvtest::WriteFile(dir_ + "/GFX/TALL.PCX", pcxtest::AsString(pcxtest::MakePcx(320, data, pcxtest::StandardTail())));
  ASSERT_EQ(Show("wait:40 dump:" + dir_ + "/tall.bin Enter", "GFX\\TALL.PCX"), -1);
  Dump d = ReadDump(dir_ + "/tall.bin");
  EXPECT_EQ(d.pixels[0], 0);
  EXPECT_EQ(d.pixels[199 * 320], 199 % 190);
  EXPECT_EQ(d.pixels[189 * 320 + 319], 189);
  EXPECT_EQ(FadeStepOf(d, false), 16);
}

TEST_F(PictureShow, ExtendedKeyIsTakenWhole) {
  ASSERT_EQ(Show("wait:40 Up"), -1);
  EXPECT_EQ(pc::Machine().keyboard.count, 0);
  EXPECT_FALSE(pc::Machine().keyboard.pending_scan);
}

TEST_F(PictureShow, NoPaletteShowsBlackThroughout) {
  Bytes data = pcxtest::SolidRows(200, [](int) { return std::uint8_t{9}; });
  kvtest::WriteFile(dir_ + "/GFX/NOPAL.PCX", pcxtest::AsString(pcxtest::MakePcx(320, data, {})));
  ASSERT_EQ(Show("wait:40 dump:" + dir_ + "/np.bin Enter", "GFX\\NOPAL.PCX"), -1);
  Dump d = ReadDump(dir_ + "/np.bin");
  EXPECT_EQ(d.pixels[12345], 9);
  EXPECT_EQ(std::count(d.dac.begin(), d.dac.end(), 0), 768);
}

TEST_F(PictureShow, MissingFileStopsWithRunTimeError2) {
  ::testing::internal::CaptureStderr();
  int code = Show("wait:40 Enter", "GFX\\NINCS.PCX");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_NE(err.find("GFX\\NINCS.PCX"), std::string::npos) << err;
  EXPECT_NE(err.find("file not found"), std::string::npos) << err;
  // The display stays in mode 13h with every colour black.
  EXPECT_EQ(pc::BiosVideoMode(), pc::kModeVga320);
  const auto& dac = pc::Machine().dac.rgb;
  EXPECT_EQ(std::count(dac.begin(), dac.end(), 0), 768);
}

TEST(PictureArithmetic, GreyLevels) {
  struct Case {
    std::uint8_t r, g, b, grey, shown;
  };
  for (Case c : {Case{255, 0, 0, 85, 21}, Case{10, 20, 31, 20, 5}, Case{255, 255, 255, 255, 63}, Case{0, 0, 1, 0, 0},
                 Case{0, 1, 1, 1, 0}}) {
    EXPECT_EQ(pictures::GreyLevel(c.r, c.g, c.b), c.grey) << int{c.r} << "," << int{c.g} << "," << int{c.b};
    EXPECT_EQ(pictures::FadeComponent(c.grey, 16), c.shown);
  }
}

TEST(PictureArithmetic, FadeSteps) {
  struct Case {
    std::uint8_t value;
    int step;
    std::uint8_t written;
  };
  for (Case c : {Case{255, 1, 4}, Case{255, 8, 32}, Case{255, 16, 63}, Case{255, 0, 0}, Case{128, 16, 32},
                 Case{3, 16, 0}}) {
    EXPECT_EQ(pictures::FadeComponent(c.value, c.step), c.written) << int{c.value} << " at step " << c.step;
  }
  for (int s = 0; s <= 16; ++s) EXPECT_EQ(pictures::FadeComponent(3, s), 0) << s;
  // Step 16 is the value in 6 bits, for every value.
  for (int v = 0; v < 256; ++v) EXPECT_EQ(pictures::FadeComponent(static_cast<std::uint8_t>(v), 16), v / 4) << v;
}

}  // namespace
