#include "hosts/sdl/keyboard_input.h"

#include <cstddef>

#include "hosts/sdl/keymap.h"
#include "platform/cwi2.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace sdlhost {

namespace {

bool ValidScancode(SDL_Scancode sc) { return sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES; }

// Decodes one UTF-8 sequence of `s` at `i` and steps past it; 0 for a malformed one.
char32_t NextCodePoint(const char* s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int extra = 0;
  char32_t cp = 0;
  if (b < 0x80) cp = b;
  else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
  else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
  else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
  else { ++i; return 0; }
  ++i;
  for (int k = 0; k < extra; ++k) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return 0;  // a truncated sequence: resume at this byte
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return cp;
}

}  // namespace

KeyOutcome KeyDownEvent(KeyboardInput& kb, const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  if (!ValidScancode(sc)) return {};
  const SDL_Keycode sym = key.keysym.sym;
  const char letter = sym >= 'a' && sym <= 'z' ? static_cast<char>(sym) : 0;
  const KeyAction action = TranslateKeyDown(sc, key.keysym.mod, letter);
  const PcKey* row = FindPcKey(sc);
  const bool shift_or_lock = row != nullptr && row->group == KeyGroup::PortOnly;
  const Uint16 mod = key.keysym.mod;
  // Alt and a keypad digit: one more digit of a character code.
  if (row != nullptr && row->group == KeyGroup::Keypad && (mod & KMOD_ALT) && !(mod & KMOD_CTRL)) {
    const char digit = static_cast<char>(pc::BiosKey(row->make, pc::KeyShift::Shift).word & 0xFF);
    if (digit >= '0' && digit <= '9') {
      if (!kb.alt_digits) kb.alt_code = 0;
      kb.alt_digits = true;
      kb.alt_code = (kb.alt_code * 10 + (digit - '0')) % 1000;
    }
  }
  if (action.route != KeyRoute::Ignore && !shift_or_lock) kb.suppress_text = action.route != KeyRoute::TextInput;

  KeyOutcome out;
  switch (action.route) {
    case KeyRoute::Ignore: return out;
    case KeyRoute::Fullscreen:
    case KeyRoute::Screenshot:
      kb.swallowed[sc] = true;
      // A held F11 or F12 acts once.
      if (!key.repeat) out.window = action.route == KeyRoute::Fullscreen ? WindowKey::Fullscreen : WindowKey::Screenshot;
      return out;
    case KeyRoute::PortOnly:
      pc::input::SetPort60(action.make);
      break;
    case KeyRoute::Bios:
      pc::input::KeyDown(static_cast<std::uint8_t>(action.bios_word >> 8),
                         static_cast<std::uint8_t>(action.bios_word & 0xFF));
      // The keyboard sent the make code, whatever the BIOS made of it (Ctrl+Home is 77h).
      pc::input::SetPort60(action.make);
      break;
    case KeyRoute::TextInput:
      pc::input::SetPort60(action.make);
      kb.text_scan = action.make;
      break;
    case KeyRoute::CtrlBreak:
      kb.held[sc] = action.make;
      pc::input::SetPort60(action.make);
      pc::input::CtrlBreak();
      out.delivered = true;
      return out;
  }
  kb.held[sc] = action.make;
  out.delivered = true;
  return out;
}

bool KeyUpEvent(KeyboardInput& kb, const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  if (!ValidScancode(sc)) return false;
  // A key's text comes between its key-down and key-up: later text is not its.
  kb.suppress_text = false;
  if (kb.swallowed[sc]) {
    kb.swallowed[sc] = false;
    return false;
  }
  if ((sc == SDL_SCANCODE_LALT || sc == SDL_SCANCODE_RALT) && kb.alt_digits) {
    kb.alt_digits = false;
    pc::input::KeyDown(0, static_cast<std::uint8_t>(kb.alt_code & 0xFF));
  }
  if (kb.held[sc] == 0) return false;
  pc::input::KeyUp(kb.held[sc]);
  kb.held[sc] = 0;
  return true;
}

bool TextInputEvent(KeyboardInput& kb, const char* utf8) {
  if (utf8 == nullptr) return false;
  if (kb.suppress_text) {
    kb.suppress_text = false;  // one key, one text
    return false;
  }
  bool delivered = false;
  for (std::size_t i = 0; utf8[i] != '\0';) {
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp == 0) continue;
    const auto byte = cwi2::FromUnicode(cp);
    if (!byte) continue;
    // The BIOS word of the key that has the character in the keyboard table; port 60h
    // keeps what the key at its position sent.
    const std::uint8_t port60 = pc::Machine().keyboard.port60;
    const pc::Keystroke typed = pc::KeyForCharacter(*byte);
    const std::uint8_t scan = kb.text_scan != 0 && typed.make != 0 ? static_cast<std::uint8_t>(typed.word >> 8) : kb.text_scan;
    pc::input::KeyDown(scan, *byte);
    pc::input::SetPort60(port60);
    kb.text_scan = 0;  // more characters of the same input come from no key
    delivered = true;
  }
  return delivered;
}

bool ReleaseHeldKeys(KeyboardInput& kb) {
  bool delivered = false;
  for (std::size_t sc = 0; sc < kb.held.size(); ++sc) {
    if (kb.held[sc] != 0) {
      pc::input::KeyUp(kb.held[sc]);
      kb.held[sc] = 0;
      delivered = true;
    }
    kb.swallowed[sc] = false;
  }
  return delivered;
}

}  // namespace sdlhost
