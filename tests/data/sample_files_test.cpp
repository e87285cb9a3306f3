// The pictures and music made at build time, and the PCX encoder.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "pictures/pcx_decoder.h"
#include "tests/pictures/pcx_fixture.h"
#include "tests/support/machine_fixture.h"
#include "pictures/pcx_encoder.h"

namespace {

using pcxtest::Bytes;

// Paths are taken from the build directory, so these tests read what the build has already made;
// they don't generate it.
std::string Built(const std::string& rel) { return std::string(KV_BUILD_DIR) + "/" + rel; }

Bytes ReadBytes(const std::string& path) {
  std::string s = kvtest::ReadFile(path);
  return Bytes(s.begin(), s.end());
}

// The screen starts as all zeros, so a pixel the decoder doesn't write reads as colour 0.
// has_palette keeps the decoder's result and is to be checked before the palette is relied on.
struct Picture {
  std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(pictures::kScreenBytes, 0);
  pictures::Palette palette{};
  bool has_palette = false;
};

Picture DecodeFile(const std::string& path) {
  Picture p;
  p.has_palette = pictures::DecodePcxFile(ReadBytes(path), p.screen, p.palette);
  return p;
}

TEST(SamplePictures, AreFullStandardPicturesEachOfTheirOwn) {
  std::set<std::vector<std::uint8_t>> seen;
  for (const char* name : {"GFX/GFX1.PCX", "GFX/GFX2.PCX", "GFX/GFX3.PCX", "GFX/GFX4.PCX", "GFX/GFX5.PCX",
                           "GFX/GFX6.PCX", "GFX/GFX7.PCX", "GFX/GFX8.PCX", "ZELMORI.PCX"}) {
    Bytes file = ReadBytes(Built("issue-ix/") + name);
    // A PCX file has a 128-byte header and, for 256 colours, a 769-byte tail: one marker byte and
    // 256 * 3 palette bytes. This must be an assertion, since size() - 769 below would wrap round
    // on a shorter file.
    ASSERT_GT(file.size(), 128u + 769u) << name;
    EXPECT_EQ(file[0], 0x0A) << name;
    EXPECT_EQ(file[1], 5) << name;
    EXPECT_EQ(file[3], 8) << name;
    // Bytes 66 and 67 hold the bytes per row, low byte first: 40h and 01h give 64 + 256 = 320.
    EXPECT_EQ(file[66] | (file[67] << 8), 320) << name;
    EXPECT_EQ(file[file.size() - 769], 0x0C) << name;
    // The picture data ends exactly at the marker byte: 200 rows, tail of 769.
    pictures::PcxReading reading;
    std::vector<std::uint8_t> screen(pictures::kScreenBytes, 0);
    // Feeding 4096 bytes at a time makes `reading` carry its state over chunk borders, where a run
    // count may be split from its value.
    for (std::size_t pos = 0; pos < file.size(); pos += 4096)
      pictures::FeedPcxChunk(reading, std::span(file).subspan(pos, std::min<std::size_t>(4096, file.size() - pos)), screen);
    EXPECT_TRUE(pictures::PcxPictureDone(reading.decoder)) << name;
    EXPECT_EQ(reading.tail_bytes, 769u) << name;
    std::set<std::uint8_t> colours(screen.begin(), screen.end());
    EXPECT_GT(colours.size(), 100u) << name << ": a picture of many colours";
    EXPECT_TRUE(seen.insert(screen).second) << name << " repeats another picture";
  }
}

TEST(SamplePictures, IntroPictureLeavesTheBandAndColour7) {
  for (const char* issue : {"issue-ix", "issue-viii"}) {
    Picture p = DecodeFile(Built(issue) + "/ZELMORI.PCX");
    ASSERT_TRUE(p.has_palette) << issue;
    // Row 182 begins at pixel 182 * 320 = 58240; the 18 rows from there down must be colour 0.
    EXPECT_TRUE(std::all_of(p.screen.begin() + 182 * 320, p.screen.end(), [](std::uint8_t c) { return c == 0; }));
    EXPECT_EQ(p.palette[0] | p.palette[1] | p.palette[2], 0) << "colour 0 is black";
    EXPECT_EQ(std::count(p.screen.begin(), p.screen.begin() + 182 * 320, 7), 0) << "colour 7 is the scroller's";
  }
}

TEST(SampleMusic, IsAFourChannelModuleOfHalfAMinuteThatPlays) {
  for (const char* issue : {"issue-ix", "issue-viii"}) {
    Bytes mod = ReadBytes(Built(issue) + "/ZELMORI.MOD");
    ASSERT_GT(mod.size(), 1084u);
    // The tag sits at 1080, after a 20-byte title, 31 sample headers of 30 bytes, two single bytes
    // and a 128-byte order table.
    EXPECT_EQ(std::string(mod.begin() + 1080, mod.begin() + 1084), "M.K.");
    xmp_test_info info;
    ASSERT_EQ(xmp_test_module_from_memory(mod.data(), static_cast<long>(mod.size()), &info), 0);
    xmp_context ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(ctx, mod.data(), static_cast<long>(mod.size())), 0);
    xmp_module_info mi;
    xmp_get_module_info(ctx, &mi);
    EXPECT_EQ(mi.mod->chn, 4);
    EXPECT_EQ(mi.mod->ins, 31);
    EXPECT_GE(mi.seq_data[0].duration, 30000) << "milliseconds";
    ASSERT_EQ(xmp_start_player(ctx, 44100, 0), 0);
    // Three seconds of stereo make 44100 * 2 * 3 = 264600 samples. xmp_play_buffer takes its size
    // in bytes, hence the doubling below.
    std::vector<std::int16_t> buffer(44100 * 2 * 3);
    ASSERT_EQ(xmp_play_buffer(ctx, buffer.data(), static_cast<int>(buffer.size() * 2), 1), 0);
    int loud = 0;
    for (std::int16_t s : buffer) loud += (s > 2000 || s < -2000);
    EXPECT_GT(loud, 10000) << "three seconds of music are not silence";
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
}

TEST(SampleGenerator, MakesTheSameBytesEveryRun) {
  std::string a = kvtest::ScratchDir("gen-samples-ix"), b = kvtest::ScratchDir("gen-samples-viii");
  kvtest::ProgramResult r = kvtest::RunProgram("tools/gen/kv_gen_samples", {a, b});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* name : {"GFX/GFX1.PCX", "GFX/GFX4.PCX", "GFX/GFX8.PCX", "ZELMORI.PCX", "ZELMORI.MOD"})
    EXPECT_EQ(kvtest::ReadFile(a + "/" + name), kvtest::ReadFile(Built("issue-ix/") + name)) << name;
  EXPECT_EQ(kvtest::ReadFile(b + "/ZELMORI.MOD"), kvtest::ReadFile(Built("issue-viii/ZELMORI.MOD")));
}

TEST(PcxEncoder, RoundTripsThroughTheShowsDecoder) {
  std::vector<std::uint8_t> pixels(64000);
  for (int i = 0; i < 64000; ++i) {
    int x = i % 320, y = i / 320;
    // Runs longer than 63, single high values (C0h and more), and runs at a row's end.
    pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(y % 3 == 0 ? (x < 300 ? 0xC8 : y) : (x * 7 + y) & 0xFF);
  }
  std::array<std::uint8_t, 768> palette{};
  // The product wraps at 256, so entry 52 is 260 - 256 = 4. The values use all 8 bits, so a
  // palette cut to 6 bits on the way would not compare equal.
  for (int i = 0; i < 768; ++i) palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5);
  Bytes file = pictures::EncodePcx(pixels, palette);
  Picture p;
  p.has_palette = pictures::DecodePcxFile(file, p.screen, p.palette);
  EXPECT_EQ(p.screen, pixels);
  ASSERT_TRUE(p.has_palette);
  EXPECT_TRUE(std::equal(palette.begin(), palette.end(), p.palette.begin()));
  EXPECT_EQ(file[file.size() - 769], 0x0C);
}

}  // namespace
