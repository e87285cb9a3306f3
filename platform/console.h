// The console of the run-time library: keyboard input and text output through the
// active adapter (the CRT unit of a DOS compiler). Positions are 1-based.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

// Set up with defaults: text attribute 07h, break checking on, the cursor where the BIOS
// has it.
void ConsoleInit();

// True when a key waits (or the second byte of an extended key is owed). An input poll:
// with nothing pending, a second poll within the same frame sleeps until the next frame
// or until input arrives, so a polling loop costs almost nothing.
bool KeyPressed();
// The next key byte, waiting for one: an extended key gives 0, then its scan code on the
// next call. With break checking on, Ctrl-Break ends the program with exit code 255; with
// it off Ctrl-Break is delivered as the byte 3.
std::uint8_t ReadKey();
inline constexpr std::uint8_t kExtendedKey = 0;  // ReadKey's first byte of an extended key
void SetCheckBreak(bool on);

// Clear the screen in the current text attribute and put the cursor at 1,1.
void ClrScr();
void GotoXY(int column, int row);
int WhereX();
int WhereY();
void SetTextAttr(std::uint8_t attr);
// Text mode 3 through the console: the BIOS mode set, the console's own idea of the
// screen reset (window, attribute kept).
void TextMode3();

// Character and string output at the cursor in the text attribute (through the BIOS in
// graphics modes). 7 rings the bell and changes no cell; 13 and 10 move the cursor.
void WriteChar(std::uint8_t ch);
void WriteText(std::span<const std::uint8_t> text);
void WriteLine(std::span<const std::uint8_t> text);  // the text, then CR LF

}  // namespace pc
