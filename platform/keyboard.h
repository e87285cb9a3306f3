// The BIOS keyboard (interrupt 16h) as the console and the intro see it.
#pragma once

#include <cstdint>

namespace pc {

// Scan codes of the keys the programs read (PC set 1).
inline constexpr std::uint8_t kScanEsc = 0x01;
inline constexpr std::uint8_t kScanBackspace = 0x0E;
inline constexpr std::uint8_t kScanTab = 0x0F;
inline constexpr std::uint8_t kScanEnter = 0x1C;
inline constexpr std::uint8_t kScanSpace = 0x39;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanInsert = 0x52;
inline constexpr std::uint8_t kScanDelete = 0x53;
inline constexpr std::uint8_t kScanKeypad5 = 0x4C;  // the keypad's centre key
inline constexpr std::uint8_t kBreakBit = 0x80;  // a break code is the make code | 80h

// ---- the BIOS keyboard table ---------------------------------------------------------
// What the keyboard interrupt puts into the buffer for a key, as an enhanced keyboard's
// BIOS keeps it: for each set-1 make code the BIOS word (scan << 8 | ASCII) of the key
// alone, with Shift, with Ctrl and with Alt. Printing keys carry the US key caps; the
// keypad's Shift form is its digit (Num Lock on reverses Shift); Alt with a keypad digit
// gives nothing (the digits compose a character code, which the host adds up). Every
// host turns its input into keys through this table.

enum class KeyShift : std::uint8_t { Normal, Shift, Ctrl, Alt };

// A key going down: the make code port 60h shows and the word for the BIOS buffer (0 when
// the key gives nothing in that state: port 60h only).
struct Keystroke {
  std::uint8_t make = 0;
  std::uint16_t word = 0;
  bool operator==(const Keystroke&) const = default;
};

// The key `make` in `state`. `extended`: the key sends E0h before its make code (the grey
// cursor block, keypad Enter and keypad /), whose forms differ from its keypad twin's.
// Make codes the table does not have (the shift and lock keys among them) give word 0.
Keystroke BiosKey(std::uint8_t make, KeyShift state, bool extended = false);

// The key that types the CWI-2 character `ch`: ASCII 20h-7Eh on its US key cap (with
// Shift where the cap has it above), the control codes 00h-1Fh and 7Fh as the key the BIOS
// gives them for (Esc, Tab, Enter, Backspace, else Ctrl with a key), and the Hungarian
// letters on the keys of the Hungarian keyboard (ö ü ó right of 9, ő ú right of P, é á ű
// right of L, í left of Z). Any other character arrives without a key: make 0, the
// character in the low byte, as a keyboard driver's composed character does.
Keystroke KeyForCharacter(std::uint8_t ch);

// The numeric keypad's key that types `symbol` with Num Lock on ('0'-'9', '.', '/', '*',
// '-', '+', and '\r' for its Enter), or make 0 for any other symbol.
Keystroke KeypadKey(char symbol);

// Function 01h: true when a key waits in the buffer. An input poll.
bool BiosKeyAvailable();
// Function 00h: removes and returns the next key (scan << 8 | ascii), waiting for one.
std::uint16_t BiosReadKey();

}  // namespace pc
