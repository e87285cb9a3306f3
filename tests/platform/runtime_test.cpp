// The exit chain, Halt, the run-time error stop and the random generator.
#include <set>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/mouse_driver.h"
#include "platform/ports.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/video_memory.h"
#include "tests/platform/fake_host.h"

namespace kvplatform {
namespace {

class RuntimeTest : public MachineTest {};

// Rows and columns count from 1, and a cell takes two bytes with its character first, so row 2,
// column 1 is read from offset 160. Trailing blanks are cut off.
std::string ScreenRow(int row) {
  std::string s;
  for (int col = 1; col <= 80; ++col) s += static_cast<char>(pc::Peek(pc::kSegColourText, static_cast<std::uint16_t>((row - 1) * 160 + (col - 1) * 2)));
  // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is an
  // empty string.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST_F(RuntimeTest, TheExitChainRunsMostRecentFirstAndOnce) {
  std::vector<std::string> ran;
  pc::AtExit([&](int code) { ran.push_back("first " + std::to_string(code)); });
  pc::AtExit([&](int code) {
    ran.push_back("second " + std::to_string(code));
    pc::Halt(9);  // a handler that halts again does not run the chain twice
  });
  EXPECT_EQ(HaltCode([] { pc::Halt(3); }), 9);
  // The nested Halt(9) carries on with the handlers still left, so the first-registered one sees 9
  // instead of 3, and 9 is also the final exit code.
  EXPECT_EQ(ran, (std::vector<std::string>{"second 3", "first 9"}));
  EXPECT_EQ(HaltCode([] { pc::Halt(0); }), 0);
  // The chain was used up by the first halt, so Halt(0) adds no third entry.
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(RuntimeTest, PowerOnEmptiesTheExitChain) {
  int runs = 0;
  pc::AtExit([&](int) { ++runs; });
  PowerOn();
  EXPECT_EQ(HaltCode([] { pc::Halt(0); }), 0);
  EXPECT_EQ(runs, 0);
}

TEST_F(RuntimeTest, RunErrorShowsTheDosLineThenExplainsOnStandardError) {
  std::string order;
  pc::AtExit([&](int code) { order += "chain " + std::to_string(code) + ";"; });
  testing::internal::CaptureStderr();
  const int code = HaltCode([] { pc::RunError(2, "GFX\\GFX3.PCX"); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_EQ(order, "chain 2;");
  // The address after "at" is not pinned down, so only the start and the final full stop are
  // checked.
  EXPECT_TRUE(ScreenRow(1).starts_with("Runtime error 2 at ")) << ScreenRow(1);
  EXPECT_TRUE(ScreenRow(1).ends_with(".")) << ScreenRow(1);
  EXPECT_NE(err.find(": GFX\\GFX3.PCX: file not found (run-time error 2)\n"), std::string::npos) << err;
}

TEST_F(RuntimeTest, ReasonsForTheNumbersTheSystemMeets) {
  EXPECT_EQ(pc::RunErrorReason(2), "file not found");
  EXPECT_EQ(pc::RunErrorReason(3), "path not found");
  EXPECT_NE(pc::RunErrorReason(203).find("heap overflow"), std::string::npos);
  EXPECT_NE(pc::RunErrorReason(160).find("printer"), std::string::npos);
  // 77 stands for a number without a text of its own; the reason must still name it.
  EXPECT_NE(pc::RunErrorReason(77).find("77"), std::string::npos);
}

// The one filter of the programs' messages: control codes (C0, DEL, C1 as UTF-8) and bytes
// that are no part of a UTF-8 character become "?"; every other character stays.
TEST_F(RuntimeTest, PrintableShowsControlCodesAsQuestionMarks) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Literals such as "\x7F" "b" are split because a hex escape would otherwise swallow the
  // following hex digit.
  for (const Case& c : {Case{"GFX\\GFX3.PCX", "GFX\\GFX3.PCX"}, Case{"\x1B]0;X\x07\r\n", "?]0;X???"},
                        Case{"a\x7F" "b", "a?b"}, Case{"\xC2\x9B" "2J", "?2J"}, Case{"\x9B" "2J", "?2J"},
                        Case{"K\xC3\xA9p \xE2\x80\x9C\xE2\x80\x9D", "K\xC3\xA9p \xE2\x80\x9C\xE2\x80\x9D"},
                        Case{"\xC3", "?"}, Case{"", ""}})
    EXPECT_EQ(pc::Printable(c.in), c.out) << c.in;
}

TEST_F(RuntimeTest, NoHostAndNoInputEndsTheWaitInsteadOfHanging) {
  pc::SetHost(nullptr);
  PowerOn();
  // Cleared again after the power-on, so that the test does not depend on whether PowerOn installs
  // a host.
  pc::SetHost(nullptr);
  EXPECT_EQ(HaltCode([] { pc::ReadKey(); }), pc::kExitNoMoreInput);
  // Display waits move the virtual clock.
  pc::PortIn(0x3DA);
  pc::PortIn(0x3DA);
  pc::PortIn(0x3DA);
  EXPECT_EQ(pc::FrameNumber(), 1);
}

TEST_F(RuntimeTest, RandomIsDeterministicUniformAndCounted) {
  pc::RandomSeed(1234);
  std::vector<std::uint32_t> first;
  for (int i = 0; i < 50; ++i) first.push_back(pc::Random(100));
  pc::RandomSeed(1234);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(pc::Random(100), first[static_cast<std::size_t>(i)]);
  // The count runs on across the reseeding: 50 draws from each of the two rounds.
  EXPECT_EQ(pc::RandomDraws(), 100u);

  int counts[10] = {};
  for (int i = 0; i < 10000; ++i) {
    const std::uint32_t r = pc::Random(10);
    // This has to stop the test at once, since a larger r would index past the end of counts.
    ASSERT_LT(r, 10u);
    ++counts[r];
  }
  // 10000 draws over 10 values give 1000 each on average, with a standard deviation of about 30,
  // so 150 is a wide margin.
  for (int c : counts) EXPECT_NEAR(c, 1000, 150);
  for (int i = 0; i < 1000; ++i) {
    const double f = pc::RandomFraction();
    ASSERT_GE(f, 0.0);
    ASSERT_LT(f, 1.0);
  }
  PowerOn();
  EXPECT_EQ(pc::RandomDraws(), 0u);
}

TEST_F(RuntimeTest, RandomizeSeedsFromTheTimeOfDay) {
  pc::MachineConfig config;
  config.time_of_day_start_ns = 9LL * 3600 * 1000000000LL;
  std::set<std::uint32_t> seen;
  for (std::int64_t at : {0LL, 0LL, 10000000LL}) {
    PowerOn(config);
    // The clock is set after the power-on and before Randomize, which takes its seed from it.
    host.now_ns = at;
    pc::Randomize();
    // The wide range makes it very unlikely that two different seeds give the same first number.
    // The moments 0, 0 and 10 ms should therefore leave two values in the set.
    seen.insert(pc::Random(1u << 31));
  }
  EXPECT_EQ(seen.size(), 2u);  // the same moment gives the same numbers
}

}  // namespace
}  // namespace kvplatform

namespace kvplatform {
namespace {

// Tests power the machine on many times in one process: nothing may leak from one run
// into the next.
TEST_F(RuntimeTest, PowerOnStartsEveryDeviceAfresh) {
  pc::input::KeyDown(0x1E, 'a');
  pc::input::CtrlBreak();
  pc::MouseRegs regs{0, 0, 0, 0};
  pc::Int33(regs);
  regs = {1, 0, 0, 0};
  pc::Int33(regs);
  pc::DisableInterrupts();
  pc::PortOut(pc::kPortDacWriteIndex, 9);
  // Only one of the three colour components is written, which leaves the DAC in the middle of an
  // entry.
  pc::PortOut(pc::kPortDacData, 1);
  pc::BiosSetVideoMode(pc::kModeVga320);
  const pc::DosResult printer = pc::DosCreate("LPT1");
  ASSERT_TRUE(printer.ok());
  pc::Random(10);

  PowerOn();
  const pc::MachineState& m = pc::Machine();
  EXPECT_EQ(m.keyboard.count, 0);
  EXPECT_FALSE(m.keyboard.break_pending);
  EXPECT_EQ(m.mouse.hide_counter, -1);
  EXPECT_FALSE(m.mouse.cursor_drawn);
  EXPECT_TRUE(m.interrupts_enabled);
  EXPECT_EQ(m.dac.write_index, 0);
  EXPECT_EQ(m.dac.component, 0);
  EXPECT_EQ(m.video.mode, pc::kModeText80);
  EXPECT_EQ(m.bell_count, 0u);
  EXPECT_EQ(pc::RandomDraws(), 0u);
  // The handle was left open on purpose; after the power-on its old number must no longer be
  // known.
  EXPECT_EQ(pc::DosClose(static_cast<pc::DosHandle>(printer.value)).error, pc::kDosInvalidHandle);
  EXPECT_EQ(HaltCode([] { pc::KeyPressed(); }), -1);  // the old Ctrl-Break is gone
}

}  // namespace
}  // namespace kvplatform
