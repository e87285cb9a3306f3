// The keyboard, Ctrl-Break, port 60h, the polling rule and the mouse driver.
#include <vector>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/ports.h"
#include "platform/video_memory.h"
#include "tests/platform/fake_host.h"

namespace kvplatform {
namespace {

using pc::Machine;

class InputTest : public MachineTest {};

// ---- keyboard ----

TEST_F(InputTest, ConsoleReadsExtendedKeysAsZeroThenTheScanCode) {
  struct Case {
    std::uint8_t scan, ascii;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {0x1E, 'a', {'a'}},
      {pc::kScanUp, 0x00, {0, pc::kScanUp}},
      {pc::kScanPgDn, 0xE0, {0, pc::kScanPgDn}},  // the grey keys
      {0x00, 0xE0, {0xE0}},                       // typed with Alt and the keypad
      {pc::kScanEnter, 13, {13}},
  };
  for (const Case& c : cases) {
    pc::input::KeyDown(c.scan, c.ascii);
    std::vector<std::uint8_t> got;
    while (pc::KeyPressed()) got.push_back(pc::ReadKey());
    EXPECT_EQ(got, c.bytes) << "scan " << int(c.scan);
  }
}

TEST_F(InputTest, TheBiosBufferHoldsFifteenKeysAndBeepsAtTheSixteenth) {
  for (int i = 0; i < 16; ++i) pc::input::KeyDown(static_cast<std::uint8_t>(0x10 + i), static_cast<std::uint8_t>('a' + i));
  EXPECT_EQ(Machine().keyboard.count, pc::kKeyBufferSize);
  EXPECT_EQ(Machine().bell_count, 1u);
  EXPECT_EQ(host.bells, 1);
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(pc::BiosKeyAvailable());
    EXPECT_EQ(pc::BiosReadKey(), (0x10 + i) << 8 | ('a' + i));
  }
  EXPECT_FALSE(pc::BiosKeyAvailable());
  EXPECT_EQ(Machine().keyboard.port60, 0x1F);  // the dropped key still reached the port
}

// A wheel notch types the arrow keys in text modes, as many as the buffer has room for
// and never with the full buffer's beep; in graphics modes nothing.
TEST_F(InputTest, AWheelNotchTypesArrowKeysInTextModesOnly) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    int keys_a_notch;
    int notches;
    int already_waiting;
    std::vector<std::uint16_t> typed;
  };
  const std::uint16_t up = pc::kScanUp << 8, down = pc::kScanDown << 8;
  const Case cases[] = {
      {"away from the user: Up three times", pc::kModeText80, 3, 1, 0, {up, up, up}},
      {"towards the user: Down", pc::kModeText80, 3, -1, 0, {down, down, down}},
      {"two notches, one key each", pc::kModeText80, 1, -2, 0, {down, down}},
      {"--wheel=0 types nothing", pc::kModeText80, 0, 1, 0, {}},
      {"a nearly full buffer takes what fits", pc::kModeText80, 3, 1, 13, {up, up}},
      {"a picture is never ended by the wheel", pc::kModeVga320, 3, 1, 0, {}},
      {"nor is the attached picture", pc::kModeCga640, 3, -1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::MachineConfig config;
    config.wheel_keys = c.keys_a_notch;
    PowerOn(config);
    pc::BiosSetVideoMode(c.mode);
    for (int i = 0; i < c.already_waiting; ++i) pc::input::KeyDown(0x1E, 'a');
    EXPECT_EQ(pc::input::WheelNotch(c.notches), !c.typed.empty());
    std::vector<std::uint16_t> got;
    while (pc::BiosKeyAvailable()) {
      const std::uint16_t key = pc::BiosReadKey();
      if (key != 0x1E61) got.push_back(key);
    }
    EXPECT_EQ(got, c.typed);
    EXPECT_EQ(host.bells, 0);
  }
}

TEST_F(InputTest, ReadKeyWaitsForInputFrameByFrame) {
  const std::int64_t at = 3 * pc::kFramePeriodNs + 500;
  host.At(at, [] { pc::input::KeyDown(0x2C, 'z'); });
  EXPECT_EQ(pc::ReadKey(), 'z');
  EXPECT_EQ(host.now_ns, at);
  ASSERT_FALSE(host.waits.empty());
  for (const Wait& w : host.waits) EXPECT_EQ(w.reason, pc::WaitReason::Input);
}

TEST_F(InputTest, Port60ShowsTheLastMakeOrBreakCodeAndPollsFirst) {
  pc::input::KeyDown(pc::kScanEsc, 27);
  EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), pc::kScanEsc);
  pc::input::KeyUp(pc::kScanEsc);
  EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), 0x81);
  host.At(host.now_ns, [] { pc::input::SetPort60(0x1C); });
  EXPECT_EQ(pc::PortIn(pc::kPortKeyboardData), 0x1C);
  EXPECT_GT(host.polls, 0);
}

TEST_F(InputTest, CtrlBreakEndsTheProgramWhileCheckingIsOn) {
  pc::ConsoleInit();
  host.At(0, [] { pc::input::CtrlBreak(); });
  EXPECT_EQ(HaltCode([] { pc::KeyPressed(); }), pc::kExitCtrlBreak);
  // Any console call after the break ends it, output included.
  pc::input::CtrlBreak();
  EXPECT_EQ(HaltCode([] { pc::WriteChar('x'); }), pc::kExitCtrlBreak);
  EXPECT_EQ(pc::Peek(pc::kSegColourText, 0), ' ');
}

TEST_F(InputTest, CtrlBreakIsTheByteThreeWhileCheckingIsOff) {
  pc::ConsoleInit();
  pc::SetCheckBreak(false);
  pc::input::CtrlBreak();
  int code = HaltCode([] {
    EXPECT_TRUE(pc::KeyPressed());
    EXPECT_EQ(pc::ReadKey(), 3);
  });
  EXPECT_EQ(code, -1);
  EXPECT_FALSE(pc::KeyPressed());
}

TEST_F(InputTest, NothingIsDeliveredWhileInterruptsAreDisabled) {
  host.At(0, [] { pc::input::KeyDown(0x1E, 'a'); });
  pc::DisableInterrupts();
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_EQ(host.polls, 0);
  EXPECT_TRUE(host.waits.empty());
  pc::EnableInterrupts();
  EXPECT_TRUE(pc::KeyPressed());
}

// ---- the polling rule ----

bool PollMouse() {
  pc::MouseRegs regs;
  regs.ax = 3;
  pc::Int33(regs);
  return regs.bx != 0;
}

TEST_F(InputTest, ASecondIdlePollInTheSameFrameWaitsForTheNextFrame) {
  host.now_ns = 1000;
  EXPECT_FALSE(pc::KeyPressed());
  EXPECT_TRUE(host.waits.empty());
  EXPECT_FALSE(pc::KeyPressed());
  ASSERT_EQ(host.waits.size(), 1u);
  EXPECT_EQ(host.waits[0].deadline_ns, pc::kFramePeriodNs);
  EXPECT_EQ(host.waits[0].reason, pc::WaitReason::Input);
  EXPECT_EQ(pc::FrameNumber(), 1);
  // Each service keeps its own record: the first idle poll of another one answers at once.
  EXPECT_FALSE(pc::BiosKeyAvailable());
  EXPECT_FALSE(PollMouse());
  EXPECT_EQ(host.waits.size(), 1u);
  EXPECT_FALSE(PollMouse());
  EXPECT_EQ(host.waits.size(), 2u);
  // A busy loop costs one wait per frame, one frame per wait: after a wait, its first poll
  // in the new frame answers at once and the second waits again.
  for (int i = 0; i < 100; ++i) pc::KeyPressed();
  EXPECT_EQ(host.waits.size(), 2u + 50u);
  EXPECT_EQ(pc::FrameNumber(), 2 + 50);
  for (std::size_t i = 1; i < host.waits.size(); ++i)
    EXPECT_EQ(host.waits[i].deadline_ns, host.waits[i - 1].deadline_ns + pc::kFramePeriodNs);
}

// The pass that reads a key goes on to look at the mouse; its second look waits, so a
// click that comes a frame after the key is seen in the same pass.
TEST_F(InputTest, AClickAFrameAfterTheKeyLandsInTheSamePass) {
  pc::input::KeyDown(pc::kScanDown, 0);
  host.At(pc::kFramePeriodNs, [] { pc::input::MouseButtons(2); });
  ASSERT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 0);
  EXPECT_FALSE(PollMouse());  // left button: first idle poll of the frame
  EXPECT_TRUE(PollMouse());   // right button: waited for the next frame
  EXPECT_EQ(pc::ReadKey(), pc::kScanDown);
}

// Every wait of a polling loop is a wait for input, also right after a key: a host answers
// it as soon as input arrives, and the headless host's grace frames cover a loop that is
// still finishing its pass after the script's last key.
TEST_F(InputTest, PollingWaitsAreWaitsForInput) {
  pc::input::KeyDown(pc::kScanEsc, 27);
  ASSERT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 27);
  for (int pass = 0; pass < 2; ++pass) {
    pc::KeyPressed();
    PollMouse();
    PollMouse();
  }
  std::vector<pc::WaitReason> reasons;
  for (const Wait& w : host.waits) reasons.push_back(w.reason);
  EXPECT_EQ(reasons, std::vector<pc::WaitReason>(2, pc::WaitReason::Input));
}

TEST_F(InputTest, InputArrivingDuringThePollWaitIsAnsweredAtOnce) {
  EXPECT_FALSE(pc::KeyPressed());
  host.At(pc::kFramePeriodNs / 3, [] { pc::input::KeyDown(0x1E, 'a'); });
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_EQ(host.now_ns, pc::kFramePeriodNs / 3);
  // A pending key never waits.
  const auto waits = host.waits.size();
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_EQ(host.waits.size(), waits);
}

// ---- the mouse driver ----

pc::MouseRegs Call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  pc::MouseRegs regs{ax, bx, cx, dx};
  pc::Int33(regs);
  return regs;
}

class MouseTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    SetCell(13, 41, 'A', 0x1E);  // the cell of the middle, where the reset puts the cursor
  }
  static void SetCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
    const auto at = static_cast<std::uint16_t>((row - 1) * 160 + (col - 1) * 2);
    pc::Poke(pc::kSegColourText, at, ch);
    pc::Poke(pc::kSegColourText, static_cast<std::uint16_t>(at + 1), attr);
  }
  static constexpr std::uint16_t kDrawn = (0x1E41 & 0x77FF) ^ 0x7700;
};

TEST_F(MouseTest, WithoutADriverEveryCallLeavesTheRegisters) {
  pc::MachineConfig config;
  config.mouse_installed = false;
  PowerOn(config);
  for (std::uint16_t ax : {0, 1, 2, 3}) {
    const pc::MouseRegs regs = Call(ax, 5, 6, 7);
    EXPECT_EQ(regs.ax, ax);
    EXPECT_EQ(regs.bx, 5);
    EXPECT_EQ(regs.cx, 6);
    EXPECT_EQ(regs.dx, 7);
  }
}

TEST_F(MouseTest, ResetAnswersThePresentDriverWithTheCursorHidden) {
  const pc::MouseRegs regs = Call(0);
  EXPECT_EQ(regs.ax, 0xFFFF);
  EXPECT_EQ(regs.bx, 2);
  EXPECT_EQ(Machine().mouse.hide_counter, -1);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0x1E41);
}

TEST_F(MouseTest, ResetPutsTheCursorInTheMiddleWhereverThePointerWas) {
  pc::input::MouseMoveTo(16, 8);
  Call(0);
  pc::MouseRegs regs = Call(3);
  EXPECT_EQ(regs.cx, 320);
  EXPECT_EQ(regs.dx, 100);
  Call(1);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), kDrawn);
  // The pointer moves it from there on.
  pc::input::MouseMoveTo(16, 8);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0x1E41);
  regs = Call(3);
  EXPECT_EQ(regs.cx, 16);
  EXPECT_EQ(regs.dx, 8);
}

TEST_F(MouseTest, ShowAndHideCountAndRestoreTheCell) {
  Call(0);
  Call(1);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), kDrawn);
  Call(1);  // never above 0
  EXPECT_EQ(Machine().mouse.hide_counter, 0);
  Call(2);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0x1E41);
  Call(2);
  Call(1);  // a nested bracket: still hidden until the outer show
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0x1E41);
  Call(1);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), kDrawn);
}

TEST_F(MouseTest, AWriteUnderTheVisibleCursorIsUndoneByTheRestore) {
  Call(0);
  Call(1);
  SetCell(13, 41, 'B', 0x2F);  // no bracket
  Call(2);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0x1E41);  // 'B' lost

  Call(1);
  Call(2);  // the bracket
  SetCell(13, 41, 'B', 0x2F);
  Call(1);
  Call(2);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0x2F42);
}

TEST_F(MouseTest, MotionMovesTheCursorOnlyWhileInterruptsAreEnabled) {
  SetCell(5, 10, 'C', 0x07);
  Call(0);
  Call(1);
  pc::DisableInterrupts();
  pc::input::MouseMoveTo(9 * 8 + 3, 4 * 8 + 7);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), kDrawn);
  EXPECT_EQ(CellWord(pc::kSegColourText, 5, 10), 0x0743);
  pc::EnableInterrupts();
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0x1E41);
  EXPECT_EQ(CellWord(pc::kSegColourText, 5, 10), (0x0743 & 0x77FF) ^ 0x7700);
  const pc::MouseRegs regs = Call(3);
  EXPECT_EQ(regs.cx, 75);
  EXPECT_EQ(regs.dx, 39);
}

TEST_F(MouseTest, FunctionThreeReportsButtonsAndClampedPosition) {
  Call(0);
  pc::input::MouseButtons(3);
  pc::input::MouseMoveTo(700, -5);
  pc::MouseRegs regs = Call(3);
  EXPECT_EQ(regs.bx, 3);
  EXPECT_EQ(regs.cx, 639);
  EXPECT_EQ(regs.dx, 0);
  host.At(host.now_ns, [] { pc::input::MouseButtons(0); pc::input::MouseMoveTo(0, 199); });
  regs = Call(3);
  EXPECT_EQ(regs.bx, 0);
  EXPECT_EQ(regs.dx, 199);
}

TEST_F(MouseTest, GraphicsModesDrawNoCursorAndAModeSetForgetsTheCell) {
  Call(0);
  pc::BiosSetVideoMode(pc::kModeVga320);
  Call(1);
  for (auto b : Machine().mem.a000) ASSERT_EQ(b, 0);
  // Back in text mode the visible cursor is drawn on the fresh screen, and hiding it
  // restores the blank, not what was there before the mode set.
  pc::BiosSetVideoMode(pc::kModeText80);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), (0x0720 & 0x77FF) ^ 0x7700);
  Call(2);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0x0720);
}

TEST_F(MouseTest, TheMonochromeAdapterGetsTheCursorInB000) {
  pc::MachineConfig config;
  config.adapter = pc::Adapter::Mono;
  PowerOn(config);
  Call(0);
  Call(1);
  EXPECT_EQ(CellWord(pc::kSegMonoText, 13, 41), (0x0720 & 0x77FF) ^ 0x7700);
  EXPECT_EQ(CellWord(pc::kSegColourText, 13, 41), 0);
}

}  // namespace
}  // namespace kvplatform
