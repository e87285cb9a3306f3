// The PC keyboard table and the way key and text events reach the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/sdl/keyboard_input.h"
#include "hosts/sdl/keymap.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

using sdlhost::KeyRoute;

struct KeyCase {
  const char* what;
  SDL_Scancode sc;
  Uint16 mod;
  char letter;
  KeyRoute route;
  std::uint8_t make;
  std::uint16_t word;
};

const KeyCase kKeyCases[] = {
    // The keys the reader and the intro read.
    {"Esc", SDL_SCANCODE_ESCAPE, 0, 0, KeyRoute::Bios, 0x01, 0x011B},
    {"Enter", SDL_SCANCODE_RETURN, 0, 0, KeyRoute::Bios, 0x1C, 0x1C0D},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, 0, 0, KeyRoute::Bios, 0x1C, 0x1C0D},
    {"Home", SDL_SCANCODE_HOME, 0, 0, KeyRoute::Bios, 0x47, 0x4700},
    {"Up", SDL_SCANCODE_UP, 0, 0, KeyRoute::Bios, 0x48, 0x4800},
    {"PgUp", SDL_SCANCODE_PAGEUP, 0, 0, KeyRoute::Bios, 0x49, 0x4900},
    {"Left", SDL_SCANCODE_LEFT, 0, 0, KeyRoute::Bios, 0x4B, 0x4B00},
    {"Right", SDL_SCANCODE_RIGHT, 0, 0, KeyRoute::Bios, 0x4D, 0x4D00},
    {"End", SDL_SCANCODE_END, 0, 0, KeyRoute::Bios, 0x4F, 0x4F00},
    {"Down", SDL_SCANCODE_DOWN, 0, 0, KeyRoute::Bios, 0x50, 0x5000},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, 0, 0, KeyRoute::Bios, 0x51, 0x5100},
    {"Ins", SDL_SCANCODE_INSERT, 0, 0, KeyRoute::Bios, 0x52, 0x5200},
    {"Del", SDL_SCANCODE_DELETE, 0, 0, KeyRoute::Bios, 0x53, 0x5300},
    {"Shift+Down is still Down", SDL_SCANCODE_DOWN, KMOD_LSHIFT, 0, KeyRoute::Bios, 0x50, 0x5000},
    {"Tab", SDL_SCANCODE_TAB, 0, 0, KeyRoute::Bios, 0x0F, 0x0F09},
    {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_RSHIFT, 0, KeyRoute::Bios, 0x0F, 0x0F00},
    {"Backspace", SDL_SCANCODE_BACKSPACE, 0, 0, KeyRoute::Bios, 0x0E, 0x0E08},
    {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, 0, KeyRoute::Bios, 0x0E, 0x0E7F},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, KMOD_RCTRL, 0, KeyRoute::Bios, 0x1C, 0x1C0A},
    {"F1", SDL_SCANCODE_F1, 0, 0, KeyRoute::Bios, 0x3B, 0x3B00},
    {"F10", SDL_SCANCODE_F10, 0, 0, KeyRoute::Bios, 0x44, 0x4400},
    {"Shift+F1", SDL_SCANCODE_F1, KMOD_LSHIFT, 0, KeyRoute::Bios, 0x3B, 0x5400},
    {"Ctrl+F2", SDL_SCANCODE_F2, KMOD_LCTRL, 0, KeyRoute::Bios, 0x3C, 0x5F00},
    {"Alt+F10", SDL_SCANCODE_F10, KMOD_LALT, 0, KeyRoute::Bios, 0x44, 0x7100},
    {"Ctrl+Home", SDL_SCANCODE_HOME, KMOD_LCTRL, 0, KeyRoute::Bios, 0x47, 0x7700},
    {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, KMOD_LCTRL, 0, KeyRoute::Bios, 0x49, 0x8400},
    {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, 0, KeyRoute::Bios, 0x51, 0x7600},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, 0, KeyRoute::Bios, 0x4B, 0x7300},
    {"Ctrl+Right", SDL_SCANCODE_RIGHT, KMOD_LCTRL, 0, KeyRoute::Bios, 0x4D, 0x7400},
    {"Alt+Up", SDL_SCANCODE_UP, KMOD_LALT, 0, KeyRoute::Bios, 0x48, 0x9800},
    // Printing keys wait for their character from text input.
    {"a", SDL_SCANCODE_A, 0, 'a', KeyRoute::TextInput, 0x1E, 0},
    {"Shift+p", SDL_SCANCODE_P, KMOD_LSHIFT, 'p', KeyRoute::TextInput, 0x19, 0},
    {"Space", SDL_SCANCODE_SPACE, 0, 0, KeyRoute::TextInput, 0x39, 0},
    {"the key left of Z (í on a Hungarian keyboard)", SDL_SCANCODE_NONUSBACKSLASH, 0, 0, KeyRoute::TextInput, 0x56, 0},
    {"AltGr+Q types (the Hungarian backslash)", SDL_SCANCODE_Q, KMOD_MODE, 'q', KeyRoute::TextInput, 0x10, 0},
    {"right Alt is AltGr on printing keys", SDL_SCANCODE_V, KMOD_RALT, 'v', KeyRoute::TextInput, 0x2F, 0},
    // Ctrl and Alt forms of printing keys come from the table.
    {"Ctrl+A", SDL_SCANCODE_A, KMOD_LCTRL, 'a', KeyRoute::Bios, 0x1E, 0x1E01},
    {"Ctrl+Z follows the layout (QWERTZ): Z's key in the table", SDL_SCANCODE_Y, KMOD_LCTRL, 'z', KeyRoute::Bios, 0x2C, 0x2C1A},
    {"Ctrl+[ is Esc's code", SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 0, KeyRoute::Bios, 0x1A, 0x1A1B},
    {"Ctrl+2 is NUL", SDL_SCANCODE_2, KMOD_LCTRL, 0, KeyRoute::Bios, 0x03, 0x0300},
    {"Ctrl+1 gives no key", SDL_SCANCODE_1, KMOD_LCTRL, 0, KeyRoute::PortOnly, 0x02, 0},
    {"Alt+X", SDL_SCANCODE_X, KMOD_LALT, 'x', KeyRoute::Bios, 0x2D, 0x2D00},
    {"Alt+1", SDL_SCANCODE_1, KMOD_LALT, 0, KeyRoute::Bios, 0x02, 0x7800},
    // The keypad: digits with Num Lock, movement without; Shift swaps them.
    {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, 0, 0, KeyRoute::Bios, 0x48, 0x4800},
    {"keypad 8, Num Lock on", SDL_SCANCODE_KP_8, KMOD_NUM, 0, KeyRoute::Bios, 0x48, 0x4838},
    {"Shift+keypad 8, Num Lock on", SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, 0, KeyRoute::Bios, 0x48, 0x4800},
    {"Shift+keypad 3, Num Lock off", SDL_SCANCODE_KP_3, KMOD_LSHIFT, 0, KeyRoute::Bios, 0x51, 0x5133},
    {"keypad . with Num Lock", SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 0, KeyRoute::Bios, 0x53, 0x532E},
    {"keypad 5 moves nothing", SDL_SCANCODE_KP_5, 0, 0, KeyRoute::PortOnly, 0x4C, 0},
    {"keypad -", SDL_SCANCODE_KP_MINUS, KMOD_NUM, 0, KeyRoute::Bios, 0x4A, 0x4A2D},
    // Shift states: port 60h only.
    {"left Shift", SDL_SCANCODE_LSHIFT, 0, 0, KeyRoute::PortOnly, 0x2A, 0},
    {"right Shift", SDL_SCANCODE_RSHIFT, KMOD_RSHIFT, 0, KeyRoute::PortOnly, 0x36, 0},
    {"Ctrl", SDL_SCANCODE_LCTRL, KMOD_LCTRL, 0, KeyRoute::PortOnly, 0x1D, 0},
    {"Alt", SDL_SCANCODE_LALT, KMOD_LALT, 0, KeyRoute::PortOnly, 0x38, 0},
    // Ctrl-Break.
    {"Ctrl+Break", SDL_SCANCODE_PAUSE, KMOD_LCTRL, 0, KeyRoute::CtrlBreak, 0x46, 0},
    {"Ctrl+C", SDL_SCANCODE_C, KMOD_RCTRL, 'c', KeyRoute::CtrlBreak, 0x2E, 0},
    {"Ctrl+C on a layout with C elsewhere", SDL_SCANCODE_I, KMOD_LCTRL, 'c', KeyRoute::CtrlBreak, 0x17, 0},
    {"Ctrl on the C position when that key is J: J's key", SDL_SCANCODE_C, KMOD_LCTRL, 'j', KeyRoute::Bios, 0x24, 0x240A},
    {"Pause alone does nothing", SDL_SCANCODE_PAUSE, 0, 0, KeyRoute::Ignore, 0, 0},
    // The window's own keys.
    {"F11", SDL_SCANCODE_F11, 0, 0, KeyRoute::Fullscreen, 0, 0},
    {"Shift+F11", SDL_SCANCODE_F11, KMOD_LSHIFT, 0, KeyRoute::Fullscreen, 0, 0},
    {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, 0, KeyRoute::Fullscreen, 0, 0},
    {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_RALT, 0, KeyRoute::Fullscreen, 0, 0},
    {"F12", SDL_SCANCODE_F12, 0, 0, KeyRoute::Screenshot, 0, 0},
    {"Ctrl+F12", SDL_SCANCODE_F12, KMOD_LCTRL, 0, KeyRoute::Screenshot, 0, 0},
    // Keys a PC keyboard does not have.
    {"a media key", SDL_SCANCODE_AUDIOPLAY, 0, 0, KeyRoute::Ignore, 0, 0},
    {"F13", SDL_SCANCODE_F13, 0, 0, KeyRoute::Ignore, 0, 0},
};

TEST(KeyTable, TranslatesTheKeysTheProgramsRead) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.what);
    const sdlhost::KeyAction a = sdlhost::TranslateKeyDown(c.sc, c.mod, c.letter);
    EXPECT_EQ(a.route, c.route);
    EXPECT_EQ(a.make, c.make);
    EXPECT_EQ(a.bios_word, c.word);
  }
}

// The break code is the make code with bit 7 set, so every make code must be below 80h;
// and the BIOS puts a key's own make code beside its unshifted character.
TEST(KeyTable, EveryRowIsAPcKey) {
  int rows = 0;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const sdlhost::PcKey* key = sdlhost::FindPcKey(static_cast<SDL_Scancode>(sc));
    if (key == nullptr) continue;
    ++rows;
    SCOPED_TRACE(SDL_GetScancodeName(static_cast<SDL_Scancode>(sc)));
    EXPECT_EQ(key->sdl, sc);
    EXPECT_GT(key->make, 0);
    EXPECT_LT(key->make, 0x80);
    const pc::Keystroke k = pc::BiosKey(key->make, pc::KeyShift::Normal, key->extended);
    if (k.word != 0) {
      EXPECT_EQ(k.word >> 8, key->make);
    }
  }
  EXPECT_GT(rows, 100);
  EXPECT_EQ(sdlhost::FindPcKey(static_cast<SDL_Scancode>(-1)), nullptr);
  EXPECT_EQ(sdlhost::FindPcKey(SDL_NUM_SCANCODES), nullptr);
}

// ---- events into the machine ---------------------------------------------------------

class KeyEvents : public ::testing::Test {
 protected:
  void SetUp() override { pc::PowerOn(pc::MachineConfig{}); }

  static SDL_KeyboardEvent Key(SDL_Scancode sc, Uint16 mod = 0, SDL_Keycode sym = 0, bool repeat = false) {
    SDL_KeyboardEvent e{};
    e.keysym.scancode = sc;
    e.keysym.sym = sym;
    e.keysym.mod = mod;
    e.repeat = repeat ? 1 : 0;
    return e;
  }
  // Presses and releases a printing key as a window system does: key-down, the text,
  // key-up.
  sdlhost::KeyOutcome Type(SDL_Scancode sc, const char* text, Uint16 mod = 0, SDL_Keycode sym = 0) {
    const sdlhost::KeyOutcome out = sdlhost::KeyDownEvent(kb_, Key(sc, mod, sym));
    sdlhost::TextInputEvent(kb_, text);
    sdlhost::KeyUpEvent(kb_, Key(sc, mod, sym));
    return out;
  }
  static std::vector<std::uint16_t> Buffer() {
    const pc::Keyboard& k = pc::Machine().keyboard;
    std::vector<std::uint16_t> keys;
    for (int i = 0; i < k.count; ++i) keys.push_back(k.buffer[static_cast<std::size_t>((k.head + i) % pc::kKeyBufferSize)]);
    return keys;
  }
  static std::uint8_t Port60() { return pc::Machine().keyboard.port60; }

  sdlhost::KeyboardInput kb_;
};

TEST_F(KeyEvents, PrintingKeysArriveOnceAsTheirCwi2Codes) {
  struct Typed {
    SDL_Scancode sc;
    const char* text;
    std::uint16_t word;
  };
  // A Hungarian layout: the letters sit on the punctuation keys.
  const Typed typed[] = {
      {SDL_SCANCODE_A, "a", 0x1E61},
      {SDL_SCANCODE_A, "A", 0x1E41},
      {SDL_SCANCODE_APOSTROPHE, "\xC3\xA1", 0x28A0},   // á
      {SDL_SCANCODE_SEMICOLON, "\xC3\xA9", 0x2782},    // é
      {SDL_SCANCODE_NONUSBACKSLASH, "\xC3\xAD", 0x56A1},  // í
      {SDL_SCANCODE_EQUALS, "\xC3\xB3", 0x0DA2},       // ó
      {SDL_SCANCODE_0, "\xC3\xB6", 0x0B94},            // ö
      {SDL_SCANCODE_LEFTBRACKET, "\xC5\x91", 0x1A93},  // ő
      {SDL_SCANCODE_RIGHTBRACKET, "\xC3\xBA", 0x1BA3},  // ú
      {SDL_SCANCODE_MINUS, "\xC3\xBC", 0x0C81},        // ü
      {SDL_SCANCODE_BACKSLASH, "\xC5\xB1", 0x2B96},    // ű
      {SDL_SCANCODE_BACKSLASH, "\xC5\xB0", 0x2B98},    // Ű
      {SDL_SCANCODE_LEFTBRACKET, "\xC5\x90", 0x1AA7},  // Ő
      {SDL_SCANCODE_APOSTROPHE, "\xC3\x81", 0x288F},   // Á
      {SDL_SCANCODE_NONUSBACKSLASH, "\xC3\x8D", 0x568D},  // Í
      {SDL_SCANCODE_SPACE, " ", 0x3920},
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.text);
    pc::PowerOn(pc::MachineConfig{});
    const sdlhost::KeyOutcome out = Type(t.sc, t.text);
    EXPECT_TRUE(out.delivered);
    EXPECT_EQ(Buffer(), std::vector<std::uint16_t>{t.word});
    EXPECT_EQ(Port60(), sdlhost::FindPcKey(t.sc)->make | 0x80);
  }
}

TEST_F(KeyEvents, TextFromTheTableKeysIsNotTypedAgain) {
  // Keypad 7 with Num Lock: the window system also sends "7" as text.
  Type(SDL_SCANCODE_KP_7, "7", KMOD_NUM);
  // Ctrl+A and Alt+A may come with an "a" as well.
  Type(SDL_SCANCODE_A, "a", KMOD_LCTRL, 'a');
  Type(SDL_SCANCODE_A, "a", KMOD_LALT, 'a');
  // Keypad / is a non-printing key in the table.
  Type(SDL_SCANCODE_KP_DIVIDE, "/");
  EXPECT_EQ(Buffer(), (std::vector<std::uint16_t>{0x4737, 0x1E01, 0x1E00, 0x352F}));
  // A printing key after them types again.
  Type(SDL_SCANCODE_B, "b");
  EXPECT_EQ(Buffer().back(), 0x3062);
  // So does an input method's text, which comes with no key-down, after a table key.
  Type(SDL_SCANCODE_DOWN, nullptr);
  EXPECT_TRUE(sdlhost::TextInputEvent(kb_, "\xC5\x91"));
  EXPECT_EQ(Buffer().back(), 0x0093);
}

TEST_F(KeyEvents, ShiftBeforeALetterLeavesItsTextAlone) {
  sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_KP_1, KMOD_NUM));  // text suppressed after this
  sdlhost::KeyUpEvent(kb_, Key(SDL_SCANCODE_KP_1, KMOD_NUM));
  sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
  EXPECT_EQ(Port60(), 0x2A);
  Type(SDL_SCANCODE_B, "B", KMOD_LSHIFT);
  EXPECT_EQ(Buffer(), (std::vector<std::uint16_t>{0x4F31, 0x3042}));
}

TEST_F(KeyEvents, TextWithoutAKeyAndOutsideTheCodePage) {
  // Characters composed by an input method come from no key: scan code 0. The euro sign
  // and the Polish ł are not in CWI-2 and are not typed.
  EXPECT_TRUE(sdlhost::TextInputEvent(kb_, "\xC3\xA9\xE2\x82\xAC\xC5\x82x"));
  EXPECT_EQ(Buffer(), (std::vector<std::uint16_t>{0x0082, 0x0078}));
  EXPECT_FALSE(sdlhost::TextInputEvent(kb_, "\xE2\x82\xAC"));
  // Malformed UTF-8 is skipped, the rest typed.
  pc::PowerOn(pc::MachineConfig{});
  sdlhost::TextInputEvent(kb_, "\xFF" "a\xC3");
  EXPECT_EQ(Buffer(), (std::vector<std::uint16_t>{0x0061}));
}

TEST_F(KeyEvents, Port60ShowsMakeWhileHeldAndBreakAfter) {
  // The intro ends only while Esc is held.
  sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_ESCAPE));
  EXPECT_EQ(Port60(), 0x01);
  sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_ESCAPE, 0, 0, true));  // typematic repeat
  EXPECT_EQ(Port60(), 0x01);
  EXPECT_EQ(Buffer(), (std::vector<std::uint16_t>{0x011B, 0x011B}));
  EXPECT_TRUE(sdlhost::KeyUpEvent(kb_, Key(SDL_SCANCODE_ESCAPE)));
  EXPECT_EQ(Port60(), 0x81);
  // A key pressed after Esc replaces it.
  sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_ESCAPE));
  sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_SPACE));
  EXPECT_EQ(Port60(), 0x39);
  // Ctrl+Home: the buffer gets 77h, the port the key's own 47h.
  sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_HOME, KMOD_LCTRL));
  EXPECT_EQ(Port60(), 0x47);
  EXPECT_EQ(Buffer().back(), 0x7700);
  sdlhost::KeyUpEvent(kb_, Key(SDL_SCANCODE_HOME));
  EXPECT_EQ(Port60(), 0xC7);
}

TEST_F(KeyEvents, AltAndKeypadDigitsEnterACharacterCode) {
  auto alt_code = [this](std::initializer_list<SDL_Scancode> digits) {
    sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_LALT, KMOD_LALT));
    for (SDL_Scancode d : digits) {
      sdlhost::KeyDownEvent(kb_, Key(d, KMOD_LALT | KMOD_NUM));
      sdlhost::KeyUpEvent(kb_, Key(d, KMOD_LALT | KMOD_NUM));
    }
    sdlhost::KeyUpEvent(kb_, Key(SDL_SCANCODE_LALT));
  };
  alt_code({SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_7});  // 147: ő
  EXPECT_EQ(Port60(), 0xB8);  // Alt's break code last
  alt_code({SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_0});  // 300 is 44, a comma
  alt_code({});                                                         // Alt alone: nothing
  EXPECT_EQ(Buffer(), (std::vector<std::uint16_t>{0x0093, 0x002C}));
}

TEST_F(KeyEvents, LosingTheKeyboardReleasesHeldKeys) {
  sdlhost::KeyDownEvent(kb_, Key(SDL_SCANCODE_ESCAPE));
  EXPECT_TRUE(sdlhost::ReleaseHeldKeys(kb_));
  EXPECT_EQ(Port60(), 0x81);
  // Its key-up, when the window sees it later, changes nothing.
  EXPECT_FALSE(sdlhost::KeyUpEvent(kb_, Key(SDL_SCANCODE_ESCAPE)));
  EXPECT_FALSE(sdlhost::ReleaseHeldKeys(kb_));
}

TEST_F(KeyEvents, WindowKeysNeverReachTheProgram) {
  const std::uint8_t port60 = Port60();
  struct WindowKeyCase {
    SDL_Scancode sc;
    Uint16 mod;
    sdlhost::WindowKey expected;
  };
  const WindowKeyCase cases[] = {
      {SDL_SCANCODE_F11, 0, sdlhost::WindowKey::Fullscreen},
      {SDL_SCANCODE_F12, 0, sdlhost::WindowKey::Screenshot},
      {SDL_SCANCODE_RETURN, KMOD_LALT, sdlhost::WindowKey::Fullscreen},
  };
  for (const auto& c : cases) {
    const sdlhost::KeyOutcome down = sdlhost::KeyDownEvent(kb_, Key(c.sc, c.mod));
    EXPECT_EQ(down.window, c.expected);
    EXPECT_FALSE(down.delivered);
    // Held down, it acts once.
    EXPECT_EQ(sdlhost::KeyDownEvent(kb_, Key(c.sc, c.mod, 0, true)).window, sdlhost::WindowKey::None);
    // Its key-up is the window's too, even when Alt went up first.
    EXPECT_FALSE(sdlhost::KeyUpEvent(kb_, Key(c.sc)));
  }
  EXPECT_TRUE(Buffer().empty());
  EXPECT_EQ(Port60(), port60);
}

TEST_F(KeyEvents, CtrlBreakAndCtrlC) {
  for (auto [sc, sym] : {std::pair{SDL_SCANCODE_PAUSE, SDL_Keycode{0}}, std::pair{SDL_SCANCODE_C, SDL_Keycode{'c'}}}) {
    pc::PowerOn(pc::MachineConfig{});
    const sdlhost::KeyOutcome out = sdlhost::KeyDownEvent(kb_, Key(sc, KMOD_LCTRL, sym));
    EXPECT_TRUE(out.delivered);
    EXPECT_TRUE(pc::Machine().keyboard.break_pending);
    EXPECT_TRUE(Buffer().empty());
    sdlhost::TextInputEvent(kb_, "c");  // never typed after Ctrl+C
    EXPECT_TRUE(Buffer().empty());
    sdlhost::KeyUpEvent(kb_, Key(sc));
    EXPECT_GE(Port60(), 0x80);
  }
}

}  // namespace
