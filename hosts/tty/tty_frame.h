// The machine's display as terminal cells: the text screen cell for cell (colour adapter
// or MDA rules), centred in the terminal; the graphics modes through half blocks (see
// tty_graphics.h); the request to enlarge a terminal that is too small.
#pragma once

#include <string>

#include "hosts/tty/tty_input.h"
#include "hosts/tty/tty_screen.h"
#include "platform/machine.h"

namespace ttyhost {

// The smallest terminal that shows the text screen: 80x24, where the screen's first row
// (the title line) goes into the terminal's title instead.
inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 24;

// The 80x25 text screen centred in a terminal of `cols` x `rows`; in a terminal of 24
// rows, rows 2-25 of the screen on its rows 1-24 (`area.row` is then 0). False when the
// terminal is smaller than 80x24.
bool PlaceTextScreen(int cols, int rows, ScreenArea& area);
// Whether the screen's first row lies above the terminal (80x24).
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

// The request to enlarge the terminal, one line in the middle of `grid`.
void DrawTooSmall(CellGrid& grid);

// Whether the display shows anything yet: a graphics mode, or a text cell that is not a
// blank on black. Until then the terminal's own screen is left alone.
bool DisplayShowsSomething(const pc::MachineState& machine);

// What stays on the text screen when the program ends, as UTF-8 lines with their trailing
// blanks removed, up to the last line that is not blank ("" for a blank screen or a
// graphics mode), each line ended by "\r\n".
std::string TextLeftOnScreen(const pc::MachineState& machine);

}  // namespace ttyhost
