// An issue's table of contents as data: what the compiled-in tables of the issue IX and
// VIII builds hold, and what an issue directory carries in its contents file TARTALOM.TOC
// for the reader that reads any issue, for the intro and for the tool.
//
// The contents file (version 1). Numbers are unsigned bytes unless said otherwise; a
// counted text is one length byte followed by that many CWI-2 characters.
//
//   magic            8 bytes  "KVTOC", CR, LF, 1Ah (so that TYPE stops after the name)
//   version          1        1
//   flags            1        bit 0: the issue has pictures (the picture show and random
//                             title pictures); bit 1: the issue has no intro (no
//                             ZELMORI.MOD and ZELMORI.PCX, nothing for kelvarondis-intro);
//                             the other bits are 0. Bit 1 came later: a file from before
//                             it has it 0, an issue with an intro, as all of them had.
//   name             counted  the magazine's name as the title lines show it, 1 to 78
//   backdrop         counted  the backdrop text, 1 to 255
//   alt. backdrop    counted  drawn one time in ten when not empty, 0 to 255
//   settings file    counted  an 8.3 name, 1 to 12
//   title pictures   1        a count, 0 to 10; then each: a counted DOS name (1 to 63)
//                             and its share of starts in percent (1 to 100); the shares
//                             add up to 100
//   parent table     100      the menu Esc leads to from menus 1 to 100 (0: the reader
//                             ends), each 0 to 100
//   scroller         1        0: the intro's own texts; 1: four texts follow, of exactly
//                             230, 232, 249 and 50 characters, without "$"
//   entries          1        a count, 0 to 100; then each: index (1 to 100, increasing),
//                             kind (1 to 13), menu (1 to 100), counted title (0 to 60),
//                             counted target (0 to 20)
//   check            4        CRC-32 (as zlib computes it) of every byte before it,
//                             least significant byte first
//
// Nothing follows the check. A later version changes the version byte; a reader refuses a
// version it does not know.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace issues {

inline constexpr std::string_view kContentsFileName = "TARTALOM.TOC";
inline constexpr std::uint8_t kContentsVersion = 1;
// Far above what version 1 can hold (about 11 KiB); a longer file is refused unread.
inline constexpr std::size_t kMaxContentsBytes = 16384;

inline constexpr std::size_t kMaxNameLength = 78;       // a blank before it on the title line
inline constexpr std::size_t kMaxTitleLength = 60;      // the entry title's counted string
inline constexpr std::size_t kMaxTargetLength = 20;     // the entry target's counted string
inline constexpr std::size_t kMaxBackdropLength = 255;
inline constexpr std::size_t kMaxDosNameLength = 63;    // a title picture's name
inline constexpr std::size_t kMaxTitlePictures = 10;
inline constexpr int kContentsMenus = 100;
inline constexpr int kContentsEntries = 100;            // the indexes the menu box reads
inline constexpr int kMaxMenuEntries = 20;              // what fits in the menu box
inline constexpr std::uint8_t kLastKind = 13;
inline constexpr std::array<std::size_t, 4> kScrollerLengths = {230, 232, 249, 50};

// A decimal target as the reader reads it (kinds 8, 9 and 10): leading blanks, then
// decimal digits and nothing else, taken as an 8-bit number. nullopt when it is not one:
// "3x", "" and "1 " give none.
std::optional<std::uint8_t> ReadDecimalTarget(std::string_view target);

// The centred and left-aligned 80-character title texts built from the name: the centred
// one has (80 - length + 1) / 2 blanks before the name, the left-aligned one a single blank.
std::string CentredTitleText(std::string_view name);
std::string LeftTitleText(std::string_view name);

// Every text here is CWI-2.
struct ContentsEntry {
  int index = 0;           // 1..100
  std::uint8_t kind = 0;   // 1..13
  std::uint8_t menu = 0;   // 1..100
  std::string title;       // at most 60 characters
  std::string target;      // at most 20 characters
  bool operator==(const ContentsEntry&) const = default;
};

struct TitlePicture {
  std::string file;        // a DOS name, "GFX\GFX1.PCX"
  std::uint8_t percent = 0;
  bool operator==(const TitlePicture&) const = default;
};

struct IssueContents {
  std::string name;             // "Kelvarondis IX."
  std::string backdrop;         // "Kelvarondis IX.  "
  std::string backdrop_alt;     // "" when the issue has none
  std::string settings_file;    // "RODO9.CFG"
  bool has_pictures = false;
  bool has_intro = true;        // the intro's ZELMORI.MOD and ZELMORI.PCX belong to the issue
  std::vector<TitlePicture> title_pictures;  // none: no title picture
  std::array<std::uint8_t, kContentsMenus> parents{};  // see DefaultParents
  std::optional<std::array<std::string, 4>> scroller;   // the intro's texts, when given
  std::vector<ContentsEntry> entries;                   // in increasing index
  bool operator==(const IssueContents&) const = default;
};

// The parent table's default: every menu leads to 1, menu 1 to 0 (Esc leaves the reader).
std::array<std::uint8_t, kContentsMenus> DefaultParents();

// The title picture for a random r from 1 to 100: the shares are taken in order, so the
// first picture covers r from 1 to its percent, and so on. nullopt without title pictures.
std::optional<std::string_view> TitlePictureFor(const IssueContents& contents, std::uint32_t r);

// The contents file's bytes.
std::vector<std::uint8_t> WriteContents(const IssueContents& contents);

struct ContentsResult {
  std::optional<IssueContents> contents;
  std::string error;   // why the file is no contents file, when contents is empty; from
                       // LoadIssueContents "PATH: reason" in one line
  std::string path;    // LoadIssueContents: the file (or the directory when there is none)
  std::string reason;  // the error without the path
};
// Reads a contents file, refusing anything version 1 does not allow.
ContentsResult ReadContents(std::span<const std::uint8_t> bytes);

// The contents file of an issue directory on the host: TARTALOM.TOC in any case, a
// regular file opened without following a link or blocking, at most kMaxContentsBytes,
// read by ReadContents and then checked by CheckContents: a table the reader could not
// run is refused. The error names the file and the (first) reason in one line.
ContentsResult LoadIssueContents(const std::string& dir);
// The host path of TARTALOM.TOC (in any case) in `dir`, or "" when there is none.
std::string FindContentsFile(const std::string& dir);

// True when `name` is a DOS file name inside the issue directory: parts separated by
// "\\", each an 8.3 name, no "." or ".." part, no drive.
bool IsDosPath(std::string_view name);

// What the reader's menus need of a table beyond the file's form, so that every menu loop
// finishes what it starts. A table passes when:
//   - it has entries, indexes 1 to 100 each once, kinds 1 to 13, menus 1 to 100, and at
//     most 20 entries in a menu (what the menu box shows);
//   - the root menu (1) has entries;
//   - every entry's target is of its kind: none for exit, colour-setup, load-settings,
//     save-settings and defaults; a menu number with entries for a submenu; 1 or 2 for
//     alignment and backdrop, which return to menu 9, so menu 9 has entries; a DOS name
//     for articles and pictures; a stem that is still one with "1" after it for an
//     article with a picture; pictures (and title pictures, DOS names) only in an issue
//     with pictures;
//   - Esc from a menu with entries leads out of the reader (0) or to a menu with entries,
//     so no walk up the parents meets a menu without entries;
//   - the reader can be left: a menu it reaches holds an exit entry or leads out on Esc;
//   - the settings file is not the contents file (a save would overwrite the table).
struct ContentsProblem {
  int entry_index = 0;  // the entry it is about, 0 when it is the table's
  std::string reason;   // one line; the table's texts in it as UTF-8
  bool operator==(const ContentsProblem&) const = default;
};
// Every problem, entries' first in index order, then the table's.
std::vector<ContentsProblem> CheckContents(const IssueContents& contents);
// "entry 3: reason", or the reason alone for the table's.
std::string DescribeProblem(const ContentsProblem& problem);

// File names compared as DOS compares them: ASCII letters in any case.
bool SameNameAnyCase(std::string_view a, std::string_view b);
// The name of the entry of `dir` that is `name` in any case, or "" when there is none.
std::string FindEntryAnyCase(const std::string& dir, std::string_view name);

}  // namespace issues
