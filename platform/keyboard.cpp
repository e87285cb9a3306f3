// The keyboard: what the keyboard interrupt does with a key (the BIOS buffer, port 60h,
// Ctrl-Break) and the BIOS keyboard services.
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine_internal.h"

namespace pc {

namespace {

bool KeyWaiting() { return detail::State().keyboard.count > 0; }

std::uint16_t TakeKey() {
  Keyboard& kb = detail::State().keyboard;
  const std::uint16_t key = kb.buffer[static_cast<std::size_t>(kb.head)];
  kb.head = (kb.head + 1) % kKeyBufferSize;
  --kb.count;
  return key;
}

// The make code on port 60h and the word into the buffer; the BIOS beeps at a full
// buffer and drops the key.
void Enqueue(std::uint8_t make, std::uint16_t word) {
  Keyboard& kb = detail::State().keyboard;
  kb.port60 = make;
  kb.port60_fresh = true;
  if (kb.count == kKeyBufferSize) {
    detail::RingBell();
    return;
  }
  kb.buffer[static_cast<std::size_t>((kb.head + kb.count) % kKeyBufferSize)] = word;
  ++kb.count;
}

}  // namespace

namespace input {

void KeyDown(const Keystroke& key) {
  if (key.word == 0)
    SetPort60(key.make);
  else
    Enqueue(key.make, key.word);
}

// A word of 0 (Alt and the keypad's 0: character code 0) goes into the buffer too.
void KeyDown(std::uint8_t scan, std::uint8_t ascii) { Enqueue(scan, static_cast<std::uint16_t>(scan << 8 | ascii)); }

void KeyUp(std::uint8_t scan) { SetPort60(static_cast<std::uint8_t>(scan | kBreakBit)); }

void SetPort60(std::uint8_t code) {
  Keyboard& kb = detail::State().keyboard;
  kb.port60 = code;
  kb.port60_fresh = true;
}

// The console decides at its next call: end the program, or hand out the byte 3.
void CtrlBreak() { detail::State().keyboard.break_pending = true; }

// Not a PC's: a DOS program knows no wheel. In text modes a notch types the arrow keys
// the menus and the viewer read; a picture or the intro would take a key as "the end", so
// in graphics modes a notch does nothing. Keys go in only while the buffer has room, so a
// fast wheel never makes the BIOS beep.
bool WheelNotch(int notches) {
  MachineState& m = detail::State();
  if (notches == 0 || m.video.mode == kModeVga320 || m.video.mode == kModeCga640) return false;
  const std::uint8_t scan = notches > 0 ? kScanUp : kScanDown;
  const long keys = static_cast<long>(notches > 0 ? notches : -static_cast<long>(notches)) * m.config.wheel_keys;
  bool typed = false;
  for (long i = 0; i < keys && m.keyboard.count < kKeyBufferSize; ++i) {
    KeyDown(scan, 0);
    KeyUp(scan);
    typed = true;
  }
  return typed;
}

}  // namespace input

bool BiosKeyAvailable() { return detail::PollInput(detail::PollService::BiosKey, KeyWaiting); }

std::uint16_t BiosReadKey() {
  while (!detail::WaitForInput(KeyWaiting)) {
  }
  return TakeKey();
}

}  // namespace pc
