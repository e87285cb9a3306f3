// The terminal's screen as a grid of cells, and the writer that brings the terminal from
// the grid it last showed to a new one: only changed cells, cursor moves and colour
// changes as deltas, runs of blanks erased and runs of one character repeated where the
// terminal can, everything appended to one buffer for one write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ttyhost {

enum class ColourDepth : std::uint8_t { Ansi16, Xterm256, TrueColour };

// A colour is 0xRRGGBB, or the terminal's own default.
inline constexpr std::uint32_t kDefaultColour = 0xFF000000u;

inline constexpr std::uint8_t kCellBlink = 1;
inline constexpr std::uint8_t kCellUnderline = 2;

struct Cell {
  char32_t glyph = U' ';
  std::uint32_t fg = kDefaultColour;
  std::uint32_t bg = kDefaultColour;
  std::uint8_t flags = 0;  // kCellBlink, kCellUnderline
  bool operator==(const Cell&) const = default;
};

// A blank shows only its background: a space that is not underlined, whatever its
// foreground and blinking.
bool IsBlank(const Cell& cell);
// Whether two cells look the same on the screen (blanks by their background alone).
bool LookSame(const Cell& a, const Cell& b);

struct CellGrid {
  int cols = 0;
  int rows = 0;
  std::vector<Cell> cells;  // row by row
  Cell& At(int col, int row) { return cells[static_cast<std::size_t>(row * cols + col)]; }
  const Cell& At(int col, int row) const { return cells[static_cast<std::size_t>(row * cols + col)]; }
};

// A grid of default blanks.
void ResetGrid(CellGrid& grid, int cols, int rows);

enum class CursorShape : std::uint8_t { Underline, Block };

struct CursorView {
  bool visible = false;
  int col = 0;  // 0-based terminal cell
  int row = 0;
  CursorShape shape = CursorShape::Underline;
  bool operator==(const CursorView&) const = default;
};

// What the writer knows the terminal shows. A fresh state knows nothing: the next frame
// clears the screen and draws every cell that is not a default blank.
struct WriterState {
  CellGrid shown;
  bool pen_known = false;
  Cell pen;  // the current colours and flags (glyph unused)
  bool position_known = false;
  int col = 0;
  int row = 0;
  bool cursor_known = false;
  CursorView cursor;
};

// What the writer may use beyond what every xterm-like terminal does (cursor moves, SGR,
// erase in line and display in the default colours, scroll regions and SU/SD).
struct TerminalAbilities {
  ColourDepth depth = ColourDepth::Ansi16;
  bool erase_in_colour = false;   // erasing and scrolling fill with the pen's background (bce)
  bool erase_characters = false;  // ECH, CSI n X
  bool repeat = false;            // REP, CSI n b (used for ASCII characters only)
  TerminalAbilities() = default;
  // The basic set at a colour depth.
  TerminalAbilities(ColourDepth d) : depth(d) {}  // NOLINT(google-explicit-constructor)
};

// Appends to `out` what turns the terminal from `state.shown` into `target` with the text
// cursor as `cursor`, and updates `state`. Appends nothing when nothing looks different.
// The output is bracketed as one synchronised update unless it is small (1 KiB).
void WriteFrame(const CellGrid& target, const CursorView& cursor, const TerminalAbilities& terminal,
                WriterState& state, std::string& out);

// Colours for terminals without 24-bit colour.
// The nearest colour of the xterm 256-colour cube (16-231) or grey ramp (232-255).
int NearestXterm256(std::uint32_t rgb);
// The nearest of the 16 text colours, as a BIOS colour number.
int NearestBiosColour(std::uint32_t rgb);
// BIOS colour numbers to ANSI: red and blue swap places (BIOS 1 blue is ANSI 4).
int BiosToAnsi(int bios);

}  // namespace ttyhost
