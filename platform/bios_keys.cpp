// The BIOS keyboard table: set-1 make codes to the BIOS words of each key alone, with
// Shift, Ctrl and Alt, as an enhanced keyboard's BIOS keeps it; and the other way, the
// key that types a character.
#include <array>
#include <cstddef>

#include "platform/keyboard.h"

namespace pc {

namespace {

struct KeyForms {
  std::uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};

constexpr std::uint16_t W(int scan, int ascii = 0) { return static_cast<std::uint16_t>(scan << 8 | ascii); }

// A letter key: the letter, the capital, its control code, and Alt's scan code alone.
constexpr KeyForms Letter(int make, char letter) {
  return {W(make, letter), W(make, letter - 'a' + 'A'), W(make, letter - 'a' + 1), W(make)};
}
// A key of the top row or the punctuation: its two key caps, Ctrl's and Alt's forms.
constexpr KeyForms Cap(int make, char plain, char shifted, std::uint16_t ctrl, std::uint16_t alt) {
  return {W(make, plain), W(make, shifted), ctrl, alt};
}
// A keypad key: the movement form (none for 5), the digit, Ctrl's form; Alt composes.
constexpr KeyForms Pad(int make, bool moves, char digit, int ctrl_scan) {
  return {moves ? W(make) : std::uint16_t{0}, W(make, digit), W(ctrl_scan), 0};
}
constexpr KeyForms Function(int n) {  // F1..F10
  return {W(0x3A + n), W(0x53 + n), W(0x5D + n), W(0x67 + n)};
}

constexpr int kTableSize = 0x59;  // make codes 00h-58h

constexpr std::array<KeyForms, kTableSize> kKeys = [] {
  std::array<KeyForms, kTableSize> t{};
  t[0x01] = {W(0x01, 0x1B), W(0x01, 0x1B), W(0x01, 0x1B), W(0x01)};  // Esc
  t[0x02] = Cap(0x02, '1', '!', 0, W(0x78));
  t[0x03] = Cap(0x03, '2', '@', W(0x03), W(0x79));  // Ctrl+2 is NUL
  t[0x04] = Cap(0x04, '3', '#', 0, W(0x7A));
  t[0x05] = Cap(0x05, '4', '$', 0, W(0x7B));
  t[0x06] = Cap(0x06, '5', '%', 0, W(0x7C));
  t[0x07] = Cap(0x07, '6', '^', W(0x07, 0x1E), W(0x7D));
  t[0x08] = Cap(0x08, '7', '&', 0, W(0x7E));
  t[0x09] = Cap(0x09, '8', '*', 0, W(0x7F));
  t[0x0A] = Cap(0x0A, '9', '(', 0, W(0x80));
  t[0x0B] = Cap(0x0B, '0', ')', 0, W(0x81));
  t[0x0C] = Cap(0x0C, '-', '_', W(0x0C, 0x1F), W(0x82));
  t[0x0D] = Cap(0x0D, '=', '+', 0, W(0x83));
  t[0x0E] = {W(0x0E, 0x08), W(0x0E, 0x08), W(0x0E, 0x7F), W(0x0E)};  // Backspace
  t[0x0F] = {W(0x0F, 0x09), W(0x0F), W(0x94), W(0xA5)};              // Tab
  const char* row1 = "qwertyuiop";
  for (int i = 0; i < 10; ++i) t[static_cast<std::size_t>(0x10 + i)] = Letter(0x10 + i, row1[i]);
  t[0x1A] = Cap(0x1A, '[', '{', W(0x1A, 0x1B), W(0x1A));
  t[0x1B] = Cap(0x1B, ']', '}', W(0x1B, 0x1D), W(0x1B));
  t[0x1C] = {W(0x1C, 0x0D), W(0x1C, 0x0D), W(0x1C, 0x0A), W(0x1C)};  // Enter
  const char* row2 = "asdfghjkl";
  for (int i = 0; i < 9; ++i) t[static_cast<std::size_t>(0x1E + i)] = Letter(0x1E + i, row2[i]);
  t[0x27] = Cap(0x27, ';', ':', 0, W(0x27));
  t[0x28] = Cap(0x28, '\'', '"', 0, W(0x28));
  t[0x29] = Cap(0x29, '`', '~', 0, W(0x29));
  t[0x2B] = Cap(0x2B, '\\', '|', W(0x2B, 0x1C), W(0x2B));
  const char* row3 = "zxcvbnm";
  for (int i = 0; i < 7; ++i) t[static_cast<std::size_t>(0x2C + i)] = Letter(0x2C + i, row3[i]);
  t[0x33] = Cap(0x33, ',', '<', 0, W(0x33));
  t[0x34] = Cap(0x34, '.', '>', 0, W(0x34));
  t[0x35] = Cap(0x35, '/', '?', 0, W(0x35));
  t[0x37] = {W(0x37, '*'), W(0x37, '*'), W(0x96), W(0x37)};  // keypad *
  t[0x39] = {W(0x39, ' '), W(0x39, ' '), W(0x39, ' '), W(0x39, ' ')};
  for (int n = 1; n <= 10; ++n) t[static_cast<std::size_t>(0x3A + n)] = Function(n);
  t[0x47] = Pad(0x47, true, '7', 0x77);
  t[0x48] = Pad(0x48, true, '8', 0x8D);
  t[0x49] = Pad(0x49, true, '9', 0x84);
  t[0x4A] = {W(0x4A, '-'), W(0x4A, '-'), W(0x8E), W(0x4A)};
  t[0x4B] = Pad(0x4B, true, '4', 0x73);
  t[0x4C] = Pad(0x4C, false, '5', 0x8F);
  t[0x4D] = Pad(0x4D, true, '6', 0x74);
  t[0x4E] = {W(0x4E, '+'), W(0x4E, '+'), W(0x90), W(0x4E)};
  t[0x4F] = Pad(0x4F, true, '1', 0x75);
  t[0x50] = Pad(0x50, true, '2', 0x91);
  t[0x51] = Pad(0x51, true, '3', 0x76);
  t[0x52] = Pad(0x52, true, '0', 0x92);
  t[0x53] = Pad(0x53, true, '.', 0x93);
  t[0x56] = {W(0x56, '\\'), W(0x56, '|'), 0, 0};  // the 102nd key, left of Z
  t[0x57] = {W(0x85), W(0x87), W(0x89), W(0x8B)};  // F11
  t[0x58] = {W(0x86), W(0x88), W(0x8A), W(0x8C)};  // F12
  return t;
}();

// The keys behind E0h whose forms differ from their twins': the grey cursor block gives
// no digit and has Alt forms of its own; keypad Enter and / have their own Ctrl and Alt.
struct ExtendedKey {
  std::uint8_t make;
  KeyForms forms;
};
constexpr KeyForms Grey(int make, int ctrl_scan, int alt_scan) { return {W(make), W(make), W(ctrl_scan), W(alt_scan)}; }
constexpr ExtendedKey kExtendedKeys[] = {
    {0x47, Grey(0x47, 0x77, 0x97)},  // Home
    {0x48, Grey(0x48, 0x8D, 0x98)},  // Up
    {0x49, Grey(0x49, 0x84, 0x99)},  // PgUp
    {0x4B, Grey(0x4B, 0x73, 0x9B)},  // Left
    {0x4D, Grey(0x4D, 0x74, 0x9D)},  // Right
    {0x4F, Grey(0x4F, 0x75, 0x9F)},  // End
    {0x50, Grey(0x50, 0x91, 0xA0)},  // Down
    {0x51, Grey(0x51, 0x76, 0xA1)},  // PgDn
    {0x52, Grey(0x52, 0x92, 0xA2)},  // Insert
    {0x53, Grey(0x53, 0x93, 0xA3)},  // Delete
    {0x1C, {W(0x1C, 0x0D), W(0x1C, 0x0D), W(0x1C, 0x0A), W(0xA6)}},  // keypad Enter
    {0x35, {W(0x35, '/'), W(0x35, '/'), W(0x95), W(0xA4)}},          // keypad /
};

// The Hungarian letters where the Hungarian keyboard has them.
struct HungarianKey {
  std::uint8_t cwi;
  std::uint8_t make;
};
constexpr HungarianKey kHungarianKeys[] = {
    {0x94, 0x0B}, {0x99, 0x0B},  // ö Ö
    {0x81, 0x0C}, {0x9A, 0x0C},  // ü Ü
    {0xA2, 0x0D}, {0x95, 0x0D},  // ó Ó
    {0x93, 0x1A}, {0xA7, 0x1A},  // ő Ő
    {0xA3, 0x1B}, {0x97, 0x1B},  // ú Ú
    {0x82, 0x27}, {0x90, 0x27},  // é É
    {0xA0, 0x28}, {0x8F, 0x28},  // á Á
    {0x96, 0x2B}, {0x98, 0x2B},  // ű Ű
    {0xA1, 0x56}, {0x8D, 0x56},  // í Í
};

std::uint16_t Form(const KeyForms& k, KeyShift state) {
  switch (state) {
    case KeyShift::Normal: return k.normal;
    case KeyShift::Shift: return k.shift;
    case KeyShift::Ctrl: return k.ctrl;
    case KeyShift::Alt: return k.alt;
  }
  return 0;
}

// The typewriter block (and Space): where a typed character's key is looked for, so that
// the keypad's digits and signs do not stand for the top row's.
constexpr bool TypewriterKey(int make) { return (make >= 0x01 && make <= 0x35) || make == 0x39; }

// For every character, the key that types it (make 0: none).
constexpr std::array<Keystroke, 256> kByCharacter = [] {
  std::array<Keystroke, 256> by{};
  // Normal forms first, so that Enter is 0Dh's key rather than Ctrl+M.
  for (KeyShift state : {KeyShift::Normal, KeyShift::Shift, KeyShift::Ctrl}) {
    for (int make = 0; make < kTableSize; ++make) {
      if (!TypewriterKey(make)) continue;
      const KeyForms& k = kKeys[static_cast<std::size_t>(make)];
      const std::uint16_t word = state == KeyShift::Normal ? k.normal : state == KeyShift::Shift ? k.shift : k.ctrl;
      const int ascii = word & 0xFF;
      if (word == 0 || (ascii == 0 && state != KeyShift::Ctrl)) continue;
      if (ascii == 0 && make != 0x03) continue;  // NUL is Ctrl+2's
      Keystroke& slot = by[static_cast<std::size_t>(ascii)];
      if (slot.make == 0) slot = {static_cast<std::uint8_t>(make), word};
    }
  }
  for (const HungarianKey& h : kHungarianKeys) by[h.cwi] = {h.make, W(h.make, h.cwi)};
  return by;
}();

}  // namespace

Keystroke BiosKey(std::uint8_t make, KeyShift state, bool extended) {
  if (extended) {
    for (const ExtendedKey& k : kExtendedKeys)
      if (k.make == make) return {make, Form(k.forms, state)};
  }
  if (make >= kTableSize) return {make, 0};
  return {make, Form(kKeys[make], state)};
}

Keystroke KeyForCharacter(std::uint8_t ch) {
  const Keystroke& k = kByCharacter[ch];
  if (k.make != 0) return k;
  return {0, ch};
}

Keystroke KeypadKey(char symbol) {
  // The keypad's digits from 0 to 9, by their make codes.
  constexpr std::uint8_t kDigitKeys[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (symbol >= '0' && symbol <= '9') return BiosKey(kDigitKeys[symbol - '0'], KeyShift::Shift);
  switch (symbol) {
    case '.': return BiosKey(0x53, KeyShift::Shift);
    case '*': return BiosKey(0x37, KeyShift::Normal);
    case '-': return BiosKey(0x4A, KeyShift::Normal);
    case '+': return BiosKey(0x4E, KeyShift::Normal);
    case '/': return BiosKey(0x35, KeyShift::Normal, true);
    case '\r': return BiosKey(0x1C, KeyShift::Normal, true);
    default: return {};
  }
}

}  // namespace pc
