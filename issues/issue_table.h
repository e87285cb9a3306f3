// The compiled-in table of contents of the issue the reader was built for, with the
// parent and remembered selection tables, and the issue's texts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pstring.h"

namespace issues {

struct MenuEntry {
  pc::PString<60> title;
  std::uint8_t kind = 0;
  pc::PString<20> target;
  std::uint8_t menu = 0;
};

inline constexpr int kEntryCount = 200;  // entries 1..200; only 1..100 are ever read
inline constexpr int kScannedEntries = 100;
inline constexpr int kMenuCount = 100;
inline constexpr std::uint8_t kRootMenu = 1;  // the menu the reader starts in
// A number of a menu the table has: 1..kMenuCount.
constexpr bool IsMenuNumber(int menu) { return menu >= 1 && menu <= kMenuCount; }

// Entry kinds.
inline constexpr std::uint8_t kKindArticle = 1;
inline constexpr std::uint8_t kKindExit = 2;
inline constexpr std::uint8_t kKindColourSetup = 3;
inline constexpr std::uint8_t kKindLoadSettings = 4;
inline constexpr std::uint8_t kKindSaveSettings = 5;
inline constexpr std::uint8_t kKindPicture = 6;
inline constexpr std::uint8_t kKindArticleWithPicture = 7;
inline constexpr std::uint8_t kKindSubmenu = 8;
inline constexpr std::uint8_t kKindAlignment = 9;
inline constexpr std::uint8_t kKindBackdrop = 10;
inline constexpr std::uint8_t kKindDefaults = 11;
inline constexpr std::uint8_t kKindUnprintableArticle = 12;
inline constexpr std::uint8_t kKindPictureSeries = 13;

void BuildIssueTable();
// Entry by index 1..200 (any other index aborts).
MenuEntry& Entry(int index);
// Parent of menu 1..100 (0: Esc leaves the reader).
std::uint8_t& ParentMenu(int menu);
// Remembered selection of menu 1..100.
std::uint8_t& RememberedSelection(int menu);

// A title picture the start-up may show, with its share of starts in percent.
struct TitlePictureRow {
  std::string_view file;  // "GFX\GFX1.PCX"
  std::uint8_t percent;
};

// A parent table entry that differs from the default rule (every menu 1, menu 1 0).
struct ParentRow {
  std::uint8_t menu;
  std::uint8_t parent;
};

// The issue's texts, in CWI-2.
struct IssueTexts {
  std::string_view title_centred;      // 80 characters
  std::string_view title_left;         // 80 characters
  std::string_view backdrop;           // "Kelvarondis IX.  "
  std::string_view backdrop_alt;       // "" when the issue has none
  std::string_view adapter_test;       // "Kelvarondis"
  std::string_view settings_file;      // "RODO9.CFG"
  bool has_pictures;                   // the picture show: title pictures, kinds 6 and 13
  std::span<const TitlePictureRow> title_pictures;  // none: no title picture; shares add to 100
};
const IssueTexts& Texts();

}  // namespace issues
