// The INT 33h mouse driver, functions 0 to 3, and its text-mode cursor.
#include <algorithm>

#include "platform/host.h"
#include "platform/machine_internal.h"
#include "platform/mouse_driver.h"
#include "platform/video_memory.h"

namespace pc {

namespace {

// The text-mode cursor as drivers draw it by default: the cell's word is ANDed with the
// screen mask and XORed with the cursor mask, which keeps the character and inverts the
// colours.
constexpr std::uint16_t kScreenMask = 0x77FF;
constexpr std::uint16_t kCursorMask = 0x7700;
// The middle of the 640x200 screen: text row 13, column 41.
constexpr std::uint16_t kResetX = 320;
constexpr std::uint16_t kResetY = 100;

Mouse& M() { return detail::State().mouse; }

std::uint16_t CellOffset(std::uint16_t x, std::uint16_t y) {
  return static_cast<std::uint16_t>((y / 8) * 160 + (x / 8) * 2);
}

std::uint16_t ReadWord(std::uint16_t segment, std::uint16_t offset) {
  return static_cast<std::uint16_t>(Peek(segment, offset) | Peek(segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}

void WriteWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t word) {
  Poke(segment, offset, static_cast<std::uint8_t>(word & 0xFF));
  Poke(segment, static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(word >> 8));
}

void DrawCursor() {
  Mouse& m = M();
  if (m.cursor_drawn || m.hide_counter != 0 || detail::State().video.mode != kModeText80) return;
  m.drawn_segment = DisplayedTextSegment();
  m.drawn_offset = CellOffset(m.x, m.y);
  m.saved_cell = ReadWord(m.drawn_segment, m.drawn_offset);
  WriteWord(m.drawn_segment, m.drawn_offset, static_cast<std::uint16_t>((m.saved_cell & kScreenMask) ^ kCursorMask));
  m.cursor_drawn = true;
}

// Puts back the word saved when the cursor was drawn, whatever the cell holds now.
void EraseCursor() {
  Mouse& m = M();
  if (!m.cursor_drawn) return;
  WriteWord(m.drawn_segment, m.drawn_offset, m.saved_cell);
  m.cursor_drawn = false;
}

void MoveTo(std::uint16_t x, std::uint16_t y) {
  Mouse& m = M();
  const bool new_cell = CellOffset(x, y) != CellOffset(m.x, m.y);
  m.x = x;
  m.y = y;
  m.event_fresh = true;
  if (m.cursor_drawn && new_cell) {
    EraseCursor();
    DrawCursor();
  }
}

bool MouseEventFresh() { return M().event_fresh; }

}  // namespace

namespace detail {

void MouseModeChanged() {
  // The mode set cleared the screen: there is no cell to put back.
  M().cursor_drawn = false;
  DrawCursor();
}

void MouseApplyPendingMotion() {
  Mouse& m = M();
  if (!m.motion_pending) return;
  m.motion_pending = false;
  MoveTo(m.pending_x, m.pending_y);
}

}  // namespace detail

namespace input {

void MouseMoveTo(int x, int y) {
  const auto cx = static_cast<std::uint16_t>(std::clamp(x, 0, 639));
  const auto cy = static_cast<std::uint16_t>(std::clamp(y, 0, 199));
  if (detail::State().interrupts_enabled) {
    MoveTo(cx, cy);
  } else {
    // The driver's interrupt handler runs only once interrupts are enabled again.
    Mouse& m = M();
    m.motion_pending = true;
    m.pending_x = cx;
    m.pending_y = cy;
  }
}

void MouseButtons(std::uint8_t buttons) {
  Mouse& m = M();
  m.buttons = buttons & 0x03;
  m.event_fresh = true;
}

}  // namespace input

void Int33(MouseRegs& regs) {
  Mouse& m = M();
  if (!m.installed) return;  // an empty vector: the registers come back as they went in
  switch (regs.ax) {
    case 0:
      // Drivers put the cursor in the middle of the screen on reset; the real pointer
      // moves it from there.
      EraseCursor();
      m.x = kResetX;
      m.y = kResetY;
      m.reset_done = true;
      m.hide_counter = -1;
      regs.ax = 0xFFFF;
      regs.bx = 2;
      break;
    case 1:
      if (m.hide_counter < 0 && ++m.hide_counter == 0) DrawCursor();
      break;
    case 2:
      if (m.hide_counter == 0) EraseCursor();
      --m.hide_counter;
      break;
    case 3:
      detail::PollInput(detail::PollService::Mouse, MouseEventFresh);
      m.event_fresh = false;
      regs.bx = m.buttons;
      regs.cx = m.x;
      regs.dx = m.y;
      break;
    default: break;
  }
}

}  // namespace pc
