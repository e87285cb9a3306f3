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
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "issues/contents.h"

namespace issues {

inline constexpr std::string_view kSourceFileName = "issue.toml";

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

// A file of the issue: its DOS name (CWI-2) and, when the build makes it, its source.
struct IssueFile {
  std::string target;   // "DAT\BEVEZ.DAT"
  std::string source;   // relative to the source folder, "" when the target must exist
  MadeAs made_as = MadeAs::Copy;
  int line = 0;         // in issue.toml
  int entry_index = 0;  // 0: not an entry's own file
};

struct SourceProblem {
  int line = 0;         // in issue.toml; 0 when it has none
  std::string reason;
};

struct IssueSource {
  IssueContents contents;
  std::vector<IssueFile> files;  // entries' files in index order, then the title pictures
                                 // and [[file]] rows; each target once
};

struct SourceResult {
  std::optional<IssueSource> source;    // only when there is no problem
  std::vector<SourceProblem> problems;  // in line order
};

// Reads issue.toml's text. A picture series (kind 13) adds its fixed followers
// GFX\GFX6.PCX and GFX\GFX7.PCX to the files, to be made from a [[file]] row or to exist.
SourceResult ReadIssueSource(std::string_view toml_text);

// True when `name` is a DOS file name inside the issue directory: parts separated by
// "\", each an 8.3 name, no "." or ".." part, no drive.
bool IsDosPath(std::string_view name);
// True when `path` is a relative path (the build refuses one that leads out of the folders
// it may read).
bool IsRelativePath(std::string_view path);

}  // namespace issues
