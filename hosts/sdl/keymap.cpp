// The PC keyboard table. Scan codes are set 1 as the BIOS reports them; the extended keys
// (the grey cursor block, keypad Enter and /, right Ctrl and Alt) send E0h before the
// same make code as their keypad twins, and port 60h ends on that code.
#include "hosts/sdl/keymap.h"

#include <array>

#include "platform/keyboard.h"

namespace sdlhost {

namespace {

constexpr PcKey Text(SDL_Scancode sdl, std::uint8_t make) { return {sdl, make, KeyGroup::Text, false}; }
constexpr PcKey Plain(SDL_Scancode sdl, std::uint8_t make) { return {sdl, make, KeyGroup::Plain, false}; }
// The grey keys, behind E0h (the cursor block, keypad Enter and /).
constexpr PcKey Grey(SDL_Scancode sdl, std::uint8_t make) { return {sdl, make, KeyGroup::Plain, true}; }
constexpr PcKey Pad(SDL_Scancode sdl, std::uint8_t make) { return {sdl, make, KeyGroup::Keypad, false}; }
constexpr PcKey Function(SDL_Scancode sdl, int n) {  // F1..F10
  return Plain(sdl, static_cast<std::uint8_t>(0x3A + n));
}
constexpr PcKey PortOnly(SDL_Scancode sdl, std::uint8_t make) { return {sdl, make, KeyGroup::PortOnly, false}; }

constexpr PcKey kKeys[] = {
    // The typewriter block, by position (US labels).
    Text(SDL_SCANCODE_GRAVE, 0x29),
    Text(SDL_SCANCODE_1, 0x02),
    Text(SDL_SCANCODE_2, 0x03),
    Text(SDL_SCANCODE_3, 0x04),
    Text(SDL_SCANCODE_4, 0x05),
    Text(SDL_SCANCODE_5, 0x06),
    Text(SDL_SCANCODE_6, 0x07),
    Text(SDL_SCANCODE_7, 0x08),
    Text(SDL_SCANCODE_8, 0x09),
    Text(SDL_SCANCODE_9, 0x0A),
    Text(SDL_SCANCODE_0, 0x0B),
    Text(SDL_SCANCODE_MINUS, 0x0C),
    Text(SDL_SCANCODE_EQUALS, 0x0D),
    Text(SDL_SCANCODE_Q, 0x10),
    Text(SDL_SCANCODE_W, 0x11),
    Text(SDL_SCANCODE_E, 0x12),
    Text(SDL_SCANCODE_R, 0x13),
    Text(SDL_SCANCODE_T, 0x14),
    Text(SDL_SCANCODE_Y, 0x15),
    Text(SDL_SCANCODE_U, 0x16),
    Text(SDL_SCANCODE_I, 0x17),
    Text(SDL_SCANCODE_O, 0x18),
    Text(SDL_SCANCODE_P, 0x19),
    Text(SDL_SCANCODE_LEFTBRACKET, 0x1A),
    Text(SDL_SCANCODE_RIGHTBRACKET, 0x1B),
    Text(SDL_SCANCODE_A, 0x1E),
    Text(SDL_SCANCODE_S, 0x1F),
    Text(SDL_SCANCODE_D, 0x20),
    Text(SDL_SCANCODE_F, 0x21),
    Text(SDL_SCANCODE_G, 0x22),
    Text(SDL_SCANCODE_H, 0x23),
    Text(SDL_SCANCODE_J, 0x24),
    Text(SDL_SCANCODE_K, 0x25),
    Text(SDL_SCANCODE_L, 0x26),
    Text(SDL_SCANCODE_SEMICOLON, 0x27),
    Text(SDL_SCANCODE_APOSTROPHE, 0x28),
    Text(SDL_SCANCODE_BACKSLASH, 0x2B),
    Text(SDL_SCANCODE_NONUSHASH, 0x2B),
    Text(SDL_SCANCODE_Z, 0x2C),
    Text(SDL_SCANCODE_X, 0x2D),
    Text(SDL_SCANCODE_C, 0x2E),
    Text(SDL_SCANCODE_V, 0x2F),
    Text(SDL_SCANCODE_B, 0x30),
    Text(SDL_SCANCODE_N, 0x31),
    Text(SDL_SCANCODE_M, 0x32),
    Text(SDL_SCANCODE_COMMA, 0x33),
    Text(SDL_SCANCODE_PERIOD, 0x34),
    Text(SDL_SCANCODE_SLASH, 0x35),
    Text(SDL_SCANCODE_SPACE, 0x39),
    Text(SDL_SCANCODE_NONUSBACKSLASH, 0x56),  // the 102nd key, left of Z
    // Non-printing keys of the typewriter block.
    Plain(SDL_SCANCODE_ESCAPE, 0x01),
    Plain(SDL_SCANCODE_BACKSPACE, 0x0E),
    Plain(SDL_SCANCODE_TAB, 0x0F),
    Plain(SDL_SCANCODE_RETURN, 0x1C),
    Function(SDL_SCANCODE_F1, 1),
    Function(SDL_SCANCODE_F2, 2),
    Function(SDL_SCANCODE_F3, 3),
    Function(SDL_SCANCODE_F4, 4),
    Function(SDL_SCANCODE_F5, 5),
    Function(SDL_SCANCODE_F6, 6),
    Function(SDL_SCANCODE_F7, 7),
    Function(SDL_SCANCODE_F8, 8),
    Function(SDL_SCANCODE_F9, 9),
    Function(SDL_SCANCODE_F10, 10),
    // The grey cursor block.
    Grey(SDL_SCANCODE_INSERT, 0x52),
    Grey(SDL_SCANCODE_DELETE, 0x53),
    Grey(SDL_SCANCODE_HOME, 0x47),
    Grey(SDL_SCANCODE_END, 0x4F),
    Grey(SDL_SCANCODE_PAGEUP, 0x49),
    Grey(SDL_SCANCODE_PAGEDOWN, 0x51),
    Grey(SDL_SCANCODE_UP, 0x48),
    Grey(SDL_SCANCODE_DOWN, 0x50),
    Grey(SDL_SCANCODE_LEFT, 0x4B),
    Grey(SDL_SCANCODE_RIGHT, 0x4D),
    // The numeric keypad.
    Pad(SDL_SCANCODE_KP_7, 0x47),
    Pad(SDL_SCANCODE_KP_8, 0x48),
    Pad(SDL_SCANCODE_KP_9, 0x49),
    Pad(SDL_SCANCODE_KP_4, 0x4B),
    Pad(SDL_SCANCODE_KP_5, 0x4C),
    Pad(SDL_SCANCODE_KP_6, 0x4D),
    Pad(SDL_SCANCODE_KP_1, 0x4F),
    Pad(SDL_SCANCODE_KP_2, 0x50),
    Pad(SDL_SCANCODE_KP_3, 0x51),
    Pad(SDL_SCANCODE_KP_0, 0x52),
    Pad(SDL_SCANCODE_KP_PERIOD, 0x53),
    Grey(SDL_SCANCODE_KP_ENTER, 0x1C),
    Grey(SDL_SCANCODE_KP_DIVIDE, 0x35),
    Plain(SDL_SCANCODE_KP_MULTIPLY, 0x37),
    Plain(SDL_SCANCODE_KP_MINUS, 0x4A),
    Plain(SDL_SCANCODE_KP_PLUS, 0x4E),
    // Shift states and locks: the BIOS keeps them to itself.
    PortOnly(SDL_SCANCODE_LSHIFT, 0x2A),
    PortOnly(SDL_SCANCODE_RSHIFT, 0x36),
    PortOnly(SDL_SCANCODE_LCTRL, 0x1D),
    PortOnly(SDL_SCANCODE_RCTRL, 0x1D),
    PortOnly(SDL_SCANCODE_LALT, 0x38),
    PortOnly(SDL_SCANCODE_RALT, 0x38),
    PortOnly(SDL_SCANCODE_CAPSLOCK, 0x3A),
    PortOnly(SDL_SCANCODE_NUMLOCKCLEAR, 0x45),
    PortOnly(SDL_SCANCODE_SCROLLLOCK, 0x46),
    PortOnly(SDL_SCANCODE_PRINTSCREEN, 0x37),
    PortOnly(SDL_SCANCODE_LGUI, 0x5B),
    PortOnly(SDL_SCANCODE_RGUI, 0x5C),
    PortOnly(SDL_SCANCODE_APPLICATION, 0x5D),
};

// Ctrl+Break sends E0h 46h, the code of Scroll Lock behind the extended prefix.
constexpr std::uint8_t kMakeBreak = 0x46;

const std::array<const PcKey*, SDL_NUM_SCANCODES> kByScancode = [] {
  std::array<const PcKey*, SDL_NUM_SCANCODES> index{};
  for (const PcKey& key : kKeys) index[key.sdl] = &key;
  return index;
}();

// The key's form in `state`; with nothing in that form, port 60h only.
KeyAction Buffered(const PcKey& key, pc::KeyShift state) {
  const pc::Keystroke k = pc::BiosKey(key.make, state, key.extended);
  if (k.word == 0) return {KeyRoute::PortOnly, key.make, 0};
  return {KeyRoute::Bios, key.make, k.word};
}

// A printing key with Ctrl or Alt: the form of the key that has the layout's letter in the
// BIOS table, else of the key at this position.
KeyAction BufferedLetter(const PcKey& key, char letter, pc::KeyShift state) {
  if (letter < 'a' || letter > 'z') return Buffered(key, state);
  const pc::Keystroke k = pc::BiosKey(pc::KeyForCharacter(static_cast<std::uint8_t>(letter)).make, state);
  return {KeyRoute::Bios, k.make, k.word};
}

}  // namespace

const PcKey* FindPcKey(SDL_Scancode scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return nullptr;
  return kByScancode[scancode];
}

KeyAction TranslateKeyDown(SDL_Scancode scancode, std::uint16_t mod, char letter) {
  const bool shift = mod & KMOD_SHIFT;
  const bool ctrl = mod & KMOD_CTRL;
  const bool alt = mod & KMOD_ALT;
  const bool num_lock = mod & KMOD_NUM;

  if (scancode == SDL_SCANCODE_F11) return {KeyRoute::Fullscreen, 0, 0};
  if (scancode == SDL_SCANCODE_F12) return {KeyRoute::Screenshot, 0, 0};
  if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))
    return {KeyRoute::Fullscreen, 0, 0};
  if (scancode == SDL_SCANCODE_PAUSE)
    return ctrl ? KeyAction{KeyRoute::CtrlBreak, kMakeBreak, 0} : KeyAction{};

  const PcKey* key = FindPcKey(scancode);
  if (key == nullptr) return {};
  switch (key->group) {
    case KeyGroup::PortOnly:
      return {KeyRoute::PortOnly, key->make, 0};
    case KeyGroup::Text: {
      // Right Alt is AltGr on most European layouts, where it types characters.
      if (mod & KMOD_LALT) return BufferedLetter(*key, letter, pc::KeyShift::Alt);
      if (ctrl) {
        const bool is_c = letter != 0 ? letter == 'c' : scancode == SDL_SCANCODE_C;
        if (is_c) return {KeyRoute::CtrlBreak, key->make, 0};
        return BufferedLetter(*key, letter, pc::KeyShift::Ctrl);
      }
      return {KeyRoute::TextInput, key->make, 0};
    }
    case KeyGroup::Keypad:
      if (alt) return {KeyRoute::PortOnly, key->make, 0};
      if (ctrl) return Buffered(*key, pc::KeyShift::Ctrl);
      return Buffered(*key, num_lock != shift ? pc::KeyShift::Shift : pc::KeyShift::Normal);
    case KeyGroup::Plain:
      if (alt) return Buffered(*key, pc::KeyShift::Alt);
      if (ctrl) return Buffered(*key, pc::KeyShift::Ctrl);
      return Buffered(*key, shift ? pc::KeyShift::Shift : pc::KeyShift::Normal);
  }
  return {};
}

}  // namespace sdlhost
