// The scroller on a fresh machine in mode 13h: its texts, where each character lands, the
// band's shift, the line end, the wrap, its timing and Esc on port 60h.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "platform/bios.h"
#include "platform/cwi2.h"
#include "platform/fonts.h"
#include "platform/machine.h"
#include "platform/video_memory.h"
#include "tests/support/machine_fixture.h"

namespace {

using Screen = std::vector<std::uint8_t>;

Screen Vga() {
  auto seg = pc::Segment(pc::kSegVga);
  return Screen(seg.begin(), seg.begin() + 64000);
}

std::string Characters(std::uint32_t from, std::uint32_t to) {
  std::string s;
  for (std::uint32_t p = from; p <= to; ++p) s.push_back(static_cast<char>(intro::ScrollerCharacter(p)));
  return cwi2::ToUtf8(s);
}

TEST(ScrollerTexts, BoundariesOfTheFourTexts) {
  EXPECT_EQ(Characters(1, 9), "Üdvözlet ");
  EXPECT_EQ(Characters(229, 230), ", ");      // text 1 ends, text 2 goes on with the list
  EXPECT_EQ(Characters(231, 237), "a Ferde");
  EXPECT_EQ(Characters(461, 462), "! ");
  EXPECT_EQ(Characters(463, 476), "Kelvarondis IX");
  EXPECT_EQ(Characters(710, 711), "! ");
  EXPECT_EQ(Characters(712, 761), std::string(50, ' '));
  EXPECT_EQ(intro::kTextTotal, 761u);
  for (std::uint32_t p = 1; p <= intro::kTextTotal; ++p) ASSERT_NE(intro::ScrollerCharacter(p), '$') << p;
}

// An issue's own texts, from its contents file, take the place of the intro's; texts of
// the wrong length bring the intro's back.
TEST(ScrollerTexts, AnIssuesOwnTexts) {
  const std::array<std::string, 4> own = {std::string(229, 'a') + "A", "b" + std::string(231, 'c'),
                                          std::string(249, 'd'), std::string(49, ' ') + "e"};
  intro::UseScrollerTexts(own);
  EXPECT_EQ(Characters(229, 232), "aAbc");
  EXPECT_EQ(Characters(711, 713), "d  ");
  EXPECT_EQ(Characters(761, 761), "e");
  std::array<std::string, 4> short_one = own;
  short_one[2].pop_back();
  intro::UseScrollerTexts(short_one);
  EXPECT_EQ(Characters(1, 9), "Üdvözlet ");
}

class Scroller : public ::testing::Test {
 protected:
  void Start(const std::string& script = "") {
    kvtest::StartMachine(script);
    pc::BiosSetVideoMode(pc::kModeVga320);
  }
  // A pattern in every pixel, colour 7 and 0 left out, so drawn text stands out.
  void FillPattern() {
    auto seg = pc::Segment(pc::kSegVga);
    for (int i = 0; i < 64000; ++i) seg[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(8 + (i * 13 + i / 320) % 240);
  }
  // The screen after a pass from `before` that printed `ch`: the glyph at columns 312-319
  // of rows 185-192 in 7 on 0, then rows 183-192 moved one pixel left.
  static Screen Expected(Screen before, std::uint8_t ch, bool printed) {
    if (printed)
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
          before[static_cast<std::size_t>((185 + r) * 320 + 312 + c)] = (pc::kFont8x8[ch][static_cast<std::size_t>(r)] >> (7 - c)) & 1 ? 7 : 0;
    for (int y = 183; y <= 192; ++y) std::copy(before.begin() + y * 320 + 1, before.begin() + y * 320 + 320, before.begin() + y * 320);
    return before;
  }
};

TEST_F(Scroller, EachPassShiftsTheBandAndEveryEighthPrintsTheNextCharacter) {
  Start("wait:100");
  FillPattern();
  intro::ScrollerState state;
  for (int pass = 1; pass <= 9; ++pass) {
    Screen before = Vga();
    std::int64_t frame = pc::FrameNumber();
    ASSERT_TRUE(intro::RunScrollerPass(state));
    bool printed = pass == 8;
    EXPECT_EQ(Vga(), Expected(before, intro::ScrollerCharacter(1), printed)) << "pass " << pass;
    // A printing pass waits for two retraces, the others for one.
    EXPECT_EQ(pc::FrameNumber() - frame, printed ? 2 : 1) << "pass " << pass;
    EXPECT_EQ(state.position, pass >= 8 ? 1u : 0u);
  }
}

TEST_F(Scroller, CharactersAtTheLineEndAndTheWrap) {
  struct Case {
    std::uint32_t position_before;
    std::uint32_t position_after;
  };
  // 254 -> 255: the line end goes out first and changes no pixel; 760 -> 761 the last
  // space of text 4; 761 -> 1: the texts begin again.
  for (Case c : {Case{229, 230}, Case{230, 231}, Case{254, 255}, Case{462, 463}, Case{711, 712}, Case{760, 761},
                 Case{761, 1}}) {
    Start();
    FillPattern();
    intro::ScrollerState state{c.position_before, 7};
    Screen before = Vga();
    ASSERT_TRUE(intro::RunScrollerPass(state));
    EXPECT_EQ(state.position, c.position_after);
    EXPECT_EQ(state.frame_counter, 0u);
    EXPECT_EQ(Vga(), Expected(before, intro::ScrollerCharacter(c.position_after), true)) << c.position_before;
    // The cursor stands past the 40 columns of row 23: no wrap, no scroll.
    EXPECT_EQ(pc::Machine().video.cursor_row, 23);
    EXPECT_EQ(pc::Machine().video.cursor_col, 80);
  }
}

TEST_F(Scroller, EscCountsOnlyWhileHeld) {
  struct Case {
    std::uint32_t frame_counter;  // 7: the first pass prints, waiting a second retrace
    int passes;                   // passes until the scroller ends
  };
  // Esc goes down at frame 1 and up at frame 2; a second Esc is held from frame 12 to 14.
  // Starting on a printing pass (frames 1 and 2), the 9th pass prints again (frames 10
  // and 11) and the 10th meets frame 12.
  for (Case c : {Case{0, 1}, Case{7, 10}}) {
    Start("wait:1 Esc wait:10 hold:Esc:2");
    intro::ScrollerState state{0, c.frame_counter};
    int passes = 0;
    while (passes < 100) {
      ++passes;
      if (!intro::RunScrollerPass(state)) break;
    }
    EXPECT_EQ(passes, c.passes) << c.frame_counter << " ended at frame " << pc::FrameNumber();
    // The keys stay in the BIOS buffer for whatever runs next.
    EXPECT_GE(pc::Machine().keyboard.count, 1);
  }
}

TEST_F(Scroller, PictureStepLeavesTheBandBlackAndColour7Green) {
  std::string dir = kvtest::ScratchDir("intro-picture");
  // A picture of colour 5 everywhere and a palette of white.
  std::string file(128, '\0');
  file[0] = 0x0A;
  file[66] = 64;
  file[67] = 1;
  for (int row = 0; row < 200; ++row) file += std::string("\xFF\x05\xFF\x05\xFF\x05\xFF\x05\xFF\x05\xC5\x05", 12);
  file += '\x0C';
  file += std::string(768, '\xFF');
  kvtest::WriteFile(dir + "/ZELMORI.PCX", file);
  pc::MachineConfig config;
  config.issue_dir = dir;
  kvtest::StartMachine("", config);
  pc::BiosSetVideoMode(pc::kModeVga320);
  intro::ShowIntroPicture();
  Screen s = Vga();
  EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 182 * 320, [](std::uint8_t v) { return v == 5; }));
  EXPECT_TRUE(std::all_of(s.begin() + 182 * 320, s.end(), [](std::uint8_t v) { return v == 0; }));
  const auto& dac = pc::Machine().dac.rgb;
  EXPECT_EQ(dac[5 * 3], 63);
  EXPECT_EQ(dac[7 * 3], 0);
  EXPECT_EQ(dac[7 * 3 + 1], 63);
  EXPECT_EQ(dac[7 * 3 + 2], 0);
}

}  // namespace
