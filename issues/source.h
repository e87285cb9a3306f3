// The editor's source of an issue: a folder with the contents file issue.toml, UTF-8 texts
// and PNG pictures. This reads issue.toml into the issue's table of contents and the list
// of files the build makes, and checks everything the table alone can show, as a compiler
// does: every problem with its line.
//
// issue.toml:
//
//   [issue]
//   title_line = "Kelvarondis X."          # the magazine's name on the title lines
//   backdrop = "Kelvarondis X.  "          # the backdrop text
//   alternative_backdrop = "..."           # optional: drawn one time in ten
//   settings_file = "RODO10.CFG"           # an 8.3 name
//   pictures = true                        # optional: the picture show and title pictures
//   title_pictures = [ { file = 'GFX\GFX1.PCX', percent = 100, source = "title.png" } ]
//   parents = { 17 = 9, 18 = 9 }           # optional: menu -> the menu Esc leads to
//   scroller = [ "...", "...", "...", "..." ]  # optional: the intro's four texts
//
//   [[entry]]
//   index = 1                              # 1 to 100, once each
//   menu = 1                               # 1 to 100
//   kind = "article"                       # or its number, 1 to 13
//   title = "Start"                        # at most 60 characters of CWI-2
//   target = 'DAT\START.DAT'               # a DOS name, a stem or a decimal
//   source = "texts/start.txt"             # optional: what the build turns into the target
//   picture_source = "pictures/map.png"    # kind 7: the attached picture
//
//   [[file]]                               # any further file of the issue
//   target = 'GFX\GFX6.PCX'
//   source = "pictures/winter.png"         # .txt: an article, .png: a picture, else copied
//
//   [build]                                # optional
//   replace = true                         # typographic quotes, dashes ... written as their
//                                          # CWI-2 stand-ins (cwi2::StandIn), as --replace does
//
// Before the parser sees it the text is measured: a file of more than kMaxSourceBytes, a key
// of more than kMaxKeyParts dotted parts or lists and tables nested more than kMaxNesting
// deep are refused unread (issue.toml's own keys have one part, its values nest two deep).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "issues/contents.h"

namespace issues {

inline constexpr std::string_view kSourceFileName = "issue.toml";
inline constexpr std::size_t kMaxSourceBytes = 256 * 1024;
inline constexpr int kMaxKeyParts = 8;
inline constexpr int kMaxNesting = 8;
// What the messages for a typographic character name as what writes its stand-in.
inline constexpr std::string_view kReplaceHint = "build --replace, or replace = true in [build],";

// The entry kinds by name, as issue.toml may give them; index = kind.
inline constexpr std::string_view kKindNames[] = {
    "",          "article",     "exit",          "colour-setup", "load-settings",
    "save-settings", "picture", "article-with-picture", "submenu",  "alignment",
    "backdrop",  "defaults",    "unprintable-article", "picture-series",
};

// What the build makes from a source, by what the target is.
enum class MadeAs : std::uint8_t {
  Article,          // a UTF-8 text, encoded and scrambled
  Picture,          // a PNG, converted to a 320x200 256-colour PCX
  AttachedPicture,  // a PNG, converted to the 640x500 two-colour bitmap of kind 7
  Copy,             // any other file, copied as it is
};

// A place in issue.toml; 0 where there is none (the column counts characters).
struct SourcePlace {
  int line = 0;
  int column = 0;
};

// A file of the issue: its DOS name (CWI-2) and, when the build makes it, its source.
struct IssueFile {
  std::string target;   // "DAT\BEVEZ.DAT"
  std::string source;   // relative to the source folder, "" when the target must exist
  MadeAs made_as = MadeAs::Copy;
  SourcePlace at;         // where issue.toml names the source (the target when it has none)
  SourcePlace at_target;  // where it names the target
  int entry_index = 0;    // 0: not an entry's own file
};

struct SourceProblem {
  SourcePlace at;
  std::string reason;
};

struct SourceResult {
  std::optional<IssueContents> contents;  // only when there is no problem
  std::vector<IssueFile> files;           // the entries' files in index order, then the
                                          // title pictures and [[file]] rows, each target
                                          // once: every one that could be read, problems or not
  std::vector<IssueFile> unplaced;        // the sources of entries whose target is wrong:
                                          // to be checked all the same, never made
  std::vector<SourceProblem> problems;    // in the order of their places
  bool unread = false;    // refused before parsing (its size or shape): the one problem
  bool replace = false;   // stand-ins written, by the caller's wish or [build] replace
  int replaced = 0;       // characters written as their stand-ins
};

// Reads issue.toml's text. A picture series (kind 13) adds its fixed followers
// GFX\GFX6.PCX and GFX\GFX7.PCX to the files, to be made from a [[file]] row or to exist.
// `replace`: write the stand-ins for the typographic characters CWI-2 lacks, as
// [build] replace = true asks.
SourceResult ReadIssueSource(std::string_view toml_text, bool replace = false);

// True when `path` is a relative path (the build refuses one that leads out of the folders
// it may read).
bool IsRelativePath(std::string_view path);

}  // namespace issues
