// The text screen as terminal cells.
#include "hosts/tty/tty_frame.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "hosts/render/render.h"
#include "platform/cwi2.h"

namespace ttyhost {
namespace {

// Points straight into the machine's memory, where each cell is two bytes: the character code,
// then its attribute.
const std::uint8_t* DisplayedText(const pc::MachineState& machine) {
  return render::DisplayedTextSegment(machine) == pc::kSegMonoText ? machine.mem.b000.data()
                                                                     : machine.mem.b800.data();
}

bool IsMono(const pc::MachineState& machine) {
  return render::DisplayedTextSegment(machine) == pc::kSegMonoText;
}

// Every mode but the two graphics ones counts as text, so an unexpected mode number is read as a
// text screen.
bool IsTextMode(const pc::MachineState& machine) {
  return machine.video.mode != pc::kModeVga320 && machine.video.mode != pc::kModeCga640;
}

// The foreground does not matter for a blank, but an underline would still draw a line, and a
// coloured background would show as a block.
bool ShowsNothing(const Cell& cell) {
  return (cell.glyph == U' ' || cell.glyph == U'\u00A0') && cell.bg == 0x000000 && !(cell.flags & kCellUnderline);
}

}  // namespace

bool PlaceTextScreen(int cols, int rows, ScreenArea& area) {
  area.cols = pc::kTextColumns;
  area.rows = pc::kTextRows;
  if (cols < kMinimumColumns || rows < kMinimumRows) return false;
  // Positions in the area count from 1. A terminal of 100x31 gives column 20 / 2 + 1 = 11 and row
  // 6 / 2 + 1 = 4; an odd remainder leaves the extra cell on the right or at the bottom.
  area.col = (cols - pc::kTextColumns) / 2 + 1;
  // One row short: the title line sits above the terminal's first row.
  area.row = rows < pc::kTextRows ? 0 : (rows - pc::kTextRows) / 2 + 1;
  return true;
}

bool TitleLineHidden(const ScreenArea& area) { return area.row < 1; }

std::string TitleLineText(const pc::MachineState& machine) {
  if (!IsTextMode(machine)) return "";
  const std::uint8_t* text = DisplayedText(machine);
  const bool mono = IsMono(machine);
  std::string line;
  // The length in bytes up to the end of the last word character; cutting the line there removes
  // the trailing blanks, which cannot be told from inner ones until the row ends.
  std::size_t used = 0;
  bool started = false;
  for (int col = 0; col < pc::kTextColumns; ++col) {
    const Cell cell = TextCell(text[col * 2], text[col * 2 + 1], mono);
    // Frame and shade characters are decoration, not words of the title.
    const bool blank = cell.glyph == U' ' || cell.glyph == U'\u00A0' || (cell.glyph >= U'\u2500' && cell.glyph < U'\u25A0');
    if (blank && !started) continue;
    if (blank) {
      line += ' ';
      continue;
    }
    started = true;
    cwi2::AppendUtf8(line, cell.glyph);
    used = line.size();
  }
  line.resize(used);
  // Runs of blanks inside become one.
  std::string out;
  // Going byte by byte is harmless to UTF-8, as no byte of a multi-byte character equals a space.
  for (char c : line)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

Cell TextCell(std::uint8_t code, std::uint8_t attr, bool mono) {
  // The terminal blinks by itself (SGR 5): the look is taken in the phase that shows.
  const render::CellLook look = render::LookOfAttribute(attr, mono, false);
  Cell cell;
  cell.fg = look.fg;
  cell.bg = look.bg;
  // The colours are already set here, so a hidden character still paints its background, without
  // blink or underline.
  if (!look.glyph_visible) return cell;  // a blank: nothing of the character shows
  cell.glyph = cwi2::kGlyphs[code];
  if (attr & 0x80) cell.flags |= kCellBlink;
  if (look.underline) cell.flags |= kCellUnderline;
  return cell;
}

void DrawTextScreen(const pc::MachineState& machine, const ScreenArea& area, CellGrid& grid, CursorView& cursor) {
  const std::uint8_t* text = DisplayedText(machine);
  const bool mono = IsMono(machine);
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int col = 0; col < pc::kTextColumns; ++col) {
      // The area counts from 1 and the grid from 0. With area.row at 0, the screen's first row
      // lands on -1 and is skipped; in 23 rows its last one lands on 23 and is skipped too.
      const int tc = area.col - 1 + col, tr = area.row - 1 + row;
      if (tc < 0 || tr < 0 || tc >= grid.cols || tr >= grid.rows) continue;
      const std::size_t offset = static_cast<std::size_t>((row * pc::kTextColumns + col) * 2);
      grid.At(tc, tr) = TextCell(text[offset], text[offset + 1], mono);
    }
  }

  // Reset first, so that each early return below leaves the default view and not the position of
  // an earlier frame.
  cursor = CursorView{};
  const pc::BiosVideo& video = machine.video;
  const int start = video.cursor_start & 0x1F;
  const int end = video.cursor_end & 0x1F;
  if ((video.cursor_start & 0x20) || start > end) return;
  if (video.cursor_row >= pc::kTextRows || video.cursor_col >= pc::kTextColumns) return;
  const int tc = area.col - 1 + video.cursor_col, tr = area.row - 1 + video.cursor_row;
  // The cursor can be on the text screen and yet on a row the terminal has no room for, such as
  // the title line.
  if (tc < 0 || tr < 0 || tc >= grid.cols || tr >= grid.rows) return;
  cursor.visible = true;
  cursor.col = tc;
  cursor.row = tr;
  // The shape is in 8-line terms unless the end line is past 7; a cursor covering half
  // the cell or more is a block, a lower one an underline.
  const int lines = end <= 7 ? 8 : 16;
  cursor.shape = (end - start + 1) * 2 >= lines ? CursorShape::Block : CursorShape::Underline;
}

Multiplexer MultiplexerFrom(const char* tmux, const char* sty) {
  const bool in_tmux = tmux && *tmux, in_screen = sty && *sty;
  return in_tmux && in_screen ? Multiplexer::Both
         : in_tmux            ? Multiplexer::Tmux
         : in_screen          ? Multiplexer::Screen
                              : Multiplexer::None;
}

void DrawTooSmall(CellGrid& grid, Multiplexer multiplexer) {
  char first[96];
  std::snprintf(first, sizeof first, "Please enlarge the terminal to at least %dx%d (it is %dx%d).", kMinimumColumns,
                kMinimumRows, grid.cols, grid.rows);
  std::vector<std::string_view> paragraphs{first};
  if (multiplexer == Multiplexer::Tmux || multiplexer == Multiplexer::Both)
    paragraphs.push_back("Inside tmux: a larger window, this pane zoomed (prefix z), or no status line "
                         "(tmux set -g status off).");
  if (multiplexer == Multiplexer::Screen || multiplexer == Multiplexer::Both)
    paragraphs.push_back("Inside screen: a larger window, this region alone (C-a Q), or no caption or "
                         "status line.");
  // Each paragraph broken between words to the width (a word too long cut there).
  std::vector<std::string> lines;
  // At least 1, since a negative column count would turn into a huge width here; grids without
  // cells are turned away only further down.
  const std::size_t width = static_cast<std::size_t>(std::max(grid.cols, 1));
  for (std::string_view text : paragraphs) {
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view word = text.substr(start, end - start);
      // The 1 is the space before the word, so a line may fill the width exactly. An empty line
      // takes its word whatever the length, and the drawing cuts it.
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
      start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
  }
  if (grid.rows <= 0 || grid.cols <= 0) return;
  // The first lines that fit, around the middle.
  const int count = std::min<int>(static_cast<int>(lines.size()), grid.rows);
  // With 3 lines in 10 rows the first goes on row 3. When there are more lines than rows this is 0
  // and the last lines are dropped.
  const int top = (grid.rows - count) / 2;
  for (int i = 0; i < count; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const int len = std::min<int>(static_cast<int>(line.size()), grid.cols);
    const int col = (grid.cols - len) / 2;
    // Only the glyph is written, so the cell's colours and flags stay as the caller left them. One
    // byte per cell works because the messages are plain ASCII.
    for (int k = 0; k < len; ++k) grid.At(col + k, top + i).glyph = static_cast<char32_t>(line[static_cast<std::size_t>(k)]);
  }
}

bool DisplayShowsSomething(const pc::MachineState& machine) {
  if (!IsTextMode(machine)) return true;
  const std::uint8_t* text = DisplayedText(machine);
  const bool mono = IsMono(machine);
  // Stops at the first cell that shows; only a blank screen is read through all its cells.
  for (int i = 0; i < pc::kTextColumns * pc::kTextRows; ++i)
    if (!ShowsNothing(TextCell(text[i * 2], text[i * 2 + 1], mono))) return true;
  return false;
}

std::string TextLeftOnScreen(const pc::MachineState& machine) {
  if (!IsTextMode(machine)) return "";
  const std::uint8_t* text = DisplayedText(machine);
  const bool mono = IsMono(machine);
  std::string lines[pc::kTextRows];
  // Stays -1 on a blank screen, so the loop at the end adds nothing and the result is empty.
  int last = -1;
  for (int row = 0; row < pc::kTextRows; ++row) {
    int used = 0;
    std::string line;
    for (int col = 0; col < pc::kTextColumns; ++col) {
      const std::size_t offset = static_cast<std::size_t>((row * pc::kTextColumns + col) * 2);
      const Cell cell = TextCell(text[offset], text[offset + 1], mono);
      const bool blank = cell.glyph == U' ' || cell.glyph == U'\u00A0';
      cwi2::AppendUtf8(line, blank ? U' ' : cell.glyph);
      // Counted in bytes, not columns, because a glyph may take several bytes in UTF-8; resizing
      // to it cuts right after the last visible character.
      if (!blank) used = static_cast<int>(line.size());
    }
    line.resize(static_cast<std::size_t>(used));
    if (used > 0) last = row;
    lines[row] = std::move(line);
  }
  std::string out;
  // Blank rows above the last used one are kept as empty lines, so the text keeps its vertical
  // layout.
  for (int row = 0; row <= last; ++row) {
    out += lines[row];
    out += "\r\n";
  }
  return out;
}

}  // namespace ttyhost
