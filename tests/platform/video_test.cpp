// Video memory, BIOS modes and teletype, the DAC and retrace ports, console output and
// the graphics kernel.
#include <algorithm>
#include <array>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/fonts.h"
#include "platform/graph.h"
#include "platform/ports.h"
#include "platform/video_memory.h"
#include "tests/platform/fake_host.h"

namespace kvplatform {
namespace {

using pc::Machine;

// Checks the display from the memory up: segments, BIOS modes and cursor, DAC and retrace ports,
// teletype, then the console built over them. Tests usually plant a byte or move the cursor first,
// so that a clear, a scroll or an untouched cell can be told from the power-on state. BIOS cursor
// positions count from 0, while GotoXY, WhereX, WhereY and CellWord count from 1. The retrace
// tests also use the fake host's clock, which decides when a frame begins.
class VideoTest : public MachineTest {};

// Even bytes hold characters and odd bytes attributes. The whole 32 KiB is compared, not just the
// 4000 bytes of the visible page.
bool AllWords(const std::array<std::uint8_t, 0x8000>& seg, std::uint8_t ch, std::uint8_t attr) {
  for (std::size_t i = 0; i < seg.size(); i += 2)
    if (seg[i] != ch || seg[i + 1] != attr) return false;
  return true;
}

TEST_F(VideoTest, SegmentsAreTheirVideoMemory) {
  EXPECT_EQ(pc::Segment(pc::kSegColourText).size(), 0x8000u);
  EXPECT_EQ(pc::Segment(pc::kSegMonoText).size(), 0x8000u);
  EXPECT_EQ(pc::Segment(pc::kSegVga).size(), 0x10000u);
  // BA00h is the odd-line half of the CGA screen, 2000h bytes into B800h.
  pc::Poke(pc::kSegCgaOdd, 0, 0x5A);
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 0x2000), 0x5A);
  // The last offset lies beyond the 64000 visible pixels of mode 13h but is still ordinary memory.
  pc::Poke(pc::kSegVga, 0xFFFF, 9);
  EXPECT_EQ(Machine().mem.a000[0xFFFF], 9);
}

TEST_F(VideoTest, TextModeClearsTheAdaptersSegmentsAndResetsTheCursor) {
  struct Case {
    pc::Adapter adapter;
    bool colour_cleared, mono_cleared;
  };
  for (const Case c : {Case{pc::Adapter::Colour, true, false}, Case{pc::Adapter::Mono, false, true},
                       Case{pc::Adapter::Both, true, true}}) {
    pc::MachineConfig config;
    config.adapter = c.adapter;
    PowerOn(config);
    pc::Poke(pc::kSegColourText, 100, 'x');
    pc::Poke(pc::kSegMonoText, 100, 'x');
    // A hidden, moved cursor, so that the shape and position read back below can only come from
    // the mode set.
    pc::BiosSetCursorShape(0x20, 0x0F);
    pc::BiosSetCursorPosition(10, 20);
    pc::BiosSetVideoMode(pc::kModeText80);
    // In the segment of an adapter that is not fitted the planted 'x' survives, which makes
    // AllWords false.
    EXPECT_EQ(AllWords(Machine().mem.b800, ' ', 0x07), c.colour_cleared);
    EXPECT_EQ(AllWords(Machine().mem.b000, ' ', 0x07), c.mono_cleared);
    const pc::CursorInfo cur = pc::BiosGetCursor();
    EXPECT_EQ(cur.start_line, 0x06);
    EXPECT_EQ(cur.end_line, 0x07);
    EXPECT_EQ(cur.row, 0);
    EXPECT_EQ(cur.column, 0);
  }
}

TEST_F(VideoTest, CursorShapeKeepsTheHideBitAndPositionsPastTheScreen) {
  pc::BiosSetCursorShape(0x26, 0x07);
  pc::BiosSetCursorPosition(23, 85);
  const pc::CursorInfo cur = pc::BiosGetCursor();
  EXPECT_EQ(cur.start_line, 0x26);
  EXPECT_EQ(cur.end_line, 0x07);
  EXPECT_EQ(cur.row, 23);
  EXPECT_EQ(cur.column, 85);
}

TEST_F(VideoTest, Mode13hClearsAndLoadsTheDefaultPalette) {
  pc::Poke(pc::kSegVga, 1234, 77);
  pc::BiosSetVideoMode(pc::kModeVga320);
  EXPECT_EQ(pc::BiosVideoMode(), pc::kModeVga320);
  EXPECT_TRUE(std::all_of(Machine().mem.a000.begin(), Machine().mem.a000.end(), [](auto b) { return b == 0; }));
  const auto& rgb = Machine().dac.rgb;
  auto entry = [&](int i) { return std::array<int, 3>{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]}; };
  struct Case {
    int index;
    std::array<int, 3> rgb;
  };
  // Samples of the standard VGA palette: 16 text colours, 16 greys from entry 16, then nine rings
  // of 24 hues from entry 32, at three brightnesses with three saturations each. 32 + 9 * 24 =
  // 248, and the entries from there on are black.
  const Case cases[] = {
      {0, {0, 0, 0}},      {1, {0, 0, 42}},     {6, {42, 21, 0}},     {7, {42, 42, 42}},
      {8, {21, 21, 21}},   {14, {63, 63, 21}},  {15, {63, 63, 63}},   {16, {0, 0, 0}},
      {17, {5, 5, 5}},     {31, {63, 63, 63}},  {32, {0, 0, 63}},     {36, {63, 0, 63}},
      {40, {63, 0, 0}},    {44, {63, 63, 0}},   {48, {0, 63, 0}},     {52, {0, 63, 63}},
      {55, {0, 16, 63}},   {56, {31, 31, 63}},  {80, {45, 45, 63}},   {104, {0, 0, 28}},
      {176, {0, 0, 16}},   {247, {11, 12, 16}}, {248, {0, 0, 0}},     {255, {0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(entry(c.index), c.rgb) << "entry " << c.index;
  EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](auto v) { return v <= 63; }));
}

TEST_F(VideoTest, CgaModeClearsB800AndOtherModesAreIgnored) {
  pc::Poke(pc::kSegColourText, 0x3FFF, 0xFF);
  pc::BiosSetVideoMode(pc::kModeCga640);
  EXPECT_EQ(pc::BiosVideoMode(), pc::kModeCga640);
  EXPECT_TRUE(std::all_of(Machine().mem.b800.begin(), Machine().mem.b800.end(), [](auto b) { return b == 0; }));
  // A mode the BIOS here does not handle leaves the current mode in force.
  pc::BiosSetVideoMode(0x12);
  EXPECT_EQ(pc::BiosVideoMode(), pc::kModeCga640);
}

TEST_F(VideoTest, GraphicsKernelEntersCgaAndReturnsToAClearedTextMode) {
  pc::Poke(pc::kSegColourText, 0, 'Z');
  ASSERT_TRUE(pc::GraphEnterCgaHigh());
  EXPECT_EQ(pc::BiosVideoMode(), pc::kModeCga640);
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 0), 0);
  // Graphics bytes left in B800h would show up as characters and attributes in text mode, so the
  // way back must blank them.
  pc::Poke(pc::kSegColourText, 0, 0xFF);
  pc::GraphRestoreCrtMode();
  EXPECT_EQ(pc::BiosVideoMode(), pc::kModeText80);
  EXPECT_TRUE(AllWords(Machine().mem.b800, ' ', 0x07));
}

// ---- DAC ----

TEST_F(VideoTest, DacIndexStepsAfterEveryThirdComponentAndMasksToSixBits) {
  pc::PortOut(pc::kPortDacWriteIndex, 5);
  // Entry 5 takes bytes 15 to 17 and entry 6 bytes 18 to 20. Values keep their low six bits: 44h
  // becomes 04h and FFh becomes 3Fh.
  for (std::uint8_t v : {1, 2, 3, 0x44, 0xFF, 0x3F}) pc::PortOut(pc::kPortDacData, v);
  const auto& dac = Machine().dac;
  EXPECT_EQ(dac.rgb[15], 1);
  EXPECT_EQ(dac.rgb[16], 2);
  EXPECT_EQ(dac.rgb[17], 3);
  EXPECT_EQ(dac.rgb[18], 0x04);
  EXPECT_EQ(dac.rgb[19], 0x3F);
  EXPECT_EQ(dac.rgb[20], 0x3F);
  EXPECT_EQ(dac.write_index, 7);
  // A new index starts again at red; the index wraps after 255.
  pc::PortOut(pc::kPortDacData, 9);
  // The 9 just written was the red of entry 7, at byte 21; setting the index drops that unfinished
  // triple. 10, 11 and 12 then fill entry 255 from byte 765, and 13 becomes the red of entry 0,
  // where the index stays until the triple is complete.
  pc::PortOut(pc::kPortDacWriteIndex, 255);
  for (std::uint8_t v : {10, 11, 12, 13}) pc::PortOut(pc::kPortDacData, v);
  EXPECT_EQ(dac.rgb[21], 9);
  EXPECT_EQ(dac.rgb[765], 10);
  EXPECT_EQ(dac.rgb[767], 12);
  EXPECT_EQ(dac.rgb[0], 13);
  EXPECT_EQ(dac.write_index, 0);
}

// ---- retrace ----

void WaitForRetrace() {
  // Leaves a retrace already in progress first. Without this loop a second call within the same
  // retrace would return at once and count no new frame.
  while (pc::PortIn(pc::kPortInputStatus) & pc::kRetraceBit) {
  }
  while (!(pc::PortIn(pc::kPortInputStatus) & pc::kRetraceBit)) {
  }
}

TEST_F(VideoTest, EachRetraceWaitEndsOnTheNextFrameStart) {
  // The host wakes on time, 40 microseconds late or half a frame late; in no case may a frame be
  // skipped or counted twice.
  for (std::int64_t oversleep : {std::int64_t{0}, std::int64_t{40000}, pc::kFramePeriodNs / 2}) {
    PowerOn();
    host.now_ns = 0;
    host.oversleep_ns = oversleep;
    WaitForRetrace();
    const std::int64_t first = pc::FrameNumber();
    for (int i = 1; i <= 16; ++i) {
      WaitForRetrace();
      EXPECT_EQ(pc::FrameNumber(), first + i) << "oversleep " << oversleep;
    }
    if (oversleep == 0) {
      // Only with exact sleeps does the clock stand right on the frame boundary.
      EXPECT_EQ(host.now_ns, (first + 16) * pc::kFramePeriodNs);
    }
    for (const Wait& w : host.waits) EXPECT_EQ(w.reason, pc::WaitReason::Display);
  }
}

TEST_F(VideoTest, RetraceReadsDoNotWaitWhileInterruptsAreDisabled) {
  pc::DisableInterrupts();
  const std::uint8_t a = pc::PortIn(pc::kPortInputStatus);
  const std::uint8_t b = pc::PortIn(pc::kPortInputStatus);
  pc::EnableInterrupts();
  EXPECT_NE(a, b);  // the state still alternates, so a wait loop ends
  // With interrupts disabled a read must not hand control to the host, neither to sleep nor to
  // poll.
  EXPECT_TRUE(host.waits.empty());
  EXPECT_EQ(host.polls, 0);
}

// ---- teletype ----

TEST_F(VideoTest, Mode13hTeletypePastColumn39LandsOnTheRightEdgeBelow) {
  pc::BiosSetVideoMode(pc::kModeVga320);
  pc::BiosSetCursorPosition(23, 79);
  pc::BiosTeletype('A');
  const auto& vga = Machine().mem.a000;
  const auto& glyph = pc::kFont8x8['A'];
  int lit = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t px = vga[static_cast<std::size_t>(y * 320 + x)];
      if (y >= 185 && y <= 192 && x >= 312) {
        // Bit 7 of a glyph row is its leftmost dot.
        const bool on = glyph[static_cast<std::size_t>(y - 185)] & (0x80 >> (x - 312));
        EXPECT_EQ(px, on ? 7 : 0) << x << "," << y;
        lit += on;
      } else {
        ASSERT_EQ(px, 0) << "stray pixel at " << x << "," << y;
      }
    }
  }
  // A blank glyph would pass the comparison above without proving anything.
  EXPECT_GT(lit, 0);
  // No wrap: the cursor stands past the row's end; a line end moves it without drawing.
  EXPECT_EQ(pc::BiosGetCursor().row, 23);
  EXPECT_EQ(pc::BiosGetCursor().column, 80);
  // A copy, since auto drops the reference; vga itself goes on showing the live memory.
  const auto before = vga;
  pc::BiosTeletype(13);
  pc::BiosTeletype(10);
  EXPECT_EQ(pc::BiosGetCursor().row, 24);
  EXPECT_EQ(pc::BiosGetCursor().column, 0);
  EXPECT_EQ(vga, before);
}

TEST_F(VideoTest, Mode13hTeletypeInsideTheRowAndWrapAtForty) {
  pc::BiosSetVideoMode(pc::kModeVga320);
  pc::BiosSetCursorPosition(1, 39);
  pc::BiosTeletype(0xDB);  // the full block: every dot lit
  const auto& vga = Machine().mem.a000;
  for (int y = 8; y < 16; ++y)
    for (int x = 312; x < 320; ++x) EXPECT_EQ(vga[static_cast<std::size_t>(y * 320 + x)], 7);
  // From column 39 the next column is 40, which wraps to the next row; a start at column 79 gives
  // 80, which does not.
  EXPECT_EQ(pc::BiosGetCursor().row, 2);
  EXPECT_EQ(pc::BiosGetCursor().column, 0);
}

TEST_F(VideoTest, TeletypeBellRingsAndChangesNoCell) {
  for (std::uint8_t mode : {pc::kModeText80, pc::kModeVga320}) {
    pc::BiosSetVideoMode(mode);
    pc::BiosSetCursorPosition(3, 4);
    const auto mem = Machine().mem;
    const auto bells = Machine().bell_count;
    const int host_bells = host.bells;
    // Once through the BIOS and once through the console: each must ring the machine's counter and
    // the host's bell once.
    pc::BiosTeletype(7);
    pc::WriteChar(7);
    EXPECT_EQ(Machine().bell_count, bells + 2);
    EXPECT_EQ(host.bells, host_bells + 2);
    EXPECT_EQ(Machine().mem.b800, mem.b800);
    EXPECT_EQ(Machine().mem.a000, mem.a000);
    EXPECT_EQ(pc::BiosGetCursor().row, 3);
    EXPECT_EQ(pc::BiosGetCursor().column, 4);
  }
}

TEST_F(VideoTest, TextTeletypeKeepsTheAttributeWrapsAndScrolls) {
  // The attribute byte of the last cell, at offset 3999. Teletype writes only the character, so
  // 1Eh must stay and scroll up with the 'Z'.
  pc::Poke(pc::kSegColourText, 24 * 160 + 79 * 2 + 1, 0x1E);
  pc::BiosSetCursorPosition(24, 79);
  pc::Poke(pc::kSegColourText, 160, 'q');  // row 2, which the scroll moves up to row 1
  pc::BiosTeletype('Z');
  EXPECT_EQ(CellWord(pc::kSegColourText, 24, 80), 0x1E00 | 'Z');  // scrolled up a row
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 0), 'q');
  EXPECT_EQ(pc::BiosGetCursor().row, 24);
  EXPECT_EQ(pc::BiosGetCursor().column, 0);
}

// ---- console output ----

TEST_F(VideoTest, ConsoleWritesInTheTextAttributeWrapsAndScrolls) {
  pc::ConsoleInit();
  pc::SetTextAttr(0x4F);
  pc::GotoXY(80, 25);
  pc::Poke(pc::kSegColourText, 160, 'r');
  const std::array<std::uint8_t, 2> text{'a', 'b'};
  pc::WriteText(text);
  // 'a' fills the last cell, and the wrap scrolls it up to row 24 before 'b' is written at the
  // start of row 25.
  EXPECT_EQ(CellWord(pc::kSegColourText, 24, 80), 0x4F00 | 'a');
  EXPECT_EQ(CellWord(pc::kSegColourText, 25, 1), 0x4F00 | 'b');
  EXPECT_EQ(CellWord(pc::kSegColourText, 25, 2), 0x4F20);  // the new row in the attribute
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 0), 'r');
  EXPECT_EQ(pc::WhereX(), 2);
  EXPECT_EQ(pc::WhereY(), 25);
  // The line end on the bottom row scrolls again, so the cursor stays on row 25.
  pc::WriteLine(text);
  EXPECT_EQ(pc::WhereX(), 1);
  EXPECT_EQ(pc::WhereY(), 25);
  // Backspace in column 1 has nowhere to go and does not climb to the row above.
  pc::WriteChar(8);
  EXPECT_EQ(pc::WhereX(), 1);
}

TEST_F(VideoTest, ConsoleOutputAndClearLandInBothSegmentsWithBothAdapters) {
  pc::MachineConfig config;
  config.adapter = pc::Adapter::Both;
  PowerOn(config);
  pc::ConsoleInit();
  pc::SetTextAttr(0x30);
  pc::ClrScr();
  EXPECT_EQ(CellWord(pc::kSegColourText, 25, 80), 0x3020);
  EXPECT_EQ(CellWord(pc::kSegMonoText, 25, 80), 0x3020);
  pc::GotoXY(5, 2);
  pc::WriteChar('K');
  // CellWord takes the row first, GotoXY the column. One write must reach both adapters' memory.
  EXPECT_EQ(CellWord(pc::kSegColourText, 2, 5), 0x3000 | 'K');
  EXPECT_EQ(CellWord(pc::kSegMonoText, 2, 5), 0x3000 | 'K');
  pc::ClrScr();
  EXPECT_EQ(pc::WhereX(), 1);
  EXPECT_EQ(pc::WhereY(), 1);
  EXPECT_EQ(CellWord(pc::kSegMonoText, 2, 5), 0x3020);
}

TEST_F(VideoTest, GotoOutsideTheScreenIsIgnored) {
  pc::GotoXY(10, 5);
  // Each pair is one step outside a single limit. The whole call is dropped, not clamped: (81, 5)
  // leaves column 10, not 80.
  for (auto [x, y] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}}) {
    pc::GotoXY(x, y);
    EXPECT_EQ(pc::WhereX(), 10);
    EXPECT_EQ(pc::WhereY(), 5);
  }
}

TEST_F(VideoTest, ConsoleInGraphicsModeDrawsThroughTheTeletype) {
  pc::BiosSetVideoMode(pc::kModeVga320);
  pc::SetTextAttr(0x1F);
  pc::WriteChar(0xDB);
  // The teletype draws in colour 7 whatever the text attribute. The full block lights all of its
  // cell, so its first and last dots, offsets 0 and 2247, are enough to check.
  EXPECT_EQ(Machine().mem.a000[0], 7);
  EXPECT_EQ(Machine().mem.a000[7 * 320 + 7], 7);
  EXPECT_EQ(pc::WhereX(), 2);
}

TEST_F(VideoTest, TextMode3KeepsTheAttribute) {
  pc::SetTextAttr(0x2A);
  pc::BiosSetVideoMode(pc::kModeVga320);
  pc::TextMode3();
  EXPECT_EQ(pc::BiosVideoMode(), pc::kModeText80);
  // Written at the top left, where the mode change put the cursor; the cell shows 2Ah, not the 07h
  // of a BIOS clear.
  pc::WriteChar('x');
  EXPECT_EQ(CellWord(pc::kSegColourText, 1, 1), 0x2A00 | 'x');
}

}  // namespace
}  // namespace kvplatform
