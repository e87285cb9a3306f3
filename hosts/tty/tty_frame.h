// The machine's display as terminal cells: the text screen cell for cell (colour adapter
// or MDA rules), centred in the terminal; the graphics modes through half blocks (see
// tty_graphics.h); the request to enlarge a terminal that is too small.
#pragma once

#include <string>

#include "hosts/tty/tty_input.h"
#include "hosts/tty/tty_screen.h"
#include "platform/machine.h"

namespace ttyhost {

// The smallest terminal that shows the text screen: 80x23 (a tmux pane with its status
// line in an 80x24 terminal). Below 25 rows the screen's first row, the title line, goes
// into the terminal's title instead; in 23 rows its last row (the status line: in an
// article the position and the keys, which all still work) is left out too.
inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 23;

// The 80x25 text screen centred in a terminal of `cols` x `rows`; in a terminal of 23 or
// 24 rows, rows 2-24 or 2-25 of the screen on its rows from the first (`area.row` is then
// 0). False when the terminal is smaller than 80x23.
bool PlaceTextScreen(int cols, int rows, ScreenArea& area);
// Whether the screen's first row lies above the terminal (fewer than 25 rows).
bool TitleLineHidden(const ScreenArea& area);
// The text of the screen's first row for the terminal's title: UTF-8, without the frame
// characters and the blanks around the words ("" in a graphics mode).
std::string TitleLineText(const pc::MachineState& machine);

// The terminal look of one text cell: the code's glyph (01h-1Fh as their pictures, 00h
// blank) in the attribute's colours; on the monochrome adapter by its attribute forms
// (invisible, reverse, underlined, intense). Bit 7 blinks.
Cell TextCell(std::uint8_t code, std::uint8_t attr, bool mono);

// The displayed text screen into `grid` (already of the terminal's size) at `area`, and
// the BIOS cursor: shown with its shape unless switched off (start line bit 5, or start
// below end) or off the screen.
void DrawTextScreen(const pc::MachineState& machine, const ScreenArea& area, CellGrid& grid, CursorView& cursor);

// The terminal multiplexer the program runs in, which takes rows and columns of the
// terminal for itself: tmux when TMUX is set, GNU screen when STY is; both when both are
// (one runs in the other, which one the environment does not tell).
enum class Multiplexer : std::uint8_t { None, Tmux, Screen, Both };
Multiplexer MultiplexerFrom(const char* tmux, const char* sty);

// The request to enlarge the terminal in the middle of `grid`, its lines broken between
// words to the width; inside a multiplexer what takes the room there and how to get it.
void DrawTooSmall(CellGrid& grid, Multiplexer multiplexer = Multiplexer::None);

// Whether the display shows anything yet: a graphics mode, or a text cell that is not a
// blank on black. Until then the terminal's own screen is left alone.
bool DisplayShowsSomething(const pc::MachineState& machine);

// What stays on the text screen when the program ends, as UTF-8 lines with their trailing
// blanks removed, up to the last line that is not blank ("" for a blank screen or a
// graphics mode), each line ended by "\r\n".
std::string TextLeftOnScreen(const pc::MachineState& machine);

}  // namespace ttyhost
