// What the terminal can do, from what it says: the start-up's questions and their
// answers (device attributes, the kitty graphics query, cell and area sizes in pixels,
// the termcap and SGR state queries), the environment (TERM, COLORTERM, TMUX), and what
// follows from them: the graphics protocol, the cell size and the colour depth.
#pragma once

#include <cstdint>

#include "hosts/tty/tty_input.h"
#include "hosts/tty/tty_screen.h"

namespace ttyhost {

enum class GraphicsProtocol : std::uint8_t { Blocks, Sixel, Kitty };

// What --graphics asks for.
enum class GraphicsChoice : std::uint8_t { Auto, Sixel, Kitty, Blocks };

// What the terminal said at start-up.
struct TerminalReplies {
  bool answered = false;      // the device attributes came within the time limit
  bool sixel = false;         // attribute 4 among them
  bool kitty = false;         // the graphics protocol's query answered OK
  int cell_width = 0;         // pixels of a cell (CSI 16 t), 0 when not told
  int cell_height = 0;
  int area_width = 0;         // pixels of the text area (CSI 14 t, or the kernel's window size)
  int area_height = 0;
  // The colours the terminal said it shows: 256 from its termcap's Co (XTGETTCAP),
  // kDirectColours when it has RGB there or kept a 24-bit colour that was set (DECRQSS of
  // the SGR state); 0 when it said nothing.
  int colours = 0;
};

// The protocol to use: a forced one as asked; on `auto` the kitty protocol when the
// terminal answered its query, else sixel when the attributes name it, both only with a
// known cell size and outside a multiplexer (tmux and screen pass graphics only when set
// up for it); otherwise half blocks.
GraphicsProtocol ChooseGraphics(GraphicsChoice choice, bool in_multiplexer, const TerminalReplies& replies);
// Whether TERM or TMUX say the program runs inside tmux or screen.
bool InMultiplexer(const char* term, const char* tmux);
// The cell size in pixels from the replies (the cell's own, else the area's over the
// cells); a guess of 10x20 when nothing was told.
void CellPixels(const TerminalReplies& replies, int cols, int rows, int& width, int& height);

// The colour depth: 24-bit when COLORTERM says truecolor or 24bit, or the terminal said
// so (`replies.colours`); else what the terminal said it has; else what a table of known
// TERM values has; else the 16 ANSI colours.
ColourDepth ChooseColourDepth(const char* colorterm, const char* term, const TerminalReplies& replies);
// Whether the colour questions (termcap and SGR state, both as DCS strings) may be sent:
// not when COLORTERM has the answer already, not inside a multiplexer (screen would pass
// them to the terminal outside, which may have more colours than screen), not to the
// Linux console (which would print them).
bool AskForColours(const char* colorterm, const char* term, bool in_multiplexer);

}  // namespace ttyhost
