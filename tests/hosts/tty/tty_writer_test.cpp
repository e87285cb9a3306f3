// The frame writer against a fake terminal: a small interpreter of the sequences the
// writer may use, with xterm's pending-wrap rule at the last column, erasing in the pen's
// background or in the default colours, that records what each frame wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/render/render.h"
#include "hosts/tty/tty_abilities.h"
#include "hosts/tty/tty_screen.h"
#include "platform/cwi2.h"

namespace ttyhost {
namespace {

// What a cell of the fake terminal holds: the glyph and the SGR state it was written in.
struct FakeCell {
  char32_t glyph = U' ';
  std::string fg = "default";
  std::string bg = "default";
  bool blink = false;
  bool underline = false;
  bool operator==(const FakeCell&) const = default;
};

class FakeTerminal {
 public:
  // `bce`: erasing and scrolling fill with the pen's background, else with the default.
  FakeTerminal(int cols, int rows, bool bce = true)
      : cols_(cols), rows_(rows), bce_(bce), cells_(static_cast<std::size_t>(cols * rows)) {}

  // Interprets `bytes`; counts what they did.
  void Feed(const std::string& bytes) {
    glyphs_written = 0;
    sgr_count = 0;
    moves = 0;
    clears = 0;
    scrolls = 0;
    erases = 0;
    repeats = 0;
    written.assign(cells_.size(), false);
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1B) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences expected";
        std::size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) >= 0x20 &&
               static_cast<unsigned char>(bytes[j]) <= 0x3F)
          params += bytes[j++];
        ASSERT_LT(j, bytes.size());
        Csi(params, bytes[j]);
        i = j + 1;
        continue;
      }
      if (c == 0x08) {  // BS
        ++moves;
        ASSERT_LT(col_, cols_) << "BS in the pending wrap";
        if (col_ > 0) --col_;
        ++i;
        continue;
      }
      ASSERT_GE(c, 0x20) << "no other control bytes expected";
      // One UTF-8 character.
      std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
      for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      Put(cp);
      i += n;
    }
  }

  const FakeCell& At(int col, int row) const { return cells_[static_cast<std::size_t>(row * cols_ + col)]; }
  bool Written(int col, int row) const { return written[static_cast<std::size_t>(row * cols_ + col)]; }
  bool cursor_visible = true;
  int cursor_col() const { return col_; }
  int cursor_row() const { return row_; }
  int cursor_style = 0;

  int glyphs_written = 0;
  int sgr_count = 0;
  int moves = 0;
  int clears = 0;
  int scrolls = 0;  // scroll regions set
  int erases = 0;   // EL and ECH
  int repeats = 0;  // REP
  std::vector<bool> written;

 private:
  void Put(char32_t cp) {
    if (col_ >= cols_) {  // pending wrap: the next glyph goes to the next line
      col_ = 0;
      if (row_ + 1 < rows_) ++row_;
    }
    FakeCell& cell = cells_[static_cast<std::size_t>(row_ * cols_ + col_)];
    cell = pen_;
    cell.glyph = cp;
    last_ = cp;
    written[static_cast<std::size_t>(row_ * cols_ + col_)] = true;
    ++glyphs_written;
    ++col_;
  }

  static std::vector<int> Numbers(const std::string& p) {
    std::vector<int> v;
    int cur = -1;
    for (char ch : p) {
      if (ch >= '0' && ch <= '9') cur = (cur < 0 ? 0 : cur * 10) + (ch - '0');
      else if (ch == ';') { v.push_back(cur); cur = -1; }
    }
    v.push_back(cur);
    return v;
  }

  void Csi(const std::string& params, char final_byte) {
    if (!params.empty() && params[0] == '?') {
      if (params == "?25" && final_byte == 'h') cursor_visible = true;
      if (params == "?25" && final_byte == 'l') cursor_visible = false;
      return;
    }
    if (final_byte == 'q') {  // DECSCUSR, "n q"
      cursor_style = Numbers(params)[0];
      return;
    }
    std::vector<int> n = Numbers(params);
    switch (final_byte) {
      case 'r':  // DECSTBM: the scroll region, the cursor home
        top_ = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
        bottom_ = (n.size() > 1 && n[1] > 0 ? n[1] : rows_) - 1;
        ASSERT_LT(top_, bottom_);
        row_ = col_ = 0;
        ++scrolls;
        break;
      case 'S':
      case 'T': {
        const int by = n[0] > 0 ? n[0] : 1;
        for (int k = 0; k < by; ++k) ScrollRegion(final_byte == 'S');
        break;
      }
      case 'H':
        ++moves;
        row_ = (n.size() > 0 && n[0] > 0 ? n[0] : 1) - 1;
        col_ = (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1;
        break;
      case 'C':
        ++moves;
        ASSERT_LT(col_, cols_) << "CUF in the pending wrap";
        col_ = std::min(cols_ - 1, col_ + (n[0] > 0 ? n[0] : 1));
        break;
      case 'D':
        ++moves;
        ASSERT_LT(col_, cols_) << "CUB in the pending wrap";
        col_ = std::max(0, col_ - (n[0] > 0 ? n[0] : 1));
        break;
      case 'A':
      case 'B':
        ++moves;
        ASSERT_LT(col_, cols_) << "CUU/CUD in the pending wrap";
        row_ = final_byte == 'A' ? std::max(0, row_ - (n[0] > 0 ? n[0] : 1)) : std::min(rows_ - 1, row_ + (n[0] > 0 ? n[0] : 1));
        break;
      case 'K':  // EL 0: to the end of the row
      case 'X': {  // ECH: n cells from the cursor, which stays
        ASSERT_LE(n[0], final_byte == 'K' ? 0 : 1 << 20);
        ASSERT_LT(col_, cols_);
        ++erases;
        const int end = final_byte == 'K' ? cols_ : std::min(cols_, col_ + (n[0] > 0 ? n[0] : 1));
        for (int c = col_; c < end; ++c) cells_[static_cast<std::size_t>(row_ * cols_ + c)] = Erased();
        break;
      }
      case 'b': {  // REP: the last character again
        ++repeats;
        ASSERT_NE(last_, U'\0') << "REP with nothing before";
        ASSERT_LT(last_, 0x80u) << "REP of a character tmux does not repeat";
        const int count = n[0] > 0 ? n[0] : 1;
        for (int k = 0; k < count; ++k) Put(last_);
        break;
      }
      case 'J':
        ASSERT_EQ(n[0], 2);
        ++clears;
        for (auto& cell : cells_) cell = Erased();
        break;
      case 'm':
        ++sgr_count;
        Sgr(n);
        break;
      default:
        FAIL() << "unexpected CSI final " << final_byte;
    }
  }

  void Sgr(const std::vector<int>& n) {
    for (std::size_t i = 0; i < n.size(); ++i) {
      const int v = n[i] < 0 ? 0 : n[i];
      if (v == 0) pen_ = FakeCell{};
      else if (v == 5) pen_.blink = true;
      else if (v == 25) pen_.blink = false;
      else if (v == 4) pen_.underline = true;
      else if (v == 24) pen_.underline = false;
      else if (v == 39) pen_.fg = "default";
      else if (v == 49) pen_.bg = "default";
      else if (v == 38 || v == 48) {
        std::string& target = v == 38 ? pen_.fg : pen_.bg;
        if (n[i + 1] == 2) {
          target = "rgb:" + std::to_string(n[i + 2]) + "," + std::to_string(n[i + 3]) + "," + std::to_string(n[i + 4]);
          i += 4;
        } else {
          target = "256:" + std::to_string(n[i + 2]);
          i += 2;
        }
      } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) pen_.fg = "ansi:" + std::to_string(v);
      else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) pen_.bg = "ansi:" + std::to_string(v);
      else ADD_FAILURE() << "unexpected SGR " << v;
    }
  }

  // One row up (SU) or down (SD) within the region; the new row in the pen's background.
  void ScrollRegion(bool up) {
    auto row = [this](int r) { return cells_.begin() + static_cast<std::ptrdiff_t>(r) * cols_; };
    if (up) std::move(row(top_ + 1), row(bottom_ + 1), row(top_));
    else std::move_backward(row(top_), row(bottom_), row(bottom_ + 1));
    const int fresh = up ? bottom_ : top_;
    std::fill(row(fresh), row(fresh + 1), Erased());
  }

  // An erased cell: a blank in the pen's background where the terminal erases in colour.
  FakeCell Erased() const {
    FakeCell blank;
    if (bce_) blank.bg = pen_.bg;
    return blank;
  }

  int cols_, rows_;
  bool bce_;
  char32_t last_ = U'\0';
  int top_ = 0, bottom_ = rows_ - 1;
  std::vector<FakeCell> cells_;
  FakeCell pen_;
  int col_ = 0, row_ = 0;
};

std::string Rgb(std::uint32_t c) {
  if (c == kDefaultColour) return "default";
  return "rgb:" + std::to_string((c >> 16) & 0xFF) + "," + std::to_string((c >> 8) & 0xFF) + "," +
         std::to_string(c & 0xFF);
}

// The fake terminal shows exactly `grid`, in true colour: every glyph with its colours
// and flags, a blank (a space not underlined) with its background, the foreground and
// blinking of which nobody sees.
void ExpectShows(const FakeTerminal& t, const CellGrid& grid) {
  for (int row = 0; row < grid.rows; ++row)
    for (int col = 0; col < grid.cols; ++col) {
      const Cell& want = grid.At(col, row);
      const FakeCell& have = t.At(col, row);
      ASSERT_EQ(have.glyph, want.glyph) << "at " << col << "," << row;
      ASSERT_EQ(have.bg, Rgb(want.bg)) << "at " << col << "," << row;
      ASSERT_EQ(have.underline, (want.flags & kCellUnderline) != 0) << "at " << col << "," << row;
      if (IsBlank(want)) continue;
      ASSERT_EQ(have.fg, Rgb(want.fg)) << "at " << col << "," << row;
      ASSERT_EQ(have.bg, Rgb(want.bg)) << "at " << col << "," << row;
      ASSERT_EQ(have.blink, (want.flags & kCellBlink) != 0) << "at " << col << "," << row;
      ASSERT_EQ(have.underline, (want.flags & kCellUnderline) != 0) << "at " << col << "," << row;
    }
}

// A text line in the text colours: the row's own text, then blanks.
void PutText(CellGrid& grid, int row, const std::string& text, int fg, int bg) {
  for (int col = 0; col < grid.cols; ++col) {
    Cell& cell = grid.At(col, row);
    cell.glyph = col < static_cast<int>(text.size()) ? static_cast<char32_t>(text[static_cast<std::size_t>(col)]) : U' ';
    cell.fg = render::kTextPalette[fg];
    cell.bg = render::kTextPalette[bg];
    cell.flags = 0;
  }
}

// An article page: title line, 23 text lines from `first` (each of its own length and
// letters, as prose is), status line.
CellGrid ArticlePage(int first) {
  CellGrid g;
  ResetGrid(g, 80, 25);
  PutText(g, 0, "Kelvarondis IX", 14, 1);
  for (int row = 1; row < 24; ++row)
    PutText(g, row, "Line " + std::to_string(first + row - 1) + " " +
                        std::string(static_cast<std::size_t>((first + row) * 37 % 60), static_cast<char>('a' + (first + row) % 26)),
            7, 0);
  PutText(g, 24, "PgUp PgDn Esc", 0, 7);
  return g;
}

struct WriterFixture : ::testing::Test {
  FakeTerminal term{80, 25};
  WriterState state;
  CursorView cursor;

  std::string Write(const CellGrid& g, ColourDepth depth = ColourDepth::TrueColour) {
    std::string out;
    WriteFrame(g, cursor, depth, state, out);
    term.Feed(out);
    return out;
  }
};

TEST_F(WriterFixture, FullPageDrawnOnAFreshTerminal) {
  CellGrid page = ArticlePage(1);
  page.At(10, 5).glyph = U'Á';
  page.At(11, 5).glyph = U'☺';
  page.At(12, 5).flags = kCellBlink;
  const std::string out = Write(page);
  EXPECT_EQ(term.clears, 1);
  ExpectShows(term, page);
  // One synchronised update, ending the output.
  EXPECT_EQ(out.rfind("\x1b[?2026h"), 0u);
  EXPECT_EQ(out.find("\x1b[?2026l"), out.size() - 8);
  // Runs of one colour need no SGR inside: title, text, status, and the blink cell.
  EXPECT_LE(term.sgr_count, 6);
}

TEST_F(WriterFixture, UnchangedFrameWritesNothing) {
  Write(ArticlePage(1));
  std::string out;
  WriteFrame(ArticlePage(1), cursor, ColourDepth::TrueColour, state, out);
  EXPECT_TRUE(out.empty());
}

TEST_F(WriterFixture, OneScrolledLineIsATerminalScrollAndTheRowThatCameIn) {
  const std::string page = Write(ArticlePage(1));
  const CellGrid next = ArticlePage(2);
  const std::string line = Write(next);
  ExpectShows(term, next);
  EXPECT_EQ(term.clears, 0);
  EXPECT_EQ(term.scrolls, 2);  // the region set and reset
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      EXPECT_EQ(term.Written(col, row), row == 23) << "at " << col << "," << row;
  EXPECT_LE(line.size() * 4, page.size());
}

// Scrolls by one and by a page, up and down, with the status line's fields changing too,
// and the mouse cursor (an inverted cell) staying where it is, in a terminal larger than
// the screen: the terminal ends up as the program's screen; a line costs at most a
// quarter of a page, a page less than drawing it.
TEST(WriterScroll, EndsAsTheProgramsScreen) {
  struct Case {
    const char* name;
    int from, to;
  };
  const Case cases[] = {{"down one", 1, 2}, {"up one", 5, 4}, {"page down", 1, 21}, {"page up", 41, 21}};
  for (const Case& c : cases) {
    auto centred = [](int first) {
      CellGrid g;
      ResetGrid(g, 100, 30);
      const CellGrid page = ArticlePage(first);
      for (int r = 0; r < 25; ++r)
        for (int col = 0; col < 80; ++col) g.At(col + 10, r + 2) = page.At(col, r);
      // The mouse cursor, fixed on the screen while the text moves under it.
      g.At(50, 14).fg = 0x0000AA;
      g.At(50, 14).bg = 0xAAAAAA;
      // The status line's line number.
      const std::string number = std::to_string(first);
      for (std::size_t i = 0; i < number.size(); ++i) g.At(80 + static_cast<int>(i), 26).glyph = static_cast<char32_t>(number[i]);
      return g;
    };
    FakeTerminal term(100, 30);
    WriterState state;
    std::string page, step;
    WriteFrame(centred(c.from), CursorView{}, ColourDepth::TrueColour, state, page);
    term.Feed(page);
    const CellGrid next = centred(c.to);
    WriteFrame(next, CursorView{}, ColourDepth::TrueColour, state, step);
    term.Feed(step);
    ExpectShows(term, next);
    const bool one_line = std::abs(c.to - c.from) == 1;
    // A page moved by 20 of its 23 rows scrolls only where that writes less.
    if (one_line) {
      EXPECT_EQ(term.scrolls, 2) << c.name;
    }
    EXPECT_LT(step.size() * (one_line ? 4 : 1), page.size()) << c.name;
  }
}

// A screen that did not move writes only its changes: no scroll for a new menu bar.
TEST_F(WriterFixture, NoScrollWhereNothingMoved) {
  Write(ArticlePage(1));
  CellGrid next = ArticlePage(1);
  PutText(next, 5, "another line", 0, 7);
  PutText(next, 6, "and another", 0, 7);
  Write(next);
  ExpectShows(term, next);
  EXPECT_EQ(term.scrolls, 0);
}

TEST_F(WriterFixture, ColourChangeOnlyRewritesThoseCellsWithOneSgr) {
  CellGrid page = ArticlePage(1);
  Write(page);
  for (int col = 20; col < 23; ++col) page.At(col, 7).bg = render::kTextPalette[3];
  Write(page);
  ExpectShows(term, page);
  EXPECT_EQ(term.glyphs_written, 3);
  EXPECT_EQ(term.moves, 1);
  EXPECT_EQ(term.sgr_count, 1);
}

TEST_F(WriterFixture, SgrCarriesOnlyWhatChanged) {
  CellGrid g;
  ResetGrid(g, 80, 25);
  g.At(0, 0) = Cell{U'a', 0xAA0000, 0x0000AA, 0};
  g.At(1, 0) = Cell{U'b', 0x00AA00, 0x0000AA, 0};            // foreground only
  g.At(2, 0) = Cell{U'c', 0x00AA00, 0x0000AA, kCellBlink};   // blink on
  g.At(3, 0) = Cell{U'd', 0x00AA00, 0x0000AA, 0};            // blink off
  const std::string out = Write(g);
  EXPECT_NE(out.find("c\x1b[25md"), std::string::npos) << out;
  EXPECT_NE(out.find("a\x1b[38;2;0;170;0mb"), std::string::npos) << out;
  EXPECT_NE(out.find("b\x1b[5mc"), std::string::npos) << out;
  ExpectShows(term, g);
}

TEST_F(WriterFixture, LastColumnDoesNotRelyOnWrapping) {
  CellGrid g;
  ResetGrid(g, 80, 25);
  Write(g);
  g.At(79, 3).glyph = U'x';
  g.At(0, 4).glyph = U'y';
  g.At(79, 24).glyph = U'z';
  Write(g);
  ExpectShows(term, g);
}

TEST_F(WriterFixture, GapsOnARowAreSkippedByMovingForward) {
  CellGrid g = ArticlePage(1);
  Write(g);
  g.At(5, 10).glyph = U'#';
  g.At(40, 10).glyph = U'#';
  const std::string out = Write(g);
  EXPECT_NE(out.find("#\x1b[34C#"), std::string::npos) << out;
  ExpectShows(term, g);
}

TEST_F(WriterFixture, ANewSizeClearsAndRedraws) {
  Write(ArticlePage(1));
  FakeTerminal bigger(100, 30);
  CellGrid g;
  ResetGrid(g, 100, 30);
  g.At(50, 15).glyph = U'█';
  std::string out;
  WriteFrame(g, cursor, ColourDepth::TrueColour, state, out);
  bigger.Feed(out);
  EXPECT_EQ(bigger.clears, 1);
  ExpectShows(bigger, g);
}

TEST_F(WriterFixture, TextCursorFollowsTheBiosCursor) {
  CellGrid g = ArticlePage(1);
  cursor = CursorView{true, 10, 5, CursorShape::Underline};
  Write(g);
  EXPECT_TRUE(term.cursor_visible);
  EXPECT_EQ(term.cursor_col(), 10);
  EXPECT_EQ(term.cursor_row(), 5);
  EXPECT_EQ(term.cursor_style, 3);  // blinking underline

  // A move of the cursor alone is a move, no redraw.
  cursor.col = 11;
  std::string out = Write(g);
  EXPECT_EQ(term.glyphs_written, 0);
  EXPECT_EQ(term.cursor_col(), 11);
  EXPECT_EQ(out.find("\x1b[?25l"), std::string::npos) << "no flicker for a cursor move";

  // Drawing hides it meanwhile and shows it again at its place.
  g.At(0, 2).glyph = U'!';
  out = Write(g);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  EXPECT_TRUE(term.cursor_visible);
  EXPECT_EQ(term.cursor_col(), 11);
  EXPECT_EQ(term.cursor_row(), 5);

  cursor.shape = CursorShape::Block;
  Write(g);
  EXPECT_EQ(term.cursor_style, 1);

  cursor.visible = false;
  Write(g);
  EXPECT_FALSE(term.cursor_visible);
  // A hidden cursor's moves cost nothing.
  cursor.col = 40;
  out.clear();
  WriteFrame(g, cursor, ColourDepth::TrueColour, state, out);
  EXPECT_TRUE(out.empty());
}

// A page as the viewer draws it: black background, words in one colour and their first
// letters in another, the blanks between them in a third (invisible) one, a frame line,
// the rest of each row blank; centred in a larger terminal, the margins in the default
// colours.
CellGrid ProsePage(int first, int cols = 90, int rows = 27) {
  CellGrid g;
  ResetGrid(g, cols, rows);
  const int left = (cols - 80) / 2, top = (rows - 25) / 2;
  for (int r = 0; r < 25; ++r) {
    const int line = first + r;
    for (int c = 0; c < 80; ++c) {
      Cell& cell = g.At(left + c, top + r);
      cell.bg = render::kTextPalette[0];
      cell.fg = render::kTextPalette[13];
      const int length = r == 0 ? 80 : (line * 37) % 70;
      if (c >= length) continue;
      if (r == 24 || line % 9 == 0) {
        cell.glyph = r == 24 ? U'↑' : U'═';
        cell.fg = render::kTextPalette[14];
        continue;
      }
      const int word = (c + line) % 7;
      if (word == 6) continue;  // the blank between words
      cell.glyph = static_cast<char32_t>(U'a' + (c * 3 + line) % 26);
      cell.fg = render::kTextPalette[word == 0 ? 10 : 2];
    }
  }
  return g;
}

struct AbilityCase {
  const char* name;
  TerminalAbilities abilities;
};
std::vector<AbilityCase> AbilityCases() {
  TerminalAbilities bce(ColourDepth::TrueColour), all(ColourDepth::TrueColour), no_bce(ColourDepth::TrueColour);
  bce.erase_in_colour = true;
  all.erase_in_colour = all.erase_characters = all.repeat = true;
  no_bce.erase_characters = no_bce.repeat = true;  // as GNU screen: ECH and REP in default colours only
  return {{"basic", TerminalAbilities(ColourDepth::TrueColour)}, {"bce", bce}, {"all", all}, {"without bce", no_bce}};
}

// Every step of an article session, for every set of abilities: the terminal (erasing
// in colour only where the writer was told so) ends up showing the program's screen.
TEST(WriterAbilities, EveryStepEndsAsTheProgramsScreen) {
  const int steps[] = {1, 2, 3, 23, 43, 42, 22, 2, 1, 1};
  for (const AbilityCase& c : AbilityCases()) {
    FakeTerminal term(90, 27, c.abilities.erase_in_colour);
    WriterState state;
    for (int first : steps) {
      CellGrid page = ProsePage(first);
      // The mouse cursor, where the text moves under it.
      page.At(45, 12).fg = 0x0000AA;
      page.At(45, 12).bg = 0xAAAAAA;
      std::string out;
      WriteFrame(page, CursorView{}, c.abilities, state, out);
      term.Feed(out);
      SCOPED_TRACE(std::string(c.name) + ", line " + std::to_string(first));
      ExpectShows(term, page);
    }
  }
}

// Random changes on random screens: the same, with no pattern the writer was made for.
TEST(WriterAbilities, RandomScreensEndAsTheProgramsScreen) {
  std::uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  const char32_t glyphs[] = {U' ', U' ', U' ', U'a', U'b', U'═', U'█'};  // REP for the ASCII ones only
  for (const AbilityCase& c : AbilityCases()) {
    FakeTerminal term(20, 8, c.abilities.erase_in_colour);
    WriterState state;
    CellGrid g;
    ResetGrid(g, 20, 8);
    for (int step = 0; step < 300; ++step) {
      // Runs of one cell, a shifted band, or a fresh screen.
      const int kind = next(10);
      if (kind == 0) {
        for (Cell& cell : g.cells) cell = Cell{glyphs[next(7)], render::kTextPalette[next(3)], render::kTextPalette[next(2)], 0};
      } else if (kind == 1) {
        const int top = next(4), by = 1 + next(3);
        for (int r = top; r + by < 8; ++r)
          for (int col = 0; col < 20; ++col) g.At(col, r) = g.At(col, r + by);
      }
      for (int k = next(4); k > 0; --k) {
        const int row = next(8), col = next(20), len = 1 + next(20 - col);
        const Cell cell{glyphs[next(7)], render::kTextPalette[next(3)], next(5) == 0 ? kDefaultColour : render::kTextPalette[next(2)],
                        static_cast<std::uint8_t>(next(6) == 0 ? kCellUnderline : next(6) == 0 ? kCellBlink : 0)};
        for (int i = 0; i < len; ++i) g.At(col + i, row) = cell;
      }
      std::string out;
      WriteFrame(g, CursorView{}, c.abilities, state, out);
      term.Feed(out);
      SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
      ExpectShows(term, g);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// What each ability is for: a row's closing blanks erased (EL), a long run of blanks
// inside a row erased (ECH), a run of one ASCII character repeated (REP); a blank whose only
// change is its foreground is not written at all.
TEST(WriterAbilities, ErasesRepeatsAndLeavesInvisibleChangesAlone) {
  TerminalAbilities all(ColourDepth::TrueColour);
  all.erase_in_colour = all.erase_characters = all.repeat = true;
  TerminalAbilities ech_only = all;
  ech_only.repeat = false;
  CellGrid before;
  ResetGrid(before, 80, 3);
  for (Cell& cell : before.cells) cell = Cell{U'x', render::kTextPalette[7], render::kTextPalette[1], 0};
  CellGrid after = before;
  for (int col = 10; col < 80; ++col) after.At(col, 0) = Cell{U' ', render::kTextPalette[7], render::kTextPalette[1], 0};
  for (int col = 5; col < 30; ++col) after.At(col, 1) = Cell{U' ', render::kTextPalette[3], render::kTextPalette[1], 0};
  for (int col = 5; col < 75; ++col) after.At(col, 2).glyph = U'=';
  struct Case {
    const TerminalAbilities* abilities;
    int erases, repeats;
    std::size_t most;  // bytes
  };
  // Without REP the line of "=" is 70 characters.
  for (const Case& c : {Case{&all, 1, 2, 60}, Case{&ech_only, 2, 0, 60 + 70}}) {
    FakeTerminal term(80, 3);
    WriterState state;
    std::string out;
    WriteFrame(before, CursorView{}, *c.abilities, state, out);
    term.Feed(out);
    out.clear();
    WriteFrame(after, CursorView{}, *c.abilities, state, out);
    term.Feed(out);
    ExpectShows(term, after);
    EXPECT_EQ(term.erases, c.erases) << out;
    EXPECT_EQ(term.repeats, c.repeats) << out;
    EXPECT_LT(out.size(), c.most) << out;
    // The blanks now in another foreground: nothing to write.
    CellGrid recoloured = after;
    for (int col = 10; col < 80; ++col) recoloured.At(col, 0).fg = render::kTextPalette[4];
    out.clear();
    WriteFrame(recoloured, CursorView{}, *c.abilities, state, out);
    EXPECT_EQ(out, "");
  }
}

// Scrolling where the terminal erases in colour: the rows that come in are already the
// blank rows of the page's background, so a line down writes only what is new.
TEST(WriterAbilities, ScrolledInRowsTakeThePagesBackground) {
  TerminalAbilities bce(ColourDepth::TrueColour);
  bce.erase_in_colour = true;
  FakeTerminal term(80, 25);
  WriterState state;
  CellGrid page = ProsePage(3, 80, 25);
  std::string out;
  WriteFrame(page, CursorView{}, bce, state, out);
  term.Feed(out);
  // Line 3 + 23 = 26 ends its text at column 26 * 37 % 70 = 52; one line down brings in a
  // row that is blank but for it.
  CellGrid next = ProsePage(4, 80, 25);
  out.clear();
  WriteFrame(next, CursorView{}, bce, state, out);
  term.Feed(out);
  ExpectShows(term, next);
  EXPECT_EQ(term.scrolls, 2);
  for (int col = 0; col < 80; ++col) EXPECT_FALSE(term.Written(col, 23) && IsBlank(next.At(col, 23))) << col;
}

// The SGR a colour gets at each depth.
TEST(Colours, SgrAtEachDepth) {
  struct Case {
    ColourDepth depth;
    std::uint32_t fg, bg;
    const char* sgr;
  };
  const Case cases[] = {
      {ColourDepth::TrueColour, 0xAA5500, 0x0000AA, "\x1b[0;38;2;170;85;0;48;2;0;0;170m"},
      {ColourDepth::Xterm256, 0xAA5500, 0x0000AA, "\x1b[0;38;5;130;48;5;19m"},
      {ColourDepth::Xterm256, 0x555555, 0xFFFFFF, "\x1b[0;38;5;240;48;5;231m"},
      {ColourDepth::Xterm256, 0x000000, 0xAAAAAA, "\x1b[0;38;5;16;48;5;248m"},
      {ColourDepth::Ansi16, 0xAA5500, 0x0000AA, "\x1b[0;33;44m"},   // brown, blue
      {ColourDepth::Ansi16, 0xAA0000, 0x00AAAA, "\x1b[0;31;46m"},   // red, cyan
      {ColourDepth::Ansi16, 0x5555FF, 0xFF5555, "\x1b[0;94;101m"},  // light blue, light red
      {ColourDepth::Ansi16, 0xFFFF55, 0x000000, "\x1b[0;93;40m"},   // yellow on black
      {ColourDepth::Ansi16, 0xA0A0A0, 0x101010, "\x1b[0;37;40m"},   // nearest ones
  };
  for (const Case& c : cases) {
    CellGrid g;
    ResetGrid(g, 1, 1);
    g.At(0, 0) = Cell{U'x', c.fg, c.bg, 0};
    WriterState fresh;
    fresh.shown = g;  // nothing to clear: the pen is unknown, so it starts from SGR 0
    fresh.shown.At(0, 0).glyph = U' ';
    std::string out;
    WriteFrame(g, CursorView{}, c.depth, fresh, out);
    EXPECT_NE(out.find(std::string(c.sgr) + "x"), std::string::npos) << out;
  }
}

TEST(Colours, BiosToAnsiSwapsRedAndBlue) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(BiosToAnsi(i), expected[i]) << i;
}

TEST(Colours, EveryTextColourIsItsOwnNearest) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(NearestBiosColour(render::kTextPalette[i]), i) << i;
}

TEST(Colours, Xterm256CubeAndGreysExactWhereTheyExist) {
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        static constexpr std::uint32_t kLevels[6] = {0, 95, 135, 175, 215, 255};
        const std::uint32_t rgb = kLevels[r] << 16 | kLevels[g] << 8 | kLevels[b];
        const int index = NearestXterm256(rgb);
        // Grey cube entries may equally be matched by the ramp only when the ramp is exact.
        if (r == g && g == b && index >= 232) continue;
        EXPECT_EQ(index, 16 + 36 * r + 6 * g + b) << std::hex << rgb;
      }
  for (int i = 0; i < 24; ++i) {
    const std::uint32_t v = static_cast<std::uint32_t>(8 + 10 * i);
    EXPECT_EQ(NearestXterm256(v << 16 | v << 8 | v), 232 + i) << i;
  }
}

// What a terminal can do, from its terminfo entry, and tmux from its version.
TEST(Abilities, FromTerminfoAndTmux) {
  struct Case {
    const char* term;
    const char* tmux;
    bool bce, ech, rep;
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, true, true, true},
      {"linux", nullptr, true, true, false},
      {"screen", nullptr, false, false, false},  // GNU screen: its default erases in the default colours
      {"screen", "3.3a", true, true, true},      // tmux's pane: more than the entry says
      {"tmux-256color", "next-3.4", true, true, true},
      {"screen", "2.9", false, false, false},
      {"no-such-terminal", nullptr, false, false, false},
      {nullptr, nullptr, false, false, false},
  };
  for (const Case& c : cases) {
    const TerminalAbilities a = AbilitiesFor(ColourDepth::Xterm256, c.term, c.tmux);
    EXPECT_EQ(a.depth, ColourDepth::Xterm256);
    EXPECT_EQ(a.erase_in_colour, c.bce) << (c.term ? c.term : "(no TERM)");
    EXPECT_EQ(a.erase_characters, c.ech) << (c.term ? c.term : "(no TERM)");
    EXPECT_EQ(a.repeat, c.rep) << (c.term ? c.term : "(no TERM)");
  }
}

}  // namespace
}  // namespace ttyhost
