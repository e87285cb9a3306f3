// The window's keyboard as a PC keyboard: one table from SDL scancodes (key positions) to
// set-1 make codes; what each key gives in its normal, shift, ctrl and alt forms comes
// from the BIOS keyboard table (platform/keyboard.h).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdlhost {

// How a key is typed in.
enum class KeyGroup : std::uint8_t {
  Text,      // a printing key: its character comes from text input (any layout), unless
             // ctrl or alt is held, when the table's ctrl or alt form is the key
  Keypad,    // the numeric keypad's digit keys: digits with Num Lock, else movement keys
  Plain,     // a non-printing key (Enter, Esc, the arrows, F1 ...): always the table's form
  PortOnly,  // Shift, Ctrl, Alt, the lock keys and the like: port 60h only
};

struct PcKey {
  SDL_Scancode sdl;
  std::uint8_t make;  // set-1 make code (the byte after E0h for the extended keys)
  KeyGroup group;
  bool extended;      // sent behind E0h: the grey cursor block, keypad Enter and /
};

// The row of an SDL scancode, or nullptr for a key the PC keyboard does not have.
const PcKey* FindPcKey(SDL_Scancode scancode);

// What a key going down means.
enum class KeyRoute : std::uint8_t {
  Ignore,      // not a PC key: nothing happens
  PortOnly,    // port 60h sees the make code; nothing goes into the BIOS buffer
  Bios,        // port 60h sees `make`, the BIOS buffer gets `bios_word`
  TextInput,   // port 60h sees `make`; the character follows as text input
  CtrlBreak,   // Ctrl+Break or Ctrl+C: port 60h sees `make`, then the BIOS Ctrl-Break
  Fullscreen,  // F11 or Alt+Enter: the window's own, never the program's
  Screenshot,  // F12: the window's own, never the program's
};

struct KeyAction {
  KeyRoute route = KeyRoute::Ignore;
  std::uint8_t make = 0;
  std::uint16_t bios_word = 0;
};

// The meaning of a key-down of `scancode` with the modifier state `mod` (SDL_Keymod
// bits). `letter` is the layout's lower-case letter on that key ('a'..'z'), or 0, so that
// Ctrl+letter and Alt+letter follow the layout (Ctrl+Z on a QWERTZ keyboard is the key
// labelled Z, which gives the BIOS word of Z's key in the table).
// On printing keys only left Alt is Alt: right Alt is taken as AltGr (it types characters
// on most European layouts) and leaves the key to text input.
KeyAction TranslateKeyDown(SDL_Scancode scancode, std::uint16_t mod, char letter);

}  // namespace sdlhost
