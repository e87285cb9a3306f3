// Every entry of every menu of both reader builds (and of the reader of any issue on the
// same two issues), chosen through the real program on the headless host, with the mouse driver present (chosen with a click) and without it (with
// the keys): each kind of entry must do what its handler does, seen on the screen, in the
// files it writes and in the exit code. The cases come from the issues' own table rows, so
// an entry added to an issue is walked too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "issues/catalog.h"
#include "issues/issue_table.h"
#include "pictures/pcx_decoder.h"
#include "platform/cwi2.h"
#include "tests/support/machine_fixture.h"

namespace {

namespace fs = std::filesystem;
using issues::IssueRow;

struct Build {
  const char* name;
  const char* program;
  const char* issue_dir;  // the sample issue, under the build directory
  issues::IssueId id;
  const char* start;      // what it takes to reach the root menu
  std::vector<std::string> backdrops;  // the backdrop texts it may draw (UTF-8)
};

const Build kBuilds[] = {
    // The title picture fades in, a key dismisses it, and it fades out.
    {"ix", "reader/kelvarondis9", "issue-ix", issues::IssueId::Ix, "wait:30 Space wait:40 ",
     {"Kelvarondis IX.  ", "Kelvarondis MMMCCXCVIII/A.  "}},
    {"viii", "reader/kelvarondis8", "issue-viii", issues::IssueId::Viii, "wait:3 ", {"Kelvarondis VIII.  "}},
    // The reader of any issue, on the same two issues by their contents files.
    {"any_ix", "reader/kelvarondis", "issue-ix", issues::IssueId::Ix, "wait:30 Space wait:40 ",
     {"Kelvarondis IX.  ", "Kelvarondis MMMCCXCVIII/A.  "}},
    {"any_viii", "reader/kelvarondis", "issue-viii", issues::IssueId::Viii, "wait:3 ", {"Kelvarondis VIII.  "}},
};

std::string Cwi(std::string_view utf8) { return cwi2::FromUtf8(utf8).value(); }

// ---- the issue's menus, measured as the menu box measures them -----------------------

struct Menu {
  std::vector<const IssueRow*> entries;  // in index order
  int n = 0, w = 0, left = 0, top = 0;   // L and T of the box
  int EntryRow(int position) const { return top + 2 + position; }  // position from 1
  int FirstRow() const { return top + 1; }
  int LastRow() const { return top + n + 4; }
  int Right() const { return 81 - left; }
  bool Covers(int row, int column) const {
    return row >= FirstRow() && row <= LastRow() && column >= left && column <= Right();
  }
  int Position(int index) const {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i]->index == index) return static_cast<int>(i) + 1;
    return 0;
  }
};

struct Issue {
  std::map<int, Menu> menus;
  std::map<int, const IssueRow*> by_index;
  std::string name;  // CWI-2

  explicit Issue(issues::IssueId id) {
    const issues::IssueCatalog& c = issues::Catalog(id);
    name = std::string(c.name);
    for (const IssueRow& r : c.rows) by_index[r.index] = &r;
    for (auto& [index, row] : by_index) menus[row->menu].entries.push_back(row);
    for (auto& [number, m] : menus) {
      m.n = static_cast<int>(m.entries.size());
      for (const IssueRow* r : m.entries) m.w = std::max<int>(m.w, static_cast<int>(r->title.view().size()));
      m.left = std::max(1, (80 - (m.w + 6)) / 2 + 1);
      m.top = (24 - (m.n + 4)) / 2 + 1;
    }
  }

  // The submenu entries that lead from the root menu to `menu`, shortest way first.
  std::vector<const IssueRow*> PathTo(int menu) const {
    std::map<int, std::vector<const IssueRow*>> paths{{1, {}}};
    std::vector<int> queue{1};
    for (std::size_t i = 0; i < queue.size(); ++i) {
      for (const IssueRow* r : menus.at(queue[i]).entries) {
        if (r->kind != issues::kKindSubmenu) continue;
        const int to = std::stoi(std::string(r->target.view()));
        if (paths.count(to) || !menus.count(to)) continue;
        paths[to] = paths[queue[i]];
        paths[to].push_back(r);
        queue.push_back(to);
      }
    }
    return paths.at(menu);
  }
};

const Issue& IssueOf(const Build& b) {
  static const Issue ix(issues::IssueId::Ix), viii(issues::IssueId::Viii);
  return b.id == issues::IssueId::Ix ? ix : viii;
}

// ---- the screen ---------------------------------------------------------------------

struct Screen {
  std::string bytes;  // 4000: character, attribute
  std::uint8_t Char(int row, int column) const {
    return static_cast<std::uint8_t>(bytes.at((row - 1) * 160 + (column - 1) * 2));
  }
  std::uint8_t Attr(int row, int column) const {
    return static_cast<std::uint8_t>(bytes.at((row - 1) * 160 + (column - 1) * 2 + 1));
  }
  std::string Text(int row, int column, int length) const {
    std::string s;
    for (int k = 0; k < length; ++k) s.push_back(static_cast<char>(Char(row, column + k)));
    return s;
  }
  std::string Row(int row) const { return Text(row, 1, 80); }
};

struct Cell {
  int row = 0, column = 0;  // 0: no mouse cursor on the screen
};

// What the script does, step by step, and what the test expects of the screen between.
struct Walk {
  const Build& build;
  const Issue& issue;
  bool mouse;
  std::string keys;
  std::map<int, int> remembered;  // the menu box's remembered selection, by menu
  int alignment = 1;
  int backdrop = 1;
  Cell cursor;                    // where the mouse cursor stands
  // The boxes drawn since the screen was last rebuilt: their remains may show.
  std::vector<int> boxes_since_redraw;

  Walk(const Build& b, bool with_mouse) : build(b), issue(IssueOf(b)), mouse(with_mouse), keys(b.start) {
    if (mouse) cursor = {13, 41};  // the driver's reset puts it in the middle
    boxes_since_redraw.push_back(1);
  }

  int Sel(int menu) { return remembered.count(menu) ? remembered[menu] : 1; }

  // Chooses the entry at `position` of `menu`: a click on its row, or the bar moved there
  // and Enter.
  void Choose(int menu, int position) {
    const Menu& m = issue.menus.at(menu);
    if (mouse) {
      const int column = m.left + 2, row = m.EntryRow(position);
      keys += "click:L@" + std::to_string(column) + "," + std::to_string(row) + " wait:3 ";
      cursor = {row, column};
    } else {
      for (int sel = Sel(menu); sel != position; sel = sel % m.n + 1) keys += "Down wait:1 ";
      keys += "Enter wait:3 ";
    }
    remembered[menu] = position;
  }

  void Dump(const std::string& path) { keys += "dump:" + path + " "; }
};

Screen ReadScreen(const std::string& path) {
  Screen s{kvtest::ReadFile(path)};
  EXPECT_EQ(s.bytes.size(), 4000u) << path << " is no text screen";
  if (s.bytes.size() != 4000u) s.bytes.assign(4000, '\0');
  return s;
}

// The number of the "bell N" line of a text dump.
int Bells(const std::string& txt_path) {
  const std::string text = kvtest::ReadFile(txt_path);
  const auto at = text.rfind("bell ");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 5);
}

// The backdrop of `style` fills every cell of rows 2 to 25 that no box in `boxes` covers.
::testing::AssertionResult BackdropAround(const Screen& s, const Build& b, int style, const std::vector<const Menu*>& boxes) {
  auto uncovered = [&](int row, int column) {
    for (const Menu* m : boxes)
      if (m->Covers(row, column)) return false;
    return true;
  };
  if (style == 2) {
    for (int row = 2; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        if (uncovered(row, column) && s.Char(row, column) != 176)
          return ::testing::AssertionFailure() << "no pattern at row " << row << ", column " << column;
    return ::testing::AssertionSuccess();
  }
  for (const std::string& utf8 : b.backdrops) {
    const std::string text = Cwi(utf8);
    bool all = true;
    for (int i = 0; i < 1920 && all; ++i) {
      const int row = 2 + i / 80, column = 1 + i % 80;
      if (uncovered(row, column) && s.Char(row, column) != static_cast<std::uint8_t>(text[i % text.size()])) all = false;
    }
    if (all) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the backdrop text is not around the box:\n" << s.Row(10);
}

// The menu box of `menu` with its titles where the alignment puts them and the bar on
// `sel`.
void ExpectMenu(const Screen& s, const Walk& walk, int menu, int sel, const std::string& what) {
  SCOPED_TRACE(what + ": menu " + std::to_string(menu));
  const Menu& m = walk.issue.menus.at(menu);
  EXPECT_EQ(s.Char(m.FirstRow(), m.left), 218);
  EXPECT_EQ(s.Char(m.LastRow(), m.Right()), 188);
  for (int j = 1; j <= m.n; ++j) {
    const std::string_view title = m.entries[static_cast<std::size_t>(j) - 1]->title.view();
    const int len = static_cast<int>(title.size());
    const int start = walk.alignment == 1 ? m.left + 3 + (m.w - len) / 2 : m.left + 3;
    EXPECT_EQ(s.Text(m.EntryRow(j), start, len), std::string(title)) << "entry " << j;
    // The bar lights the interior's empty cells next to the frame (the mouse cursor
    // inverts the cell it stands on).
    for (int column : {m.left + 2, 79 - m.left}) {
      if (walk.cursor.row == m.EntryRow(j) && walk.cursor.column == column) continue;
      EXPECT_EQ(s.Attr(m.EntryRow(j), column) != 0, j == sel) << "the bar, entry " << j << ", column " << column;
    }
  }
}

std::string CentredTitle(const Issue& issue) {
  const std::size_t spaces = (80 - issue.name.size() + 1) / 2;
  return std::string(spaces, ' ') + issue.name + std::string(80 - spaces - issue.name.size(), ' ');
}

// The menu screen after a handler that rebuilt it: the centred title line, the backdrop,
// the same menu with the bar on the chosen entry.
void ExpectRebuiltMenu(const Screen& s, const Walk& walk, int menu, const std::string& what) {
  EXPECT_EQ(s.Row(1), CentredTitle(walk.issue)) << what;
  EXPECT_TRUE(BackdropAround(s, walk.build, walk.backdrop, {&walk.issue.menus.at(menu)})) << what;
  const int sel = walk.remembered.count(menu) ? walk.remembered.at(menu) : 1;
  ExpectMenu(s, walk, menu, sel, what);
}

// Some cell that an earlier box covered and the current one does not still shows that
// box: the screen was not rebuilt.
void ExpectRemains(const Screen& s, const Walk& walk, const std::vector<int>& earlier, int current) {
  const Menu& now = walk.issue.menus.at(current);
  std::vector<const Menu*> boxes{&now};
  bool any_uncovered = false;
  for (int menu : earlier) {
    const Menu& m = walk.issue.menus.at(menu);
    for (int row = m.FirstRow(); row <= m.LastRow(); ++row)
      for (int column = m.left; column <= m.Right(); ++column)
        if (!now.Covers(row, column)) any_uncovered = true;
  }
  if (any_uncovered) {
    EXPECT_FALSE(BackdropAround(s, walk.build, walk.backdrop, boxes)) << "the screen was rebuilt";
  }
}

// The article source the sample issue was made from, in CWI-2, one string a line.
std::vector<std::string> ArticleLines(const Build& b, std::string_view target) {
  std::string stem(target.substr(target.find('\\') + 1));
  stem = stem.substr(0, stem.rfind('.'));
  fs::path src = fs::path(KV_SOURCE_DIR) / "data/ix/texts" / (stem + ".txt");
  if (b.id == issues::IssueId::Viii) {
    const fs::path own = fs::path(KV_SOURCE_DIR) / "data/viii/texts" / (stem + ".txt");
    if (fs::exists(own)) src = own;
  }
  std::vector<std::string> lines;
  std::istringstream in(kvtest::ReadFile(src.string()));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string cwi = Cwi(line);
    if (cwi.size() > 80) cwi = cwi.substr(cwi.size() - 80);  // the viewer keeps a line's last 80
    lines.push_back(cwi + std::string(80 - cwi.size(), ' '));
  }
  return lines;
}

// The pixels of a sample picture, decoded from its file.
std::string PicturePixels(const Build& b, std::string_view target) {
  std::string name(target);
  for (char& c : name)
    if (c == '\\') c = '/';
  const std::string file = kvtest::ReadFile(std::string(KV_BUILD_DIR) + "/" + b.issue_dir + "/" + name);
  std::string screen(pictures::kScreenBytes, '\0');
  pictures::PcxDecoder decoder;
  decoder.line_length = static_cast<std::uint16_t>(static_cast<std::uint8_t>(file.at(66)) |
                                                   static_cast<std::uint8_t>(file.at(67)) << 8);
  const auto* data = reinterpret_cast<const std::uint8_t*>(file.data()) + pictures::kPcxHeaderSize;
  pictures::DecodePcxBytes(decoder, std::span(data, file.size() - pictures::kPcxHeaderSize),
                           std::span(reinterpret_cast<std::uint8_t*>(screen.data()), screen.size()));
  return screen;
}

void ExpectPicture(const Build& b, const std::string& dump, std::string_view target) {
  const std::string bytes = kvtest::ReadFile(dump);
  ASSERT_EQ(bytes.size(), 64000u + 768u) << dump << ": not the 320x200 mode";
  EXPECT_TRUE(bytes.compare(0, 64000, PicturePixels(b, target)) == 0) << target << " is not on the screen";
}

// ---- the table ----------------------------------------------------------------------

struct Case {
  const Build* build;
  int index;
  bool mouse;
  bool mono;
};

std::string KindName(std::uint8_t kind) {
  switch (kind) {
    case issues::kKindArticle: return "article";
    case issues::kKindExit: return "exit";
    case issues::kKindColourSetup: return "colours";
    case issues::kKindLoadSettings: return "load";
    case issues::kKindSaveSettings: return "save";
    case issues::kKindPicture: return "picture";
    case issues::kKindArticleWithPicture: return "illustrated";
    case issues::kKindSubmenu: return "submenu";
    case issues::kKindAlignment: return "alignment";
    case issues::kKindBackdrop: return "backdrop";
    case issues::kKindDefaults: return "defaults";
    case issues::kKindUnprintableArticle: return "story";
    case issues::kKindPictureSeries: return "series";
    default: return "kind" + std::to_string(kind);
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Build& b : kBuilds)
    for (const auto& [index, row] : IssueOf(b).by_index)
      for (bool mouse : {true, false}) {
        cases.push_back({&b, index, mouse, false});
        // Only the colour setup entry acts on the display mode of its own.
        if (row->kind == issues::kKindColourSetup) cases.push_back({&b, index, mouse, true});
      }
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.build->name << " entry " << c.index << (c.mono ? ", monochrome" : ", colour")
      << (c.mouse ? ", with the mouse" : ", --no-mouse");
}

class EveryEntry : public ::testing::TestWithParam<Case> {};

TEST_P(EveryEntry, DoesWhatItsKindDoes) {
  const Case& c = GetParam();
  const Build& b = *c.build;
  const IssueRow& entry = *IssueOf(b).by_index.at(c.index);
  const int menu = entry.menu;
  const std::string dir = kvtest::ScratchDir("every-entry");
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);  // no settings of the user's
  std::string issue_dir = std::string(KV_BUILD_DIR) + "/" + b.issue_dir;
  if (entry.kind == issues::kKindSaveSettings || entry.kind == issues::kKindLoadSettings) {
    // These write or read the settings file: an issue of their own.
    fs::copy(issue_dir, dir + "/issue", fs::copy_options::recursive);
    issue_dir = dir + "/issue";
  }

  Walk walk(b, c.mouse);
  for (const IssueRow* step : walk.issue.PathTo(menu)) {
    const int from = step->menu;
    walk.Choose(from, walk.issue.menus.at(from).Position(step->index));
    walk.boxes_since_redraw.push_back(std::stoi(std::string(step->target.view())));
  }
  walk.Dump(dir + "/before.bin");
  const std::vector<int> earlier_boxes = walk.boxes_since_redraw;
  walk.Choose(menu, walk.issue.menus.at(menu).Position(entry.index));

  const std::string target(entry.target.view());
  int expected_exit = 124;  // the script is used up in a menu
  switch (entry.kind) {
    case issues::kKindArticle:
    case issues::kKindUnprintableArticle:
      walk.Dump(dir + "/article.bin");
      walk.Dump(dir + "/article.txt");
      walk.keys += "P wait:3 ";
      walk.Dump(dir + "/printed.bin");
      walk.Dump(dir + "/printed.txt");
      walk.keys += "Esc wait:3 ";
      break;
    case issues::kKindPicture:
      walk.keys += "wait:40 ";
      walk.Dump(dir + "/picture1.bin");
      walk.keys += "Space wait:60 ";
      break;
    case issues::kKindPictureSeries:
      for (int i = 1; i <= 3; ++i) {
        walk.keys += "wait:40 ";
        walk.Dump(dir + "/picture" + std::to_string(i) + ".bin");
        walk.keys += "Space wait:60 ";
      }
      break;
    case issues::kKindColourSetup:
      if (!c.mono) {
        walk.Dump(dir + "/setup.bin");
        walk.keys += "Esc wait:3 ";
      }
      break;
    case issues::kKindExit: expected_exit = 0; break;
    default: break;
  }
  walk.Dump(dir + "/after.bin");

  std::vector<std::string> args = {"--host=headless", "--issue=" + issue_dir, "--keys=" + walk.keys,
                                   "--printer=" + dir + "/lpt1.prn", c.mono ? "m" : "s"};
  if (!c.mouse) args.insert(args.begin(), "--no-mouse");
  const kvtest::ProgramResult run = kvtest::RunProgram(b.program, args);
  SCOPED_TRACE("keys: " + walk.keys);
  ASSERT_EQ(run.exit_code, expected_exit) << run.err;
  if (entry.kind == issues::kKindExit) return;

  const Screen after = ReadScreen(dir + "/after.bin");
  const std::string cfg(issues::Catalog(b.id).settings_file);
  switch (entry.kind) {
    case issues::kKindArticle:
    case issues::kKindUnprintableArticle: {
      const Screen article = ReadScreen(dir + "/article.bin");
      const std::string title(entry.title.view());
      const int len = static_cast<int>(title.size());
      EXPECT_EQ(article.Text(1, 1, 1 + static_cast<int>(walk.issue.name.size())), " " + walk.issue.name);
      EXPECT_EQ(article.Text(1, 80 - len, len), title) << "the title at the right end of row 1";
      const std::vector<std::string> lines = ArticleLines(b, target);
      for (int row = 2; row <= 24; ++row) {
        const std::size_t line = static_cast<std::size_t>(row) - 2;
        EXPECT_EQ(article.Row(row), line < lines.size() ? lines[line] : std::string(80, ' ')) << "row " << row;
      }
      EXPECT_EQ(article.Text(25, 40, 6), "Vissza");
      EXPECT_EQ(article.Text(25, 59, 9), "Sor:    1");
      // P prints a printable article whole and rings the bell in a story, nothing else.
      const Screen printed = ReadScreen(dir + "/printed.bin");
      for (int row = 1; row <= 25; ++row) EXPECT_EQ(printed.Row(row), article.Row(row)) << "row " << row;
      const bool story = entry.kind == issues::kKindUnprintableArticle;
      EXPECT_EQ(Bells(dir + "/printed.txt"), Bells(dir + "/article.txt") + (story ? 1 : 0));
      const std::string paper = fs::exists(dir + "/lpt1.prn") ? kvtest::ReadFile(dir + "/lpt1.prn") : "";
      if (story) {
        EXPECT_EQ(paper, "");
      } else {
        std::string first = lines.empty() ? "" : lines[0];
        first.erase(first.find_last_not_of(' ') + 1);
        EXPECT_EQ(paper.substr(0, first.size() + 2), first + "\r\n");
      }
      ExpectRebuiltMenu(after, walk, menu, "back from the article");
      break;
    }
    case issues::kKindPicture:
      ExpectPicture(b, dir + "/picture1.bin", target);
      ExpectRebuiltMenu(after, walk, menu, "back from the picture");
      break;
    case issues::kKindPictureSeries:
      ExpectPicture(b, dir + "/picture1.bin", target);
      ExpectPicture(b, dir + "/picture2.bin", "GFX\\GFX6.PCX");
      ExpectPicture(b, dir + "/picture3.bin", "GFX\\GFX7.PCX");
      ExpectRebuiltMenu(after, walk, menu, "back from the pictures");
      break;
    case issues::kKindColourSetup:
      if (!c.mono) {
        const Screen setup = ReadScreen(dir + "/setup.bin");
        EXPECT_EQ(setup.Char(4, 13), 218);
        EXPECT_EQ(setup.Char(23, 68), 188);
        EXPECT_EQ(setup.Text(6, 53, 10), Cwi("Háttérszín"));
      }
      ExpectRebuiltMenu(after, walk, menu, "back from the colour setup");
      break;
    case issues::kKindLoadSettings:
    case issues::kKindDefaults:
      ExpectRebuiltMenu(after, walk, menu, "after " + KindName(entry.kind));
      break;
    case issues::kKindSaveSettings: {
      EXPECT_EQ(fs::file_size(issue_dir + "/" + cfg), 266u);
      // Nothing is redrawn: the screen is as it was, but for the mouse cursor.
      const Screen was = ReadScreen(dir + "/before.bin");
      for (int row = 1; row <= 25; ++row) EXPECT_EQ(after.Row(row), was.Row(row)) << "row " << row;
      ExpectMenu(after, walk, menu, walk.remembered[menu], "after saving");
      break;
    }
    case issues::kKindSubmenu: {
      const int to = std::stoi(target);
      ExpectMenu(after, walk, to, walk.Sel(to), "the submenu");
      ExpectRemains(after, walk, earlier_boxes, to);
      break;
    }
    case issues::kKindAlignment:
      walk.alignment = std::stoi(target);
      ExpectMenu(after, walk, 9, walk.Sel(9), "after the alignment");
      ExpectRemains(after, walk, earlier_boxes, 9);
      break;
    case issues::kKindBackdrop:
      walk.backdrop = std::stoi(target);
      EXPECT_TRUE(BackdropAround(after, b, walk.backdrop, {&walk.issue.menus.at(9)}));
      ExpectMenu(after, walk, 9, walk.Sel(9), "after the backdrop");
      break;
    default:
      ADD_FAILURE() << "an entry of kind " << int(entry.kind) << " in the table: what should it do?";
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, EveryEntry, ::testing::ValuesIn(AllCases()), [](const auto& info) {
  const Case& c = info.param;
  const IssueRow& row = *IssueOf(*c.build).by_index.at(c.index);
  return std::string(c.build->name) + "_" + std::to_string(c.index) + "_" + KindName(row.kind) +
         (c.mono ? "_mono" : "") + (c.mouse ? "_click" : "_keys");
});

}  // namespace
