// The BIOS keyboard table and the key that types a character: what every host's input
// becomes.
#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"

namespace {

using pc::KeyShift;

// One row feeds `make`, `state` and `extended` to BiosKey and gives the word it must return: scan
// code in the high byte, character in the low one, so 0x1E61 is scan 1Eh with 'a'. A word of 0
// means that the key gives no keystroke.
struct FormCase {
  const char* what;
  std::uint8_t make;
  KeyShift state;
  bool extended;
  std::uint16_t word;
};

// The scan half is not always the make code: Alt+1 has make 02h but word 0x7800, and Shift+F1 has
// make 3Bh but word 0x5400. The extended flag parts keys that share a make code: 48h with Shift is
// 0x4838 on the keypad and 0x4800 on the grey key.
const FormCase kForms[] = {
    {"a", 0x1E, KeyShift::Normal, false, 0x1E61},
    {"Shift+a", 0x1E, KeyShift::Shift, false, 0x1E41},
    {"Ctrl+a", 0x1E, KeyShift::Ctrl, false, 0x1E01},
    {"Alt+a", 0x1E, KeyShift::Alt, false, 0x1E00},
    {"Shift+2", 0x03, KeyShift::Shift, false, 0x0340},
    {"Ctrl+2 is NUL", 0x03, KeyShift::Ctrl, false, 0x0300},
    {"Ctrl+1 gives nothing", 0x02, KeyShift::Ctrl, false, 0},
    {"Alt+1", 0x02, KeyShift::Alt, false, 0x7800},
    {"Esc", 0x01, KeyShift::Normal, false, 0x011B},
    {"Shift+Tab", 0x0F, KeyShift::Shift, false, 0x0F00},
    {"Ctrl+Enter", 0x1C, KeyShift::Ctrl, false, 0x1C0A},
    {"F1", 0x3B, KeyShift::Normal, false, 0x3B00},
    {"Shift+F1", 0x3B, KeyShift::Shift, false, 0x5400},
    {"Alt+F10", 0x44, KeyShift::Alt, false, 0x7100},
    {"F11", 0x57, KeyShift::Normal, false, 0x8500},
    {"Ctrl+F12", 0x58, KeyShift::Ctrl, false, 0x8A00},
    {"keypad 8", 0x48, KeyShift::Normal, false, 0x4800},
    {"keypad 8 with Num Lock", 0x48, KeyShift::Shift, false, 0x4838},
    {"keypad 5 moves nothing", 0x4C, KeyShift::Normal, false, 0},
    {"Alt and a keypad digit compose", 0x48, KeyShift::Alt, false, 0},
    {"grey Up with Shift is still Up", 0x48, KeyShift::Shift, true, 0x4800},
    {"Ctrl+grey Home", 0x47, KeyShift::Ctrl, true, 0x7700},
    {"Alt+grey Up", 0x48, KeyShift::Alt, true, 0x9800},
    {"keypad Enter", 0x1C, KeyShift::Normal, true, 0x1C0D},
    {"Alt+keypad /", 0x35, KeyShift::Alt, true, 0xA400},
    {"left Shift goes to port 60h only", 0x2A, KeyShift::Normal, false, 0},
    {"a make code past the table", 0x7E, KeyShift::Normal, false, 0},
};

TEST(BiosKeys, EachKeyHasItsFourForms) {
  for (const FormCase& c : kForms) {
    SCOPED_TRACE(c.what);
    const pc::Keystroke k = pc::BiosKey(c.make, c.state, c.extended);
    // The make code must come back even in the rows whose word is 0.
    EXPECT_EQ(k.make, c.make);
    EXPECT_EQ(k.word, c.word);
  }
}

// Every printing ASCII character has a key whose normal or shifted form types it, on the
// typewriter block; and the control codes come from the key the BIOS gives them for.
TEST(BiosKeys, EveryAsciiCharacterHasItsKey) {
  for (int ch = 0x20; ch < 0x7F; ++ch) {
    SCOPED_TRACE(std::string(1, static_cast<char>(ch)));
    const pc::Keystroke k = pc::KeyForCharacter(static_cast<std::uint8_t>(ch));
    // Make 0 is the answer for a character without a key, so the checks below would mean nothing
    // after it.
    ASSERT_NE(k.make, 0);
    // 39h is the space bar. The bound keeps out the keypad, so '7' has to come from the top row
    // and not from 47h.
    EXPECT_LE(k.make, 0x39);
    EXPECT_EQ(k.word & 0xFF, ch);
    EXPECT_EQ(k.word >> 8, k.make);
    const bool normal = pc::BiosKey(k.make, KeyShift::Normal).word == k.word;
    const bool shifted = pc::BiosKey(k.make, KeyShift::Shift).word == k.word;
    EXPECT_TRUE(normal || shifted);
  }
  // Tab, Backspace and Enter must win over the Ctrl+letter that gives the same code: 09h comes
  // from make 0Fh, not from Ctrl+I. Enter serves both 0Dh and, with Ctrl, 0Ah.
  const struct {
    std::uint8_t ch;
    pc::Keystroke key;
  } controls[] = {
      {0x1B, {0x01, 0x011B}}, {0x0D, {0x1C, 0x1C0D}}, {0x09, {0x0F, 0x0F09}}, {0x08, {0x0E, 0x0E08}},
      {0x0A, {0x1C, 0x1C0A}}, {0x01, {0x1E, 0x1E01}}, {0x1A, {0x2C, 0x2C1A}}, {0x00, {0x03, 0x0300}},
      {0x1C, {0x2B, 0x2B1C}}, {0x7F, {0x0E, 0x0E7F}},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    EXPECT_EQ(pc::KeyForCharacter(c.ch), c.key);
  }
}

TEST(BiosKeys, HungarianLettersSitOnTheHungarianKeyboardsKeys) {
  // Where both cases of a letter are listed they share a make code, as A0h and 8Fh (á and Á) do at
  // 28h.
  const struct {
    std::uint8_t cwi;
    std::uint8_t make;
  } letters[] = {{0x94, 0x0B}, {0x99, 0x0B}, {0x81, 0x0C}, {0xA2, 0x0D}, {0x93, 0x1A}, {0xA3, 0x1B},
                 {0x82, 0x27}, {0xA0, 0x28}, {0x8F, 0x28}, {0x96, 0x2B}, {0xA1, 0x56}, {0x8D, 0x56}};
  for (const auto& l : letters) {
    SCOPED_TRACE(static_cast<int>(l.cwi));
    EXPECT_EQ(pc::KeyForCharacter(l.cwi), (pc::Keystroke{l.make, static_cast<std::uint16_t>(l.make << 8 | l.cwi)}));
  }
  // A character no key has arrives on its own.
  EXPECT_EQ(pc::KeyForCharacter(0x84), (pc::Keystroke{0, 0x0084}));
}

TEST(BiosKeys, TheKeypadTypesItsDigitsAndSigns) {
  // The keypad's 7 carries its own scan code 47h, unlike the 7 that KeyForCharacter finds. A
  // character the keypad lacks gives an empty Keystroke.
  EXPECT_EQ(pc::KeypadKey('7'), (pc::Keystroke{0x47, 0x4737}));
  EXPECT_EQ(pc::KeypadKey('0'), (pc::Keystroke{0x52, 0x5230}));
  EXPECT_EQ(pc::KeypadKey('.'), (pc::Keystroke{0x53, 0x532E}));
  EXPECT_EQ(pc::KeypadKey('/'), (pc::Keystroke{0x35, 0x352F}));
  EXPECT_EQ(pc::KeypadKey('\r'), (pc::Keystroke{0x1C, 0x1C0D}));
  EXPECT_EQ(pc::KeypadKey('x'), pc::Keystroke{});
}

}  // namespace
