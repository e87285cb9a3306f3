// The window's key and text events turned into PC keyboard input: the BIOS buffer, port
// 60h and Ctrl-Break, with each key delivered once. A printing key is read from text input,
// so that any layout's letters (the Hungarian á é í ó ö ő ú ü ű among them) arrive as
// their CWI-2 codes; its key-down and key-up still give port 60h the make and break codes.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace sdlhost {

struct KeyboardInput {
  // The make code each held key sent (0: not held, or never the program's).
  std::array<std::uint8_t, SDL_NUM_SCANCODES> held{};
  // Keys the window keeps for itself: their key-up is dropped too.
  std::array<bool, SDL_NUM_SCANCODES> swallowed{};
  // The text input that follows a key that went through the table (keypad digits, Ctrl
  // and Alt forms) belongs to that key and is dropped; text after the key-up, from an
  // input method say, is typed.
  bool suppress_text = false;
  // The scan code the next typed character takes: the printing key that went down last.
  std::uint8_t text_scan = 0;
  // Alt held with digits typed on the keypad: the BIOS enters that character code (mod 256)
  // when Alt goes up.
  bool alt_digits = false;
  int alt_code = 0;
};

// What the window has to do itself.
enum class WindowKey : std::uint8_t { None, Fullscreen, Screenshot };

struct KeyOutcome {
  bool delivered = false;  // the machine saw something (an input for WaitUntil)
  WindowKey window = WindowKey::None;
};

// A key went down (or repeats). Ctrl-Break reaches the machine through
// pc::input::CtrlBreak, which may end the program.
KeyOutcome KeyDownEvent(KeyboardInput& kb, const SDL_KeyboardEvent& key);
// A key went up: its break code on port 60h. Returns whether the machine saw it.
bool KeyUpEvent(KeyboardInput& kb, const SDL_KeyboardEvent& key);
// Text typed (UTF-8): each character in CWI-2 into the BIOS buffer; characters outside
// the code page are not typed. Port 60h is left as the key-down set it.
bool TextInputEvent(KeyboardInput& kb, const char* utf8);
// The window lost the keyboard: every held key goes up, so none stays held for ever.
bool ReleaseHeldKeys(KeyboardInput& kb);

}  // namespace sdlhost
