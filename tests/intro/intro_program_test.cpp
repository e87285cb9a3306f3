// The real kelvarondis-intro, headless: the no-card message, the picture and scroller,
// the music in the WAV, Esc, and a missing picture after the music has started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/pcx_decoder.h"
#include "tests/support/machine_fixture.h"

namespace {

const std::string kIntro = "intro/kelvarondis-intro";
const std::string kSampleIssue = std::string(KV_BUILD_DIR) + "/issue-ix";

// A scratch issue holding the named files of the sample issue.
std::string IssueWith(const std::string& name, const std::vector<std::string>& files) {
  std::string dir = kvtest::ScratchDir(name);
  for (const auto& f : files) kvtest::WriteFile(dir + "/" + f, kvtest::ReadFile(kSampleIssue + "/" + f));
  return dir;
}

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
};

Wav ReadWav(const std::string& path) {
  std::string b = kvtest::ReadFile(path);
  Wav w;
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0) return w;
  for (std::size_t pos = 12; pos + 8 <= b.size();) {
    std::uint32_t size;
    std::memcpy(&size, b.data() + pos + 4, 4);
    std::string id = b.substr(pos, 4);
    if (id == "fmt ") {
      std::uint16_t ch;
      std::uint32_t rate;
      std::memcpy(&ch, b.data() + pos + 10, 2);
      std::memcpy(&rate, b.data() + pos + 12, 4);
      w.channels = ch;
      w.rate = static_cast<int>(rate);
    } else if (id == "data") {
      std::size_t n = std::min<std::size_t>(size, b.size() - pos - 8) / 2;
      w.samples.resize(n);
      std::memcpy(w.samples.data(), b.data() + pos + 8, n * 2);
    }
    pos += 8 + size + (size & 1);
  }
  return w;
}

TEST(IntroProgram, WithoutASoundCardOnlyTheMessage) {
  // No picture in this issue: it is never opened.
  std::string dir = IssueWith("intro-no-card", {"ZELMORI.MOD"});
  for (const std::vector<std::string>& extra : {std::vector<std::string>{"--no-sound"}, std::vector<std::string>{}}) {
    std::string issue = extra.empty() ? kvtest::ScratchDir("intro-no-module") : dir;
    auto r = kvtest::RunProgram(kIntro, [&] {
      std::vector<std::string> args{"--host=headless", "--issue=" + issue, "--dump=" + issue + "/screen.bin"};
      args.insert(args.end(), extra.begin(), extra.end());
      return args;
    }());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Nincs hangkártyád! Kilépek.\n");
    EXPECT_EQ(r.err, "");
    // Still the text screen, blank: 4000 bytes of spaces in 07h.
    std::string screen = kvtest::ReadFile(issue + "/screen.bin");
    ASSERT_EQ(screen.size(), 4000u);
    for (std::size_t i = 0; i < screen.size(); i += 2) {
      ASSERT_EQ(screen[i], ' ') << i;
      ASSERT_EQ(screen[i + 1], 7) << i;
    }
  }
}

TEST(IntroProgram, ShowsThePictureAndScrollsUntilEscIsHeld) {
  std::string dir = kvtest::ScratchDir("intro-run");
  std::string wav = dir + "/music.wav";
  auto r = kvtest::RunProgram(kIntro, {"--host=headless", "--issue=" + kSampleIssue, "--audio-out=" + wav,
                                       "--keys=wait:120 dump:" + dir + "/at120.bin hold:Esc:2",
                                       "--dump=" + dir + "/end.bin"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // At frame 120 the picture and the scroller: rows 0-181 are the picture's, DAC entry 7
  // is green, and the band holds only colour 0 and the green text.
  std::string at_text = kvtest::ReadFile(dir + "/at120.bin");
  std::vector<std::uint8_t> at(at_text.begin(), at_text.end());
  ASSERT_EQ(at.size(), 64000u + 768u);
  std::string pcx = kvtest::ReadFile(kSampleIssue + "/ZELMORI.PCX");
  std::vector<std::uint8_t> screen(64000);
  pictures::Palette palette{};
  ASSERT_TRUE(pictures::DecodePcxFile(std::vector<std::uint8_t>(pcx.begin(), pcx.end()), screen, palette));
  EXPECT_TRUE(std::equal(screen.begin(), screen.begin() + 182 * 320, at.begin()));
  for (int c = 0; c < 256; ++c)
    for (int k = 0; k < 3; ++k) {
      int expected = c == 7 ? (k == 1 ? 63 : 0) : palette[static_cast<std::size_t>(c * 3 + k)] / 4;
      ASSERT_EQ(at[64000 + static_cast<std::size_t>(c * 3 + k)], expected) << c;
    }
  int green = 0;
  for (std::size_t i = 182 * 320; i < 64000; ++i) {
    ASSERT_TRUE(at[i] == 0 || at[i] == 7) << i;
    green += at[i] == 7;
    if (at[i] == 7) {
      ASSERT_TRUE(i >= 185 * 320 && i < 193 * 320) << "text on row " << i / 320;
    }
  }
  EXPECT_GT(green, 50);
  // After Esc, text mode 3.
  EXPECT_EQ(kvtest::ReadFile(dir + "/end.bin").size(), 4000u);
  // The music played from the start to the end: about 122 frames of non-silent sound.
  Wav w = ReadWav(wav);
  ASSERT_GT(w.rate, 0);
  ASSERT_EQ(w.channels, 2);
  double seconds = static_cast<double>(w.samples.size()) / 2 / w.rate;
  EXPECT_NEAR(seconds, 122 / 70.086, 0.1);
  std::size_t loud = std::count_if(w.samples.begin(), w.samples.end(), [](std::int16_t s) { return s > 1000 || s < -1000; });
  EXPECT_GT(loud, w.samples.size() / 10);
}

TEST(IntroProgram, EscIsSeenOnlyWhileHeld) {
  // The scroller's passes meet the retraces of frames 1 to 7; the 8th pass prints and
  // waits for frames 8 and 9. An Esc held for frame 7 ends the intro; one pressed at
  // frame 8 is released before that pass reads the port, and the intro runs on until
  // the frame limit.
  struct Case {
    int press_frame;
    int exit_code;
    std::size_t dump_size;
  };
  for (Case c : {Case{7, 0, 4000}, Case{8, 124, 64000 + 768}}) {
    std::string dir = kvtest::ScratchDir("intro-esc");
    auto r = kvtest::RunProgram(kIntro, {"--host=headless", "--issue=" + kSampleIssue, "--max-frames=100",
                                         "--keys=wait:" + std::to_string(c.press_frame) + " Esc",
                                         "--dump=" + dir + "/end.bin"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.press_frame << ": " << r.err;
    EXPECT_EQ(kvtest::ReadFile(dir + "/end.bin").size(), c.dump_size) << c.press_frame;
  }
}

TEST(IntroProgram, MissingPictureAfterTheMusicStarted) {
  std::string dir = IssueWith("intro-no-picture", {"ZELMORI.MOD"});
  auto r = kvtest::RunProgram(kIntro, {"--host=headless", "--issue=" + dir, "--keys=hold:Esc:2",
                                       "--dump=" + dir + "/end.bin", "--audio-out=" + dir + "/m.wav"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("ZELMORI.PCX"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Nincs"), std::string::npos);
  // Mode 13h with a black DAC.
  std::string end = kvtest::ReadFile(dir + "/end.bin");
  ASSERT_EQ(end.size(), 64000u + 768u);
  EXPECT_EQ(std::count(end.begin() + 64000, end.end(), '\0'), 768);
  EXPECT_TRUE(std::filesystem::exists(dir + "/m.wav"));
}

}  // namespace
