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

void MoveTo(std::string& out, WriterState& state, int col, int row) {
  if (state.position_known && state.row == row && state.col == col) return;
  if (state.position_known && state.row == row && col > state.col) {
    // Forward on the same row.
    out += kCsi;
    if (col - state.col > 1) AppendNumber(out, col - state.col);
    out += 'C';
  } else {
    out += kCsi;
    if (row != 0 || col != 0) {
      AppendNumber(out, row + 1);
      if (col != 0) {
        out += ';';
        AppendNumber(out, col + 1);
      }
    }
    out += 'H';
  }
  state.position_known = true;
  state.col = col;
  state.row = row;
}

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
    mix(c.fg);
    mix(c.bg);
    mix(c.flags);
  }
  return h;
}

// How many cells of row `row_a` of `a` differ from row `row_b` of `b`, counting no
// further than `limit`.
int DifferentCells(const CellGrid& a, int row_a, const CellGrid& b, int row_b, int limit) {
  const Cell* x = a.cells.data() + static_cast<std::ptrdiff_t>(row_a) * a.cols;
  const Cell* y = b.cells.data() + static_cast<std::ptrdiff_t>(row_b) * b.cols;
  int n = 0;
  for (int col = 0; col < a.cols && n <= limit; ++col) n += x[col] == y[col] ? 0 : 1;
  return n;
}

int BlankCells(const CellGrid& g, int row) {
  int n = 0;
  for (int col = 0; col < g.cols; ++col) n += g.At(col, row) == Cell{} ? 1 : 0;
  return n;
}

// The scroll that leaves the most cells of the terminal as `target` wants them, over the
// cells already right; none (by 0) unless it gains at least two rows' worth. The shifts
// tried are the few under which most changed rows are found whole among the shown rows;
// for each, the longest run of rows that are the shown rows moved by it, give or take a
// few cells (the mouse cursor, a line number), which the cell writer then mends.
Scroll FindScroll(const CellGrid& shown, const CellGrid& target) {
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

  // Cells right where they are, row by row, and the blanks a scroll brings in.
  std::vector<int> right(static_cast<std::size_t>(rows)), blank(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    right[static_cast<std::size_t>(r)] = cols - DifferentCells(target, r, shown, r, cols);
    blank[static_cast<std::size_t>(r)] = BlankCells(target, r);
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

// Applies `s` to the terminal and to what the writer knows it shows: the region set, the
// rows scrolled in default colours (so the rows that come in are default blanks
// everywhere), the region reset.
void ApplyScroll(const Scroll& s, WriterState& state, std::string& out) {
  if (!state.pen_known || !(state.pen.fg == kDefaultColour && state.pen.bg == kDefaultColour && state.pen.flags == 0)) {
    out += "\x1b[0m";
    state.pen_known = true;
    state.pen = Cell{};
  }
  const bool whole = s.top == 0 && s.bottom == state.shown.rows - 1;
  if (!whole) {
    out += kCsi;
    AppendNumber(out, s.top + 1);
    out += ';';
    AppendNumber(out, s.bottom + 1);
    out += 'r';
  }
  out += kCsi;
  const int n = std::abs(s.by);
  if (n > 1) AppendNumber(out, n);
  out += s.by > 0 ? 'S' : 'T';
  if (!whole) out += "\x1b[r";
  // Setting the region homes the cursor.
  state.position_known = false;

  CellGrid& g = state.shown;
  const auto row_begin = [&g](int row) { return g.cells.begin() + static_cast<std::ptrdiff_t>(row) * g.cols; };
  if (s.by > 0) {
    std::move(row_begin(s.top + n), row_begin(s.bottom + 1), row_begin(s.top));
    std::fill(row_begin(s.bottom + 1 - n), row_begin(s.bottom + 1), Cell{});
  } else {
    std::move_backward(row_begin(s.top), row_begin(s.bottom + 1 - n), row_begin(s.bottom + 1));
    std::fill(row_begin(s.top), row_begin(s.top + n), Cell{});
  }
}

}  // namespace

void ResetGrid(CellGrid& grid, int cols, int rows) {
  grid.cols = cols;
  grid.rows = rows;
  grid.cells.assign(static_cast<std::size_t>(cols * rows), Cell{});
}

void WriteFrame(const CellGrid& target, const CursorView& wanted_cursor, ColourDepth depth, WriterState& state,
                std::string& out) {
  // A hidden cursor has no position or shape worth a write.
  const CursorView cursor = wanted_cursor.visible ? wanted_cursor : CursorView{};
  std::string body;
  if (state.shown.cols != target.cols || state.shown.rows != target.rows) {
    // A new size or a fresh terminal: clear in default colours and start from blanks.
    body += "\x1b[0m\x1b[H\x1b[2J";
    state.pen_known = true;
    state.pen = Cell{};
    state.position_known = true;
    state.col = 0;
    state.row = 0;
    ResetGrid(state.shown, target.cols, target.rows);
  } else {
    const Scroll scroll = FindScroll(state.shown, target);
    if (scroll.by != 0) ApplyScroll(scroll, state, body);
  }
  for (int row = 0; row < target.rows; ++row) {
    for (int col = 0; col < target.cols; ++col) {
      const Cell& want = target.At(col, row);
      Cell& have = state.shown.At(col, row);
      if (want == have) continue;
      MoveTo(body, state, col, row);
      if (!state.pen_known || !SamePen(state.pen, want)) {
        AppendPenChange(body, state.pen, state.pen_known, want, depth);
        state.pen_known = true;
        state.pen = want;
      }
      cwi2::AppendUtf8(body, want.glyph);
      have = want;
      // Writing the last column leaves the cursor in the terminal's pending-wrap state.
      if (col + 1 >= target.cols) state.position_known = false;
      else state.col = col + 1;
    }
  }

  const bool cursor_changed = !state.cursor_known || !(state.cursor == cursor);
  if (body.empty() && !cursor_changed) return;

  out += kBeginUpdate;
  // The cursor stays hidden while cells are drawn.
  const bool was_visible = state.cursor_known && state.cursor.visible;
  if (!body.empty() && was_visible) out += "\x1b[?25l";
  out += body;
  if (cursor.visible) {
    MoveTo(out, state, cursor.col, cursor.row);
    if (!state.cursor_known || state.cursor.shape != cursor.shape || !state.cursor.visible)
      out += cursor.shape == CursorShape::Block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as on a PC
    if (!body.empty() || !was_visible) out += "\x1b[?25h";
  } else if (!state.cursor_known || state.cursor.visible) {
    out += "\x1b[?25l";
  }
  out += kEndUpdate;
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
