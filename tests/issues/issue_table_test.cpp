// The issue IX table as the menus see it: what every menu lists and where each entry
// leads, checked for the properties the menu loop and the menu box rely on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "issues/issue_table.h"
#include "platform/cwi2.h"
#include "screen/menu_box.h"
#include "tests/support/machine_fixture.h"

namespace {

using issues::Entry;

// Builds the issue IX table anew for each test and reads it back both directly, through Entry, and
// as the menus do, through the screen functions. The entries, parent menus and remembered
// selections are state shared by the whole program, so the fixture rebuilds them before every
// test. Expected titles are written in UTF-8 and pass through this conversion, because the table
// stores CWI-2 bytes; it must be given text that CWI-2 can express.
std::string Cwi(std::string_view utf8) { return *cwi2::FromUtf8(utf8); }

// Asks for positions 1, 2, 3 and so on until the answer is 0, the only thing that ends the loop.
// Menu 17 answers 88, 89, 0 and so gives {88, 89}; a menu without entries gives an empty list.
std::vector<int> Listed(int menu) {
  std::vector<int> indexes;
  for (int p = 1;; ++p) {
    const int index = screen::MenuEntryAt(static_cast<std::uint8_t>(menu), p);
    if (index == 0) break;
    indexes.push_back(index);
  }
  return indexes;
}

class IssueTable : public ::testing::Test {
 protected:
  void SetUp() override {
    kvtest::StartMachine();
    issues::BuildIssueTable();
  }
};

TEST_F(IssueTable, MenusListTheirEntriesInIndexOrder) {
  const struct {
    int menu;
    std::vector<int> indexes;
  } menus[] = {
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100}},
      {2, {14, 15, 16, 17, 18, 20}},
      {3, {21, 22, 23, 24, 35}},
      {4, {36, 37, 38, 39, 40, 43}},
      {5, {44, 45, 46, 47, 49}},
      {6, {50, 51, 52, 53, 55}},
      {7, {56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 75}},
      {9, {81, 82, 83, 84, 85, 86, 87}},
      {17, {88, 89}},
      {18, {90, 91}},
  };
  // Collects the expected indexes, not the listed ones, so that the loop below can demand that all
  // the others, such as 11 or 19, are blank.
  std::set<int> used;
  for (const auto& m : menus) {
    EXPECT_EQ(Listed(m.menu), m.indexes) << "menu " << m.menu;
    used.insert(m.indexes.begin(), m.indexes.end());
  }
  // No other index is used, and no other menu has entries.
  for (int i = 1; i <= issues::kEntryCount; ++i) {
    if (used.count(i)) continue;
    EXPECT_EQ(Entry(i).kind, 0) << i;
    EXPECT_EQ(Entry(i).menu, 0) << i;
    EXPECT_TRUE(Entry(i).title.empty()) << i;
  }
}

TEST_F(IssueTable, EntriesLeadWhereTheirKindSays) {
  for (int i = 1; i <= issues::kScannedEntries; ++i) {
    const issues::MenuEntry& e = Entry(i);
    // Kind 0 marks an unused index; the table has gaps, so these are passed over.
    if (e.kind == 0) continue;
    const std::string target(e.target.view());
    EXPECT_LE(e.title.size(), screen::kMaxTitleLength) << i;
    switch (e.kind) {
      case issues::kKindArticle:
      case issues::kKindUnprintableArticle:
        EXPECT_EQ(target.substr(0, 4), "DAT\\") << i;
        EXPECT_EQ(target.substr(target.size() - 4), ".DAT") << i;
        break;
      case issues::kKindPicture:
      case issues::kKindPictureSeries:
        EXPECT_EQ(target.substr(0, 7), "GFX\\GFX") << i;
        EXPECT_EQ(e.menu, 3) << i;
        break;
      case issues::kKindSubmenu: {
        const int menu = std::stoi(target);
        // A submenu must not open an empty box. Entry 4, for example, has target "3", and menu 3
        // has five entries.
        EXPECT_GT(screen::MeasureMenuBox(static_cast<std::uint8_t>(menu)).entries, 0) << i;
        if (e.title.view() == "Vissza") {
          EXPECT_EQ(menu, 1) << i;
        }
        break;
      }
      case issues::kKindAlignment:
      case issues::kKindBackdrop:
        EXPECT_TRUE(target == "1" || target == "2") << i;
        break;
      case issues::kKindExit:
      case issues::kKindColourSetup:
      case issues::kKindLoadSettings:
      case issues::kKindSaveSettings:
      case issues::kKindDefaults:
        EXPECT_TRUE(target.empty()) << i;
        // The exit entry sits in the root menu; the other kinds without a target sit in menu 9,
        // the settings menu.
        EXPECT_EQ(e.menu, e.kind == issues::kKindExit ? 1 : 9) << i;
        break;
      default:
        ADD_FAILURE() << "entry " << i << " has kind " << int(e.kind);
    }
  }
  // Covers empty menus as well; the fullest is menu 7 with 17 entries.
  for (int menu = 1; menu <= issues::kMenuCount; ++menu)
    EXPECT_LE(screen::MeasureMenuBox(static_cast<std::uint8_t>(menu)).entries, screen::kMaxMenuEntries);
}

TEST_F(IssueTable, TitlesGivenInFull) {
  const struct {
    int index;
    const char* title;
    const char* target;
  } rows[] = {
      {3, "Egy \"kis\" olvasnivaló", "2"},
      {9, "Egyéb (nagyon-nagyon sok(kkk) kacat...)", "7"},
      {10, "Állítsd föl! (Set up!)", "9"},
      {100, "Huss, a csigák szétszaladtak...", ""},
      {18, "Vasmacska : Az utolsó őrszem", "DAT\\ORSZEM.DAT"},
      {23, "Pacsmag & Grafitkéz : A kristályváros", "GFX\\GFX8.PCX"},
      {24, "Grafitkéz : Évszakok", "GFX\\GFX5.PCX"},
      {67, "Balassagyarmat party", "DAT\\HIRD&ES.DAT"},
      {70, "Kritika a Második Törvénykönyvről", "DAT\\KRITIKA.DAT"},
      {84, "Beállítások elmentése", ""},
      {89, "Balra igazítás", "2"},
  };
  for (const auto& r : rows) {
    // Titles need the conversion for their accented letters; the targets are plain ASCII and are
    // compared as they are.
    EXPECT_EQ(Entry(r.index).title.view(), Cwi(r.title)) << r.index;
    EXPECT_EQ(Entry(r.index).target.view(), r.target) << r.index;
  }
  EXPECT_EQ(Entry(14).kind, issues::kKindUnprintableArticle);
  EXPECT_EQ(Entry(24).kind, issues::kKindPictureSeries);
  EXPECT_EQ(issues::Texts().settings_file, "RODO9.CFG");
}

// The root menu has parent 0. Menus 17 and 18 have parent 1 here, not 9 as in issue VIII.
TEST_F(IssueTable, ParentsAndRememberedSelections) {
  EXPECT_EQ(issues::ParentMenu(1), 0);
  for (int menu = 2; menu <= issues::kMenuCount; ++menu) EXPECT_EQ(issues::ParentMenu(menu), 1) << menu;
  for (int menu = 1; menu <= issues::kMenuCount; ++menu) EXPECT_EQ(issues::RememberedSelection(menu), 1);
}

// The accessors return references, so these assignments change the live table. Entry 150 is
// otherwise unused, and the other values differ from their defaults, so a rebuild that skipped any
// of them would show.
TEST_F(IssueTable, RebuildingStartsAfresh) {
  Entry(150).kind = issues::kKindArticle;
  Entry(150).menu = 1;
  issues::RememberedSelection(7) = 5;
  issues::ParentMenu(17) = 9;
  issues::BuildIssueTable();
  EXPECT_EQ(Entry(150).kind, 0);
  EXPECT_EQ(Entry(150).menu, 0);
  EXPECT_EQ(issues::RememberedSelection(7), 1);
  EXPECT_EQ(issues::ParentMenu(17), 1);
}

}  // namespace
