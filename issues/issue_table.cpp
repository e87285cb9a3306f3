// The issue table with its parent and remembered selection tables: storage, access and
// the frame of BuildIssueTable that every issue shares.
#include "issues/issue_table.h"

#include <array>
#include <cstdlib>

#include "issues/issue_data.h"

namespace issues {
namespace {

// Keeps three fixed arrays for the life of the program and hands out references into them by
// 1-based number. BuildIssueTable resets all of them and calls the issue's own hooks for its rows
// and parent changes. Until it has run, parents and selections hold 0.
std::array<MenuEntry, kEntryCount> entries{};
std::array<std::uint8_t, kMenuCount> parents{};
std::array<std::uint8_t, kMenuCount> selections{};


bool KeepsTarget(std::uint8_t kind) {
  return kind != kKindExit && kind != kKindColourSetup && kind != kKindLoadSettings &&
         kind != kKindSaveSettings && kind != kKindDefaults;
}

}  // namespace

MenuEntry& Entry(int index) {
  if (index < 1 || index > kEntryCount) std::abort();
  return entries[index - 1];
}

std::uint8_t& ParentMenu(int menu) {
  if (menu < 1 || menu > kMenuCount) std::abort();
  return parents[menu - 1];
}

std::uint8_t& RememberedSelection(int menu) {
  if (menu < 1 || menu > kMenuCount) std::abort();
  return selections[menu - 1];
}

void WriteRows(std::span<const IssueRow> rows) {
  for (const IssueRow& row : rows) {
    // A row outside the table is skipped here, before Entry would abort on it.
    if (row.index < 1 || row.index > kEntryCount) continue;
    MenuEntry& e = Entry(row.index);
    e.title.assign(row.title.view());
    e.kind = row.kind;
    e.target.assign(KeepsTarget(row.kind) ? row.target.view() : std::string_view{});
    e.menu = row.menu;
  }
}

void BuildIssueTable() {
  entries.fill(MenuEntry{});
  WriteIssueRows();
  // The order matters: the fill covers the root too, which then gets 0, and the issue's changes
  // come last so that they survive.
  parents.fill(kRootMenu);
  ParentMenu(kRootMenu) = 0;
  AdjustParentTable();
  selections.fill(1);
}

}  // namespace issues
