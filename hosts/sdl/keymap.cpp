// The PC keyboard table. Scan codes are set 1 as the BIOS reports them; the extended keys
// (the grey cursor block, keypad Enter and /, right Ctrl and Alt) send E0h before the
// same make code as their keypad twins, and port 60h ends on that code.
#include "hosts/sdl/keymap.h"

#include <array>

namespace sdlhost {

namespace {

constexpr std::uint16_t W(std::uint8_t scan, std::uint8_t ascii = 0) {
  return static_cast<std::uint16_t>(scan << 8 | ascii);
}

// A printing key: its ctrl and alt forms. A letter's ctrl form is its control code.
constexpr PcKey Text(SDL_Scancode sdl, std::uint8_t make, std::uint16_t ctrl, std::uint16_t alt) {
  return {sdl, make, KeyGroup::Text, 0, 0, ctrl, alt, 0};
}
constexpr PcKey Letter(SDL_Scancode sdl, std::uint8_t make, char letter) {
  return Text(sdl, make, W(make, static_cast<std::uint8_t>(letter - 'a' + 1)), W(make));
}
constexpr PcKey Plain(SDL_Scancode sdl, std::uint8_t make, std::uint16_t normal, std::uint16_t shift,
                      std::uint16_t ctrl, std::uint16_t alt) {
  return {sdl, make, KeyGroup::Plain, normal, shift, ctrl, alt, 0};
}
// A movement key of the grey block: ASCII 0 in every form but ctrl and alt's own codes.
constexpr PcKey Move(SDL_Scancode sdl, std::uint8_t make, std::uint8_t ctrl_scan, std::uint8_t alt_scan) {
  return Plain(sdl, make, W(make), W(make), W(ctrl_scan), W(alt_scan));
}
// A keypad digit key: the movement form, its ctrl form, and the digit.
constexpr PcKey Pad(SDL_Scancode sdl, std::uint8_t make, bool moves, std::uint8_t ctrl_scan, char digit) {
  return {sdl, make, KeyGroup::Keypad, moves ? W(make) : std::uint16_t{0}, 0, W(ctrl_scan), 0,
          W(make, static_cast<std::uint8_t>(digit))};
}
constexpr PcKey Function(SDL_Scancode sdl, int n) {  // F1..F10
  const auto i = static_cast<std::uint8_t>(n - 1);
  return Plain(sdl, static_cast<std::uint8_t>(0x3B + i), W(0x3B + i), W(0x54 + i), W(0x5E + i), W(0x68 + i));
}
constexpr PcKey PortOnly(SDL_Scancode sdl, std::uint8_t make) {
  return {sdl, make, KeyGroup::PortOnly, 0, 0, 0, 0, 0};
}

constexpr PcKey kKeys[] = {
    // The typewriter block, by position (US labels).
    Text(SDL_SCANCODE_GRAVE, 0x29, 0, W(0x29)),
    Text(SDL_SCANCODE_1, 0x02, 0, W(0x78)),
    Text(SDL_SCANCODE_2, 0x03, W(0x03), W(0x79)),  // Ctrl+2 is NUL
    Text(SDL_SCANCODE_3, 0x04, 0, W(0x7A)),
    Text(SDL_SCANCODE_4, 0x05, 0, W(0x7B)),
    Text(SDL_SCANCODE_5, 0x06, 0, W(0x7C)),
    Text(SDL_SCANCODE_6, 0x07, W(0x07, 0x1E), W(0x7D)),
    Text(SDL_SCANCODE_7, 0x08, 0, W(0x7E)),
    Text(SDL_SCANCODE_8, 0x09, 0, W(0x7F)),
    Text(SDL_SCANCODE_9, 0x0A, 0, W(0x80)),
    Text(SDL_SCANCODE_0, 0x0B, 0, W(0x81)),
    Text(SDL_SCANCODE_MINUS, 0x0C, W(0x0C, 0x1F), W(0x82)),
    Text(SDL_SCANCODE_EQUALS, 0x0D, 0, W(0x83)),
    Letter(SDL_SCANCODE_Q, 0x10, 'q'),
    Letter(SDL_SCANCODE_W, 0x11, 'w'),
    Letter(SDL_SCANCODE_E, 0x12, 'e'),
    Letter(SDL_SCANCODE_R, 0x13, 'r'),
    Letter(SDL_SCANCODE_T, 0x14, 't'),
    Letter(SDL_SCANCODE_Y, 0x15, 'y'),
    Letter(SDL_SCANCODE_U, 0x16, 'u'),
    Letter(SDL_SCANCODE_I, 0x17, 'i'),
    Letter(SDL_SCANCODE_O, 0x18, 'o'),
    Letter(SDL_SCANCODE_P, 0x19, 'p'),
    Text(SDL_SCANCODE_LEFTBRACKET, 0x1A, W(0x1A, 0x1B), W(0x1A)),
    Text(SDL_SCANCODE_RIGHTBRACKET, 0x1B, W(0x1B, 0x1D), W(0x1B)),
    Letter(SDL_SCANCODE_A, 0x1E, 'a'),
    Letter(SDL_SCANCODE_S, 0x1F, 's'),
    Letter(SDL_SCANCODE_D, 0x20, 'd'),
    Letter(SDL_SCANCODE_F, 0x21, 'f'),
    Letter(SDL_SCANCODE_G, 0x22, 'g'),
    Letter(SDL_SCANCODE_H, 0x23, 'h'),
    Letter(SDL_SCANCODE_J, 0x24, 'j'),
    Letter(SDL_SCANCODE_K, 0x25, 'k'),
    Letter(SDL_SCANCODE_L, 0x26, 'l'),
    Text(SDL_SCANCODE_SEMICOLON, 0x27, 0, W(0x27)),
    Text(SDL_SCANCODE_APOSTROPHE, 0x28, 0, W(0x28)),
    Text(SDL_SCANCODE_BACKSLASH, 0x2B, W(0x2B, 0x1C), W(0x2B)),
    Text(SDL_SCANCODE_NONUSHASH, 0x2B, W(0x2B, 0x1C), W(0x2B)),
    Letter(SDL_SCANCODE_Z, 0x2C, 'z'),
    Letter(SDL_SCANCODE_X, 0x2D, 'x'),
    Letter(SDL_SCANCODE_C, 0x2E, 'c'),
    Letter(SDL_SCANCODE_V, 0x2F, 'v'),
    Letter(SDL_SCANCODE_B, 0x30, 'b'),
    Letter(SDL_SCANCODE_N, 0x31, 'n'),
    Letter(SDL_SCANCODE_M, 0x32, 'm'),
    Text(SDL_SCANCODE_COMMA, 0x33, 0, W(0x33)),
    Text(SDL_SCANCODE_PERIOD, 0x34, 0, W(0x34)),
    Text(SDL_SCANCODE_SLASH, 0x35, 0, W(0x35)),
    Text(SDL_SCANCODE_SPACE, 0x39, W(0x39, ' '), W(0x39, ' ')),
    Text(SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0, 0),  // the 102nd key, left of Z
    // Non-printing keys of the typewriter block.
    Plain(SDL_SCANCODE_ESCAPE, 0x01, W(0x01, 0x1B), W(0x01, 0x1B), W(0x01, 0x1B), W(0x01)),
    Plain(SDL_SCANCODE_BACKSPACE, 0x0E, W(0x0E, 0x08), W(0x0E, 0x08), W(0x0E, 0x7F), W(0x0E)),
    Plain(SDL_SCANCODE_TAB, 0x0F, W(0x0F, 0x09), W(0x0F), W(0x94), W(0xA5)),
    Plain(SDL_SCANCODE_RETURN, 0x1C, W(0x1C, 0x0D), W(0x1C, 0x0D), W(0x1C, 0x0A), W(0x1C)),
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
    Move(SDL_SCANCODE_INSERT, 0x52, 0x92, 0xA2),
    Move(SDL_SCANCODE_DELETE, 0x53, 0x93, 0xA3),
    Move(SDL_SCANCODE_HOME, 0x47, 0x77, 0x97),
    Move(SDL_SCANCODE_END, 0x4F, 0x75, 0x9F),
    Move(SDL_SCANCODE_PAGEUP, 0x49, 0x84, 0x99),
    Move(SDL_SCANCODE_PAGEDOWN, 0x51, 0x76, 0xA1),
    Move(SDL_SCANCODE_UP, 0x48, 0x8D, 0x98),
    Move(SDL_SCANCODE_DOWN, 0x50, 0x91, 0xA0),
    Move(SDL_SCANCODE_LEFT, 0x4B, 0x73, 0x9B),
    Move(SDL_SCANCODE_RIGHT, 0x4D, 0x74, 0x9D),
    // The numeric keypad.
    Pad(SDL_SCANCODE_KP_7, 0x47, true, 0x77, '7'),
    Pad(SDL_SCANCODE_KP_8, 0x48, true, 0x8D, '8'),
    Pad(SDL_SCANCODE_KP_9, 0x49, true, 0x84, '9'),
    Pad(SDL_SCANCODE_KP_4, 0x4B, true, 0x73, '4'),
    Pad(SDL_SCANCODE_KP_5, 0x4C, false, 0x8F, '5'),
    Pad(SDL_SCANCODE_KP_6, 0x4D, true, 0x74, '6'),
    Pad(SDL_SCANCODE_KP_1, 0x4F, true, 0x75, '1'),
    Pad(SDL_SCANCODE_KP_2, 0x50, true, 0x91, '2'),
    Pad(SDL_SCANCODE_KP_3, 0x51, true, 0x76, '3'),
    Pad(SDL_SCANCODE_KP_0, 0x52, true, 0x92, '0'),
    Pad(SDL_SCANCODE_KP_PERIOD, 0x53, true, 0x93, '.'),
    Plain(SDL_SCANCODE_KP_ENTER, 0x1C, W(0x1C, 0x0D), W(0x1C, 0x0D), W(0x1C, 0x0A), W(0xA6)),
    Plain(SDL_SCANCODE_KP_DIVIDE, 0x35, W(0x35, '/'), W(0x35, '/'), W(0x95), W(0xA4)),
    Plain(SDL_SCANCODE_KP_MULTIPLY, 0x37, W(0x37, '*'), W(0x37, '*'), W(0x96), W(0x37)),
    Plain(SDL_SCANCODE_KP_MINUS, 0x4A, W(0x4A, '-'), W(0x4A, '-'), W(0x8E), W(0x4A)),
    Plain(SDL_SCANCODE_KP_PLUS, 0x4E, W(0x4E, '+'), W(0x4E, '+'), W(0x90), W(0x4E)),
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

KeyAction Buffered(const PcKey& key, std::uint16_t word) {
  if (word == 0) return {KeyRoute::PortOnly, key.make, 0};
  return {KeyRoute::Bios, key.make, word};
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
      if (mod & KMOD_LALT) return Buffered(*key, key->alt);
      if (ctrl) {
        const bool is_c = letter != 0 ? letter == 'c' : scancode == SDL_SCANCODE_C;
        if (is_c) return {KeyRoute::CtrlBreak, key->make, 0};
        if (letter >= 'a' && letter <= 'z') return Buffered(*key, W(key->make, static_cast<std::uint8_t>(letter - 'a' + 1)));
        return Buffered(*key, key->ctrl);
      }
      return {KeyRoute::TextInput, key->make, 0};
    }
    case KeyGroup::Keypad:
      if (alt) return {KeyRoute::PortOnly, key->make, 0};
      if (ctrl) return Buffered(*key, key->ctrl);
      return Buffered(*key, num_lock != shift ? key->numeric : key->normal);
    case KeyGroup::Plain:
      if (alt) return Buffered(*key, key->alt);
      if (ctrl) return Buffered(*key, key->ctrl);
      return Buffered(*key, shift ? key->shift : key->normal);
  }
  return {};
}

}  // namespace sdlhost
