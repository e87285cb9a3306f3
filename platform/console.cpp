// The console of the run-time library: keys through the BIOS, text straight into the
// adapter's text memory at the BIOS cursor, through the BIOS teletype in graphics modes.
#include <algorithm>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/machine_internal.h"
#include "platform/runtime.h"
#include "platform/video_memory.h"

namespace pc {

namespace {

constexpr std::uint8_t kCtrlC = 3;

bool ConsoleKeyPending() {
  const Keyboard& kb = detail::State().keyboard;
  return kb.pending_scan || kb.count > 0 || kb.break_pending;
}

// Every console call first settles a Ctrl-Break seen since the last one: with checking on
// the program ends; with it off the break waits to be read as the byte 3.
void HandleBreak() {
  MachineState& m = detail::State();
  if (m.keyboard.break_pending && m.console.check_break) {
    m.keyboard.break_pending = false;
    Halt(kExitCtrlBreak);
  }
}

bool IsTextMode() { return detail::State().video.mode == kModeText80; }

void FillTextRows(int first_row, int last_row, std::uint8_t attr) {
  std::uint16_t segs[2];
  const int n = detail::TextSegments(segs);
  for (int i = 0; i < n; ++i) {
    auto mem = Segment(segs[i]);
    for (int at = first_row * 160; at < (last_row + 1) * 160; at += 2) {
      mem[static_cast<std::size_t>(at)] = ' ';
      mem[static_cast<std::size_t>(at + 1)] = attr;
    }
  }
}

void ScrollWindowUp() {
  const MachineState& m = detail::State();
  const int rows = m.console.window_rows;
  std::uint16_t segs[2];
  const int n = detail::TextSegments(segs);
  for (int i = 0; i < n; ++i) {
    auto mem = Segment(segs[i]);
    std::copy(mem.begin() + 160, mem.begin() + rows * 160, mem.begin());
  }
  FillTextRows(rows - 1, rows - 1, m.console.text_attr);
}

void TextLineFeed() {
  MachineState& m = detail::State();
  if (m.video.cursor_row + 1 < m.console.window_rows) {
    ++m.video.cursor_row;
  } else {
    ScrollWindowUp();
    m.video.cursor_row = static_cast<std::uint8_t>(m.console.window_rows - 1);
  }
}

void PutTextChar(std::uint8_t ch) {
  MachineState& m = detail::State();
  BiosVideo& v = m.video;
  switch (ch) {
    case 7: detail::RingBell(); return;
    case 8:
      if (v.cursor_col > 0) --v.cursor_col;
      return;
    case 10: TextLineFeed(); return;
    case 13: v.cursor_col = 0; return;
    default: break;
  }
  if (v.cursor_col >= kTextColumns) {  // left past the row's end by the BIOS
    v.cursor_col = 0;
    TextLineFeed();
  }
  if (v.cursor_row >= m.console.window_rows) v.cursor_row = static_cast<std::uint8_t>(m.console.window_rows - 1);
  const auto at = static_cast<std::uint16_t>(v.cursor_row * 160 + v.cursor_col * 2);
  std::uint16_t segs[2];
  const int n = detail::TextSegments(segs);
  for (int i = 0; i < n; ++i) {
    Poke(segs[i], at, ch);
    Poke(segs[i], static_cast<std::uint16_t>(at + 1), m.console.text_attr);
  }
  if (++v.cursor_col >= kTextColumns) {
    v.cursor_col = 0;
    TextLineFeed();
  }
}

void PutChar(std::uint8_t ch) {
  if (IsTextMode()) {
    PutTextChar(ch);
  } else {
    BiosTeletype(ch);
  }
}

}  // namespace

void ConsoleInit() {
  Console& c = detail::State().console;
  c.text_attr = 0x07;
  c.check_break = true;
  c.window_rows = kTextRows;
}

bool KeyPressed() {
  const bool pending = detail::PollInput(detail::PollService::KeyPressed, ConsoleKeyPending);
  HandleBreak();
  return pending;
}

std::uint8_t ReadKey() {
  while (!detail::WaitForInput(ConsoleKeyPending)) {
  }
  HandleBreak();
  Keyboard& kb = detail::State().keyboard;
  if (kb.pending_scan) {
    kb.pending_scan = false;
    return kb.scan_owed;
  }
  if (kb.count == 0) {  // only a break was pending, and checking is off
    kb.break_pending = false;
    return kCtrlC;
  }
  const std::uint16_t key = BiosReadKey();
  const auto ascii = static_cast<std::uint8_t>(key & 0xFF);
  const auto scan = static_cast<std::uint8_t>(key >> 8);
  // An extended key (no ASCII byte, or E0h from the grey keys) reads as 0, then its scan.
  if (ascii == 0 || (ascii == 0xE0 && scan != 0)) {
    kb.pending_scan = true;
    kb.scan_owed = scan;
    return 0;
  }
  return ascii;
}

void SetCheckBreak(bool on) { detail::State().console.check_break = on; }

void ClrScr() {
  HandleBreak();
  MachineState& m = detail::State();
  switch (m.video.mode) {
    case kModeText80: FillTextRows(0, m.console.window_rows - 1, m.console.text_attr); break;
    case kModeVga320: m.mem.a000.fill(0); break;
    case kModeCga640: m.mem.b800.fill(0); break;
    default: break;
  }
  BiosSetCursorPosition(0, 0);
}

void GotoXY(int column, int row) {
  HandleBreak();
  const MachineState& m = detail::State();
  // Positions outside the window are ignored, as the run-time library does.
  if (column < 1 || column > kTextColumns || row < 1 || row > m.console.window_rows) return;
  BiosSetCursorPosition(static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(column - 1));
}

int WhereX() { return detail::State().video.cursor_col + 1; }
int WhereY() { return detail::State().video.cursor_row + 1; }

void SetTextAttr(std::uint8_t attr) { detail::State().console.text_attr = attr; }

void TextMode3() {
  HandleBreak();
  BiosSetVideoMode(kModeText80);
  detail::State().console.window_rows = kTextRows;
}

void WriteChar(std::uint8_t ch) {
  HandleBreak();
  PutChar(ch);
}

void WriteText(std::span<const std::uint8_t> text) {
  HandleBreak();
  for (std::uint8_t ch : text) PutChar(ch);
}

void WriteLine(std::span<const std::uint8_t> text) {
  HandleBreak();
  for (std::uint8_t ch : text) PutChar(ch);
  PutChar(13);
  PutChar(10);
}

namespace detail {
// The run-time error line goes out even while a break is pending.
void ConsoleWriteRaw(std::string_view text) {
  for (char ch : text) PutChar(static_cast<std::uint8_t>(ch));
}
}  // namespace detail

}  // namespace pc
