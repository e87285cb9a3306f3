// The frame writer. One pass over the grid in reading order; a changed cell gets a cursor
// move when the terminal's cursor is not already there, an SGR with only the attributes
// that differ from the current pen, and its glyph.
#include "hosts/tty/tty_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/render/render.h"
#include "platform/cwi2.h"

namespace ttyhost {
namespace {

constexpr char kCsi[] = "\x1b[";
// Synchronised update (DEC mode 2026): terminals that know it show the frame at once.
constexpr char kBeginUpdate[] = "\x1b[?2026h";
constexpr char kEndUpdate[] = "\x1b[?2026l";
// Frames up to this size go without the brackets.
constexpr std::size_t kUnbracketed = 1024;

int Red(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
int Green(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
int Blue(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = Red(a) - Red(b), dg = Green(a) - Green(b), db = Blue(a) - Blue(b);
  return dr * dr + dg * dg + db * db;
}

void AppendNumber(std::string& out, int n) {
  char buf[16];
  const int len = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, static_cast<std::size_t>(len));
}

// The SGR parameters of a foreground (base 30) or background (base 40) colour.
void AppendColour(std::string& out, std::uint32_t colour, bool background, ColourDepth depth) {
  if (colour == kDefaultColour) {
    out += background ? "49" : "39";
    return;
  }
  switch (depth) {
    case ColourDepth::TrueColour:
      out += background ? "48;2;" : "38;2;";
      AppendNumber(out, Red(colour));
      out += ';';
      AppendNumber(out, Green(colour));
      out += ';';
      AppendNumber(out, Blue(colour));
      return;
    case ColourDepth::Xterm256:
      out += background ? "48;5;" : "38;5;";
      AppendNumber(out, NearestXterm256(colour));
      return;
    case ColourDepth::Ansi16: {
      const int bios = NearestBiosColour(colour);
      const int ansi = BiosToAnsi(bios & 7);
      const bool bright = bios >= 8;
      AppendNumber(out, (background ? (bright ? 100 : 40) : (bright ? 90 : 30)) + ansi);
      return;
    }
  }
}

// The SGR that changes the pen from `from` to `to` (colours and flags only).
void AppendPenChange(std::string& out, const Cell& from, bool from_known, const Cell& to, ColourDepth depth) {
  std::string params;
  auto add = [&](const char* p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  if (!from_known) {
    add("0");
    if (to.flags & kCellBlink) add("5");
    if (to.flags & kCellUnderline) add("4");
    if (to.fg != kDefaultColour) { params += ';'; AppendColour(params, to.fg, false, depth); }
    if (to.bg != kDefaultColour) { params += ';'; AppendColour(params, to.bg, true, depth); }
  } else {
    const std::uint8_t gone = from.flags & ~to.flags;
    const std::uint8_t came = to.flags & ~from.flags;
    if (gone & kCellBlink) add("25");
    if (gone & kCellUnderline) add("24");
    if (came & kCellBlink) add("5");
    if (came & kCellUnderline) add("4");
    if (from.fg != to.fg) {
      if (!params.empty()) params += ';';
      AppendColour(params, to.fg, false, depth);
    }
    if (from.bg != to.bg) {
      if (!params.empty()) params += ';';
      AppendColour(params, to.bg, true, depth);
    }
  }
  if (params.empty()) return;
  out += kCsi;
  out += params;
  out += 'm';
}

bool SamePen(const Cell& a, const Cell& b) { return a.fg == b.fg && a.bg == b.bg && a.flags == b.flags; }

int Digits(int n) { return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4; }

int Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// ---- scrolling ----

// A shift of the rows `top` to `bottom` (0-based, inclusive) by `by` rows: up (the
// terminal's SU, new blank rows at the bottom) when positive, down (SD) when negative.
struct Scroll {
  int top = 0;
  int bottom = -1;
  int by = 0;
};

std::uint64_t RowHash(const CellGrid& g, int row) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (int col = 0; col < g.cols; ++col) {
    const Cell& c = g.At(col, row);
    mix(c.glyph);
    mix(c.bg);
    if (IsBlank(c)) continue;
    mix(c.fg);
    mix(c.flags);
  }
  return h;
}

// How many cells of row `row_a` of `a` look different from row `row_b` of `b`, counting
// no further than `limit`.
int DifferentCells(const CellGrid& a, int row_a, const CellGrid& b, int row_b, int limit) {
  const Cell* x = a.cells.data() + static_cast<std::ptrdiff_t>(row_a) * a.cols;
  const Cell* y = b.cells.data() + static_cast<std::ptrdiff_t>(row_b) * b.cols;
  int n = 0;
  for (int col = 0; col < a.cols && n <= limit; ++col) n += LookSame(x[col], y[col]) ? 0 : 1;
  return n;
}

// The background most of the blanks of rows `first` to `last` have (the terminal's
// default when there are none).
std::uint32_t CommonBlankBackground(const CellGrid& g, int first, int last) {
  std::uint32_t colours[8] = {};
  int counts[8] = {};
  int used = 0;
  for (int row = first; row <= last; ++row)
    for (int col = 0; col < g.cols; ++col) {
      const Cell& c = g.At(col, row);
      if (!IsBlank(c)) continue;
      int k = 0;
      while (k < used && colours[k] != c.bg) ++k;
      if (k == used) {
        if (used == 8) continue;
        colours[used++] = c.bg;
      }
      ++counts[k];
    }
  int best = -1;
  for (int k = 0; k < used; ++k)
    if (best < 0 || counts[k] > counts[best]) best = k;
  return best < 0 ? kDefaultColour : colours[best];
}

// The background an erase or a scroll can leave: any where the terminal erases in the
// pen's background, else only its default.
bool CanFill(const TerminalAbilities& terminal, std::uint32_t bg) {
  return bg == kDefaultColour || terminal.erase_in_colour;
}

// The blanks a scroll brings into row `row`, filled with `fill`.
int FilledCells(const CellGrid& g, int row, std::uint32_t fill) {
  int n = 0;
  for (int col = 0; col < g.cols; ++col) {
    const Cell& c = g.At(col, row);
    n += IsBlank(c) && c.bg == fill ? 1 : 0;
  }
  return n;
}

// The scroll that leaves the most cells of the terminal as `target` wants them, over the
// cells already right; none (by 0) unless it gains at least two rows' worth. The shifts
// tried are the few under which most changed rows are found whole among the shown rows;
// for each, the longest run of rows that are the shown rows moved by it, give or take a
// few cells (the mouse cursor, a line number), which the cell writer then mends. The
// rows that come in are blanks of `fill`.
Scroll FindScroll(const CellGrid& shown, const CellGrid& target, std::uint32_t fill) {
  const int rows = target.rows, cols = target.cols;
  if (rows < 2) return {};
  std::vector<std::uint64_t> have(static_cast<std::size_t>(rows)), want(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    have[static_cast<std::size_t>(r)] = RowHash(shown, r);
    want[static_cast<std::size_t>(r)] = RowHash(target, r);
  }
  // Votes for each shift by the changed rows that appear whole elsewhere.
  std::vector<int> votes(static_cast<std::size_t>(2 * rows), 0);
  for (int r = 0; r < rows; ++r) {
    if (want[static_cast<std::size_t>(r)] == have[static_cast<std::size_t>(r)]) continue;
    for (int q = 0; q < rows; ++q)
      if (q != r && want[static_cast<std::size_t>(r)] == have[static_cast<std::size_t>(q)]) ++votes[static_cast<std::size_t>(q - r + rows)];
  }
  constexpr int kCandidates = 3;
  int candidates[kCandidates] = {0, 0, 0};
  for (int by = -(rows - 1); by <= rows - 1; ++by) {
    const int v = votes[static_cast<std::size_t>(by + rows)];
    if (v < 2) continue;
    for (int k = 0; k < kCandidates; ++k) {
      if (candidates[k] == 0 || v > votes[static_cast<std::size_t>(candidates[k] + rows)]) {
        for (int m = kCandidates - 1; m > k; --m) candidates[m] = candidates[m - 1];
        candidates[k] = by;
        break;
      }
    }
  }
  if (candidates[0] == 0) return {};

  // Cells right where they are, row by row, and the blanks a scroll brings in.
  std::vector<int> right(static_cast<std::size_t>(rows)), blank(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    right[static_cast<std::size_t>(r)] = cols - DifferentCells(target, r, shown, r, cols);
    blank[static_cast<std::size_t>(r)] = FilledCells(target, r, fill);
  }
  // A row moved with this many cells wrong still counts as moved.
  const int near = std::max(2, cols / 8);
  Scroll best;
  int best_gain = 2 * cols - 1;
  std::vector<int> moved(static_cast<std::size_t>(rows));
  for (int by : candidates) {
    if (by == 0) continue;
    const int first = std::max(0, -by), last = std::min(rows, rows - by) - 1;
    for (int r = first; r <= last; ++r)
      moved[static_cast<std::size_t>(r)] = cols - DifferentCells(target, r, shown, r + by, near + 1);
    for (int r = first; r <= last;) {
      if (moved[static_cast<std::size_t>(r)] < cols - near) {
        ++r;
        continue;
      }
      int end = r;
      while (end + 1 <= last && moved[static_cast<std::size_t>(end + 1)] >= cols - near) ++end;
      Scroll s;
      s.by = by;
      s.top = by > 0 ? r : r + by;
      s.bottom = by > 0 ? end + by : end;
      // Cells right after the scroll, less cells right before it, within the region.
      int gain = 0;
      for (int row = s.top; row <= s.bottom; ++row) {
        const int after = row >= r && row <= end ? moved[static_cast<std::size_t>(row)] : blank[static_cast<std::size_t>(row)];
        gain += after - right[static_cast<std::size_t>(row)];
      }
      if (gain > best_gain) {
        best_gain = gain;
        best = s;
      }
      r = end + 1;
    }
  }
  return best;
}

// ---- the cell writer ----

class Painter {
 public:
  Painter(const TerminalAbilities& terminal, WriterState& state, std::string& out)
      : terminal_(terminal), state_(state), out_(out) {}

  // The cursor to `col`, `row` by the shortest of an absolute move and the relative ones.
  void MoveTo(int col, int row) {
    WriterState& s = state_;
    if (s.position_known && s.row == row && s.col == col) return;
    std::string best = "\x1b[";
    if (row != 0 || col != 0) {
      AppendNumber(best, row + 1);
      if (col != 0) {
        best += ';';
        AppendNumber(best, col + 1);
      }
    }
    best += 'H';
    if (s.position_known) {
      std::string rel;
      if (row != s.row) AppendRelative(rel, row - s.row, 'B', 'A');
      if (col != s.col) AppendRelative(rel, col - s.col, 'C', 'D');
      if (rel.size() < best.size()) best = rel;
    }
    out_ += best;
    s.position_known = true;
    s.col = col;
    s.row = row;
  }

  // The pen for writing `want`: all of it for a glyph, for a blank only a background
  // without underline.
  void PenFor(const Cell& want) {
    if (!IsBlank(want)) {
      SetPen(want);
      return;
    }
    if (state_.pen_known && state_.pen.bg == want.bg && !(state_.pen.flags & kCellUnderline)) return;
    Cell pen = state_.pen_known ? state_.pen : Cell{};
    pen.bg = want.bg;
    pen.flags &= static_cast<std::uint8_t>(~kCellUnderline);
    SetPen(pen);
  }

  // Writes `count` copies of `want` from the cursor, which is at `col`, `row`.
  void Put(const Cell& want, int count, int col, int row) {
    PenFor(want);
    cwi2::AppendUtf8(out_, want.glyph);
    if (count > 1) {
      out_ += kCsi;
      AppendNumber(out_, count - 1);
      out_ += 'b';
    }
    Cell written = want;
    if (IsBlank(want)) written.fg = state_.pen.fg;
    for (int k = 0; k < count; ++k) state_.shown.At(col + k, row) = written;
    Advance(col + count);
  }

  // Erases from the cursor at `col`, `row`: `count` cells (ECH), or the rest of the row
  // when `count` is 0 (EL), in background `bg`.
  void Erase(std::uint32_t bg, int count, int col, int row) {
    PenFor(Cell{U' ', kDefaultColour, bg, 0});
    out_ += kCsi;
    if (count > 1) AppendNumber(out_, count);
    out_ += count > 0 ? 'X' : 'K';
    const int end = count > 0 ? col + count : state_.shown.cols;
    for (int c = col; c < end; ++c) state_.shown.At(c, row) = Cell{U' ', kDefaultColour, bg, 0};
  }

  // Applies `s` to the terminal and to what the writer knows it shows: the region set,
  // the rows scrolled in with the pen's background `fill` (the default colours on a
  // terminal that does not erase in colour), the region reset.
  void ApplyScroll(const Scroll& s, std::uint32_t fill) {
    PenFor(Cell{U' ', kDefaultColour, fill, 0});
    const bool whole = s.top == 0 && s.bottom == state_.shown.rows - 1;
    if (!whole) {
      out_ += kCsi;
      AppendNumber(out_, s.top + 1);
      out_ += ';';
      AppendNumber(out_, s.bottom + 1);
      out_ += 'r';
    }
    out_ += kCsi;
    const int n = std::abs(s.by);
    if (n > 1) AppendNumber(out_, n);
    out_ += s.by > 0 ? 'S' : 'T';
    if (!whole) {
      // Setting the region homes the cursor.
      out_ += "\x1b[r";
      state_.position_known = true;
      state_.col = 0;
      state_.row = 0;
    }

    CellGrid& g = state_.shown;
    const Cell blank{U' ', kDefaultColour, fill, 0};
    const auto row_begin = [&g](int row) { return g.cells.begin() + static_cast<std::ptrdiff_t>(row) * g.cols; };
    if (s.by > 0) {
      std::move(row_begin(s.top + n), row_begin(s.bottom + 1), row_begin(s.top));
      std::fill(row_begin(s.bottom + 1 - n), row_begin(s.bottom + 1), blank);
    } else {
      std::move_backward(row_begin(s.top), row_begin(s.bottom + 1 - n), row_begin(s.bottom + 1));
      std::fill(row_begin(s.top), row_begin(s.top + n), blank);
    }
  }

  // Brings row `row` of the terminal to `target`'s.
  void PaintRow(const CellGrid& target, int row) {
    const int cols = target.cols;
    const Cell* want = &target.cells[static_cast<std::size_t>(row * cols)];
    const Cell* have = &state_.shown.cells[static_cast<std::size_t>(row * cols)];
    // Where the row's closing run of blanks of one background begins.
    int tail = cols;
    while (tail > 0 && IsBlank(want[tail - 1]) && want[tail - 1].bg == want[cols - 1].bg) --tail;
    int last_changed = -1;
    for (int col = cols - 1; col >= 0 && last_changed < 0; --col)
      if (!LookSame(want[col], have[col])) last_changed = col;

    for (int col = 0; col <= last_changed;) {
      if (LookSame(want[col], have[col])) {
        ++col;
        continue;
      }
      // Over a gap of cells already right: written again where that is shorter than a
      // move and needs no change of the pen.
      if (state_.position_known && state_.row == row && state_.col < col && Rewritable(want, state_.col, col)) {
        for (int c = state_.col; c < col; ++c) cwi2::AppendUtf8(out_, want[c].glyph);
        state_.col = col;
      }
      MoveTo(col, row);
      if (col >= tail && CanFill(terminal_, want[col].bg) && last_changed - col >= 2) {
        Erase(want[col].bg, 0, col, row);
        return;
      }
      // The run of cells that look like this one, up to the last that changed.
      int run = 1;
      while (col + run <= last_changed && LookSame(want[col + run], want[col])) ++run;
      while (run > 1 && LookSame(want[col + run - 1], have[col + run - 1])) --run;
      const bool blank = IsBlank(want[col]);
      // REP only for ASCII, as tmux repeats nothing else.
      if (terminal_.repeat && want[col].glyph < 0x80 && run > 1 && run - 1 > 3 + Digits(run - 1)) {
        Put(want[col], run, col, row);
      } else if (blank && terminal_.erase_characters && CanFill(terminal_, want[col].bg) && run >= 8) {
        Erase(want[col].bg, run, col, row);
      } else {
        Put(want[col], 1, col, row);
        run = 1;
      }
      col += run;
    }
  }

  void SetPen(const Cell& pen) {
    if (state_.pen_known && SamePen(state_.pen, pen)) return;
    AppendPenChange(out_, state_.pen, state_.pen_known, pen, terminal_.depth);
    state_.pen_known = true;
    state_.pen = pen;
    state_.pen.glyph = U' ';
  }

 private:
  // A relative move of `by` cells: forward (`plus`) or back (`minus`).
  static void AppendRelative(std::string& out, int by, char plus, char minus) {
    if (by == -1 && minus == 'D') {
      out += '\b';
      return;
    }
    out += kCsi;
    if (std::abs(by) > 1) AppendNumber(out, std::abs(by));
    out += by > 0 ? plus : minus;
  }

  // Whether cells `from` to `to` - 1 of `want` can be written with the current pen in
  // fewer bytes than a move over them.
  bool Rewritable(const Cell* want, int from, int to) const {
    if (!state_.pen_known) return false;
    int bytes = 0;
    const int move = 3 + (to - from > 1 ? Digits(to - from) : 0);
    for (int c = from; c < to; ++c) {
      const Cell& cell = want[c];
      const bool fits = IsBlank(cell) ? cell.bg == state_.pen.bg && !(state_.pen.flags & kCellUnderline)
                                      : SamePen(cell, state_.pen);
      if (!fits) return false;
      bytes += Utf8Length(cell.glyph);
      if (bytes >= move) return false;
    }
    return true;
  }

  // The cursor after writing up to `col`: past the last column it waits to wrap, where
  // terminals differ, so its place is then taken as unknown.
  void Advance(int col) {
    if (col >= state_.shown.cols) {
      state_.position_known = false;
    } else {
      state_.col = col;
    }
  }

  const TerminalAbilities& terminal_;
  WriterState& state_;
  std::string& out_;
};

}  // namespace

bool IsBlank(const Cell& cell) { return cell.glyph == U' ' && !(cell.flags & kCellUnderline); }

bool LookSame(const Cell& a, const Cell& b) {
  if (IsBlank(a) || IsBlank(b)) return IsBlank(a) && IsBlank(b) && a.bg == b.bg;
  return a == b;
}

void ResetGrid(CellGrid& grid, int cols, int rows) {
  grid.cols = cols;
  grid.rows = rows;
  grid.cells.assign(static_cast<std::size_t>(cols * rows), Cell{});
}

void WriteFrame(const CellGrid& target, const CursorView& wanted_cursor, const TerminalAbilities& terminal,
                WriterState& state, std::string& out) {
  // A hidden cursor has no position or shape worth a write.
  const CursorView cursor = wanted_cursor.visible ? wanted_cursor : CursorView{};
  std::string body;
  Painter painter(terminal, state, body);
  if (state.shown.cols != target.cols || state.shown.rows != target.rows) {
    // A new size or a fresh terminal: cleared, in the background most blanks have where
    // the terminal erases in colour, else in the default colours.
    std::uint32_t fill = CommonBlankBackground(target, 0, target.rows - 1);
    if (!CanFill(terminal, fill)) fill = kDefaultColour;
    state.pen_known = false;
    painter.SetPen(Cell{U' ', kDefaultColour, fill, 0});
    body += "\x1b[H\x1b[2J";
    state.position_known = true;
    state.col = 0;
    state.row = 0;
    ResetGrid(state.shown, target.cols, target.rows);
    for (Cell& c : state.shown.cells) c.bg = fill;
  } else {
    std::uint32_t fill = terminal.erase_in_colour ? CommonBlankBackground(target, 0, target.rows - 1) : kDefaultColour;
    const Scroll scroll = FindScroll(state.shown, target, fill);
    if (scroll.by != 0) {
      // The rows that come in: their own most common background.
      if (terminal.erase_in_colour) {
        const int n = std::abs(scroll.by);
        fill = scroll.by > 0 ? CommonBlankBackground(target, scroll.bottom + 1 - n, scroll.bottom)
                             : CommonBlankBackground(target, scroll.top, scroll.top + n - 1);
      }
      painter.ApplyScroll(scroll, fill);
    }
  }
  for (int row = 0; row < target.rows; ++row) painter.PaintRow(target, row);

  const bool cursor_changed = !state.cursor_known || !(state.cursor == cursor);
  if (body.empty() && !cursor_changed) return;

  // A small frame reaches the terminal in one read and is shown whole without.
  const bool bracket = body.size() > kUnbracketed;
  if (bracket) out += kBeginUpdate;
  // The cursor stays hidden while cells are drawn.
  const bool was_visible = state.cursor_known && state.cursor.visible;
  if (!body.empty() && was_visible) out += "\x1b[?25l";
  out += body;
  if (cursor.visible) {
    Painter(terminal, state, out).MoveTo(cursor.col, cursor.row);
    if (!state.cursor_known || state.cursor.shape != cursor.shape || !state.cursor.visible)
      out += cursor.shape == CursorShape::Block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on a PC
    if (!body.empty() || !was_visible) out += "\x1b[?25h";
  } else if (!state.cursor_known || state.cursor.visible) {
    out += "\x1b[?25l";
  }
  if (bracket) out += kEndUpdate;
  state.cursor_known = true;
  state.cursor = cursor;
}

int NearestXterm256(std::uint32_t rgb) {
  // The cube's six levels per component, and the 24 greys 8, 18, ..., 238.
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  auto nearest_level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
    return best;
  };
  const int r = nearest_level(Red(rgb)), g = nearest_level(Green(rgb)), b = nearest_level(Blue(rgb));
  const std::uint32_t cube = static_cast<std::uint32_t>(kLevels[r] << 16 | kLevels[g] << 8 | kLevels[b]);
  const int average = (Red(rgb) + Green(rgb) + Blue(rgb)) / 3;
  int grey = (average - 8 + 5) / 10;
  if (grey < 0) grey = 0;
  if (grey > 23) grey = 23;
  const int grey_level = 8 + grey * 10;
  const std::uint32_t grey_rgb = static_cast<std::uint32_t>(grey_level << 16 | grey_level << 8 | grey_level);
  if (Distance(rgb, grey_rgb) < Distance(rgb, cube)) return 232 + grey;
  return 16 + 36 * r + 6 * g + b;
}

int NearestBiosColour(std::uint32_t rgb) {
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (Distance(rgb, render::kTextPalette[i]) < Distance(rgb, render::kTextPalette[best])) best = i;
  return best;
}

int BiosToAnsi(int bios) {
  // Bit 0 (blue) and bit 2 (red) trade places; green and intensity stay.
  return (bios & 0x0A) | ((bios & 1) << 2) | ((bios & 4) >> 2);
}

}  // namespace ttyhost
