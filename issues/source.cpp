// issue.toml read into the issue's table of contents and the list of files to make.
#include "issues/source.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/cwi2.h"

namespace issues {
namespace {

// SourceReader::Read measures the raw text, parses it with toml++, and hands the tables to readers
// that convert fields and collect problems instead of stopping at the first. Rules that span rows
// wait for CheckMenus, since entries may be read before the settings they depend on. The targets
// are then merged by AddFile into one list, which CheckOwnFiles compares with the reserved names.
// Problems are sorted by place, and the contents are given out only when there are none,
// CheckContents included. Places are lines and columns in characters, so the helpers translate
// between columns and UTF-8 bytes.
constexpr std::uint8_t kArticle = 1, kExit = 2, kColourSetup = 3, kLoadSettings = 4, kSaveSettings = 5,
                       kPicture = 6, kArticleWithPicture = 7, kSubmenu = 8, kAlignment = 9, kBackdrop = 10,
                       kDefaults = 11, kUnprintable = 12, kSeries = 13;
// The menu that alignment and backdrop entries return to. CheckMenus uses it to refuse such
// entries when this menu has no rows.
constexpr std::uint8_t kSettingsMenu = 9;
// Further pictures that a picture-series entry needs besides its own target. Read adds them
// without a source, so that a [[file]] row or another entry can supply one.
constexpr std::string_view kSeriesFollowers[] = {"GFX\\GFX6.PCX", "GFX\\GFX7.PCX"};

// Used where a whole row is at issue and the column says nothing useful.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }
SourcePlace PlaceOf(const toml::node& node) {
  return {static_cast<int>(node.source().begin.line), static_cast<int>(node.source().begin.column)};
}

// The byte of `line` where its character `column` (from 1) begins.
std::size_t ByteOfColumn(std::string_view line, int column) {
  // A character is one lead byte and the continuation bytes (10xxxxxx) after it. In "ő = 1",
  // column 2 is byte 2, because ő takes bytes 0 and 1. A column past the end gives the line's
  // size, so callers must compare the result with the size before they index.
  std::size_t i = 0;
  for (int c = 1; c < column && i < line.size(); ++c) {
    ++i;
    while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}
// The reverse of ByteOfColumn: counts the bytes before `byte` that begin a character. In "ő = 1",
// byte 2 gives column 2. A byte past the end counts as the end of the line.
int ColumnOfByte(std::string_view line, std::size_t byte) {
  int column = 1;
  for (std::size_t i = 0; i < byte && i < line.size(); ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  return column;
}

// The text's size and shape, measured before the parser sees it: the parser nests a level
// for each dotted part of a key and each list or inline table, and a deep enough one runs
// out of stack. Strings and comments are passed over as TOML reads them, so that their
// dots and brackets count for nothing. nullopt when the text may be parsed.
std::optional<SourceProblem> MeasureSource(std::string_view text) {
  // The size is tested first, so the scan below runs over a bounded text. The place stays unset,
  // because the problem belongs to the file as a whole.
  if (text.size() > kMaxSourceBytes)
    return SourceProblem{{}, "issue.toml has " + std::to_string(text.size()) + " bytes; one of more than " +
                                 std::to_string(kMaxSourceBytes) + " is not read"};
  int line = 1;
  std::size_t line_start = 0;
  // A stack: its size is the present nesting depth, and its last character tells whether a comma
  // starts a new key or just another value.
  std::string open;        // the lists '[' and inline tables '{' the text is inside
  bool in_key = true;      // a key is being read: at a line's start, in a [table] header,
  bool in_header = false;  // after '{' or ',' in an inline table
  int parts = 1;
  // Needs line and line_start to be current, so wherever a newline is passed, inside strings too,
  // both must be updated together.
  const auto at = [&](std::size_t i) {
    return SourcePlace{line, ColumnOfByte(text.substr(line_start), i - line_start)};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      line_start = i + 1;
      // Inside an open list or inline table a line end starts no new key. In a list of several
      // lines the dots of 1.5 and 2.5 therefore stay uncounted.
      if (open.empty()) in_key = true, in_header = false, parts = 1;
    } else if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      // Near the end of the text substr gives fewer than three characters, which compare unequal,
      // so no bounds test is needed. An empty string "" is not taken for a triple quote unless a
      // third quote follows.
      const bool multi = text.substr(i, 3) == std::string(3, c);
      i += multi ? 3 : 1;
      for (; i < text.size(); ++i) {
        if (text[i] == '\n') {
          // Leaves i on the newline. The step after the loop moves back one, so that the outer
          // loop meets the newline itself and counts it once.
          if (!multi) break;  // an unclosed string: the parser says so
          ++line;
          line_start = i + 1;
        } else if (c == '"' && text[i] == '\\') {
          // Passes over the escaped character, so that \" does not close the string. A newline is
          // left for the next round, which has to count it. Single-quoted strings have no escapes
          // and do not come here.
          if (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (text[i] == c && (!multi || text.substr(i, 3) == std::string(3, c))) {
          if (multi) {
            // Moves to the last of the three closing quotes; the outer loop's own step then leaves
            // the string.
            i += 2;
            // Up to two more quotes belong to the string: """a""""" is a"".
            for (int extra = 0; extra < 2 && i + 1 < text.size() && text[i + 1] == c; ++extra) ++i;
          }
          break;
        }
      }
      if (i < text.size() && text[i] == '\n') --i;  // the line end is counted above
    } else if (c == '[' && open.empty() && in_key && !in_header) {
      // A bracket where a key could begin opens a [table] header, not a list. in_key stays true,
      // so the dotted parts of the header's name are counted as well.
      in_header = true;
      parts = 1;
      if (i + 1 < text.size() && text[i + 1] == '[') ++i;
    } else if (c == ']' && in_header) {
      // With in_key off, a dot later on this line is not counted; the line end turns it on again.
      in_header = in_key = false;
      if (i + 1 < text.size() && text[i + 1] == ']') ++i;
    } else if (c == '[' || c == '{') {
      open.push_back(c);
      // Tested after the push, so the bracket that goes one level too deep is the one reported.
      if (static_cast<int>(open.size()) > kMaxNesting)
        return SourceProblem{at(i), "lists and tables nested more than " + std::to_string(kMaxNesting) +
                                        " deep (issue.toml's own go two deep); the file is not read"};
      // An inline table begins with a key and a list with a value, so only '{' makes the dots that
      // follow count.
      in_key = c == '{';
      parts = 1;
    } else if (c == ']' || c == '}') {
      // A stray closing bracket is passed over here and left to the parser to report.
      if (!open.empty()) open.pop_back();
      in_key = false;
    } else if (c == ',') {
      // After the pop, open.back() is the surrounding container. In { a = [1, 2], b.c = 3 } the
      // comma in the list leaves in_key off, while the one after ']' turns it on for b.c.
      in_key = !open.empty() && open.back() == '{';
      parts = 1;
    } else if (c == '=' && !in_header) {
      // From here to the next key the dots belong to values such as 1.5.
      in_key = false;
    } else if (c == '.' && in_key && ++parts > kMaxKeyParts) {
      // parts starts at 1 for the part before the first dot and grows only while a key is read, so
      // a.b.c counts as 3.
      return SourceProblem{at(i), "a key of more than " + std::to_string(kMaxKeyParts) +
                                      " dotted parts (issue.toml's own have one); the file is not read"};
    }
  }
  return std::nullopt;
}

// Letter case in the path does not matter, but `ext` must be given in lower case with its dot:
// "KEP.PNG" matches ".png".
bool HasExtension(std::string_view path, std::string_view ext) {
  if (path.size() < ext.size()) return false;
  std::string_view tail = path.substr(path.size() - ext.size());
  for (std::size_t i = 0; i < ext.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != ext[i]) return false;
  return true;
}

// Entries of these kinds act by their kind alone. ReadEntry reports a target written for one and
// leaves the row's target empty, and Read makes no file for it.
bool KindHasNoTarget(std::uint8_t kind) {
  return kind == kExit || kind == kColourSetup || kind == kLoadSettings || kind == kSaveSettings || kind == kDefaults;
}
// The target of these kinds is a number written as text: a menu for a submenu, 1 or 2 for the
// others.
bool KindHasDecimalTarget(std::uint8_t kind) { return kind == kSubmenu || kind == kAlignment || kind == kBackdrop; }
// An article with picture is left out on purpose: it makes two files from one stem and is handled
// separately wherever files are made.
bool KindIsArticle(std::uint8_t kind) { return kind == kArticle || kind == kUnprintable; }
bool KindIsPicture(std::uint8_t kind) { return kind == kPicture || kind == kSeries; }

// The bound keeps an unknown number from indexing past the names; such a kind is shown as its
// number.
std::string KindName(std::uint8_t kind) {
  return kind <= kLastKind ? std::string(kKindNames[kind]) : std::to_string(kind);
}

// Folds only a to z. Accented CWI-2 bytes pass unchanged, and std::toupper is not used, so the
// result does not depend on the locale.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// The form in which targets are compared and used as map keys: gfx\gfx4.pcx and GFX\GFX4.PCX are
// one file. Messages show the name as it was written.
std::string Folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = FoldCase(c);
  return s;
}

// The issue's own files beside the table's targets: the contents file the build writes,
// and the intro's picture and music.
constexpr std::string_view kIntroPicture = "ZELMORI.PCX", kIntroMusic = "ZELMORI.MOD";

// Holds the state of one reading. Read moves its results out of the members, so a reader serves
// for a single text.
class SourceReader {
 public:
  explicit SourceReader(bool replace) : replace_(replace) {}
  SourceResult Read(std::string_view text);

 private:
  // Only records the problem and lets reading go on, so one run can report many. The order here
  // does not matter, because Read sorts the list by place.
  void Problem(SourcePlace at, std::string reason) { problems_.push_back({at, std::move(reason)}); }
  void Problem(const toml::node& node, std::string reason) { Problem(PlaceOf(node), std::move(reason)); }
  // Where the character `index` (from 0) of a string value stands in the text.
  SourcePlace PlaceOfCharacter(const toml::node& node, std::size_t index) const;
  // The line without its line end, counted from 1; empty for a number outside the text.
  std::string_view SourceLine(int line) const;

  // Each field: its node checked and converted; a problem is reported where it is.
  std::optional<std::string> Text(const toml::node& node, const std::string& field, std::size_t max, bool allow_empty);
  // The name in CWI-2 with backslashes between its parts, whichever slash was written.
  std::optional<std::string> DosName(const toml::node& node, const std::string& field, std::size_t max);
  // The path stays in UTF-8, since it names a file on the building machine and not one inside the
  // issue.
  std::optional<std::string> SourcePath(const toml::node& node, const char* field);
  // The bounds `lo` and `hi` are both allowed.
  std::optional<int> Integer(const toml::node& node, const char* field, int lo, int hi);

  void ReadBuild(const toml::node& node);
  void ReadIssue(const toml::table& issue);
  void ReadTitlePictures(const toml::node& node);
  void ReadParents(const toml::node& node);
  void ReadScroller(const toml::node& node);
  void ReadEntry(const toml::table& entry);
  void ReadFile(const toml::table& file);
  void CheckMenus();
  void AddFile(IssueFile file);
  void CheckOwnFiles();

  // A table row together with what only this reader needs: where its parts stand and which files
  // it is made from. A 0 in the row's index, menu or kind means that the field was absent or
  // wrong.
  struct Entry {
    ContentsEntry row;
    int line = 0;
    SourcePlace at_target, at_source, at_picture_source;
    std::string source, picture_source;
  };
  // Starts as the caller's choice; [build] can only turn it on.
  bool replace_ = false;
  int replaced_ = 0;
  // Views into the text given to Read, valid only as long as that text is.
  std::vector<std::string_view> lines_;
  IssueContents contents_;
  // Holds only rows with a valid index and menu. The order is that of the file until Read sorts
  // them by index.
  std::vector<Entry> entries_;
  std::vector<IssueFile> extra_files_;  // title pictures and [[file]] rows
  // The merged list, one item per target regardless of letter case. Only AddFile puts items in.
  std::vector<IssueFile> files_;
  // Sources whose target is missing or wrong. They are handed out apart, so that the source can
  // still be checked.
  std::vector<IssueFile> unplaced_;
  std::vector<SourceProblem> problems_;
  // Where each menu's parent was written, menu 1 at position 0. A parent that comes from the
  // default rule has no place.
  std::array<SourcePlace, kContentsMenus> at_parent_{};
  SourcePlace at_pictures_, at_settings_file_;
};

std::string_view SourceReader::SourceLine(int line) const {
  return line >= 1 && static_cast<std::size_t>(line) <= lines_.size() ? lines_[static_cast<std::size_t>(line) - 1]
                                                                       : std::string_view{};
}

SourcePlace SourceReader::PlaceOfCharacter(const toml::node& node, std::size_t index) const {
  const SourcePlace start = PlaceOf(node);
  const std::string_view raw = SourceLine(start.line);
  std::size_t i = ByteOfColumn(raw, start.column);
  if (i >= raw.size() || (raw[i] != '"' && raw[i] != '\'')) return start;
  const char quote = raw[i];
  if (raw.substr(i, 3) == std::string(3, quote)) return start;  // a string of many lines: its start
  ++i;
  for (std::size_t k = 0; k < index && i < raw.size(); ++k) {
    if (quote == '"' && raw[i] == '\\') {
      const char escape = i + 1 < raw.size() ? raw[i + 1] : ' ';
      i += escape == 'u' ? 6 : escape == 'U' ? 10 : 2;
    } else if (!cwi2::DecodeUtf8(raw, i)) {
      ++i;
    }
  }
  return {start.line, ColumnOfByte(raw, i)};
}

// Converts character by character and reports the bad ones together before giving up. An empty or
// overlong text is reported only when the characters themselves are good, so its length is
// meaningful.
std::optional<std::string> SourceReader::Text(const toml::node& node, const std::string& field, std::size_t max,
                                              bool allow_empty) {
  const auto* s = node.as_string();
  if (!s) {
    Problem(node, field + " must be a text in quotes");
    return std::nullopt;
  }
  const std::string& utf8 = s->get();
  std::string cwi;
  bool ok = true;
  std::size_t index = 0;
  // i counts bytes and is moved on by DecodeUtf8, while index counts characters, which is what
  // PlaceOfCharacter needs.
  for (std::size_t i = 0; i < utf8.size(); ++index) {
    const std::size_t at = i;
    const std::optional<char32_t> cp = cwi2::DecodeUtf8(utf8, i);
    if (!cp) {  // the parser lets no bad UTF-8 through; said all the same
      Problem(PlaceOfCharacter(node, index), field + ": invalid UTF-8");
      i = at + 1;
      ok = false;
      continue;
    }
    if (const std::optional<std::uint8_t> byte = cwi2::FromUnicode(*cp)) {
      if (*byte == 0) {
        Problem(PlaceOfCharacter(node, index), field + " holds a zero character");
        ok = false;
      }
      cwi.push_back(static_cast<char>(*byte));
      continue;
    }
    const std::string_view instead = cwi2::StandIn(*cp);
    if (replace_ && !instead.empty()) {
      cwi += instead;
      ++replaced_;
      continue;
    }
    Problem(PlaceOfCharacter(node, index), field + ": " + cwi2::NotInCodePage(*cp, kReplaceHint));
    ok = false;
  }
  if (!ok) return std::nullopt;
  if (cwi.empty() && !allow_empty) {
    Problem(node, field + " is empty");
    return std::nullopt;
  }
  // Counts CWI-2 bytes, one for each character, so ő takes one place here although it has two
  // bytes in UTF-8.
  if (cwi.size() > max) {
    Problem(node, field + " has " + std::to_string(cwi.size()) + " characters; at most " + std::to_string(max) +
                      " fit");
    return std::nullopt;
  }
  return cwi;
}

std::optional<std::string> SourceReader::DosName(const toml::node& node, const std::string& field, std::size_t max) {
  // Whether it is a DOS name at all comes first, its length only then: a long name that is
  // no DOS name is told so at once.
  std::optional<std::string> name = Text(node, field, std::string::npos, false);
  if (!name) return std::nullopt;
  // Done before the name is tested, so GFX/GFX4.PCX is accepted and stored as GFX\GFX4.PCX.
  std::replace(name->begin(), name->end(), '/', '\\');
  if (!IsDosPath(*name)) {
    std::string reason = field + " '" + cwi2::ToUtf8(*name) + "' is not a DOS file name inside the issue (8.3 names separated by \\)";
    // The source text from the value's first character on. The parsed value no longer tells which
    // quotes were used, and the hint below fits double quotes only.
    const std::string_view raw = SourceLine(LineOf(node)).substr(ByteOfColumn(SourceLine(LineOf(node)), PlaceOf(node).column));
    // A control character suggests a backslash read as an escape: "DAT\new.dat" in double quotes
    // holds a line feed and then ew.dat, while single quotes keep the backslash and the n.
    const bool escaped = std::any_of(name->begin(), name->end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
    if (escaped && !raw.empty() && raw[0] == '"')
      reason += "; in double quotes a backslash starts an escape (\\t is a tab): write the name in single quotes, as 'DAT\\CIKK.DAT'";
    Problem(node, reason);
    return std::nullopt;
  }
  if (name->size() > max) {
    Problem(node, field + " '" + cwi2::ToUtf8(*name) + "' has " + std::to_string(name->size()) + " characters; at most " +
                      std::to_string(max) + " fit");
    return std::nullopt;
  }
  return name;
}

// Looks only at the form of the path and opens nothing; whether the file exists is left to the
// caller.
std::optional<std::string> SourceReader::SourcePath(const toml::node& node, const char* field) {
  const auto* s = node.as_string();
  if (!s || s->get().empty()) {
    Problem(node, std::string(field) + " must be a file name in quotes");
    return std::nullopt;
  }
  if (!IsRelativePath(s->get())) {
    Problem(node, std::string(field) + " '" + s->get() + "' is not a path relative to the source folder");
    return std::nullopt;
  }
  return s->get();
}

std::optional<int> SourceReader::Integer(const toml::node& node, const char* field, int lo, int hi) {
  const auto* i = node.as_integer();
  if (!i) {
    Problem(node, std::string(field) + " must be a number");
    return std::nullopt;
  }
  // Compared in 64 bits before the cast, so a huge number is refused and not wrapped into the
  // range.
  const std::int64_t v = i->get();
  if (v < lo || v > hi) {
    Problem(node, std::string(field) + " is " + std::to_string(v) + "; it must be " + std::to_string(lo) + " to " +
                      std::to_string(hi));
    return std::nullopt;
  }
  return static_cast<int>(v);
}

void SourceReader::ReadBuild(const toml::node& node) {
  const auto* table = node.as_table();
  if (!table) {
    Problem(node, "build must be the table [build]");
    return;
  }
  for (auto&& [key, value] : *table) {
    if (key.str() != "replace") {
      Problem(value, "[build] has no field '" + std::string(key.str()) + "' (only replace)");
    } else if (const auto* b = value.as_boolean()) {
      // Either side can switch replacement on, and neither can switch it off: replace = false in
      // the file does not override a caller who asked for it.
      replace_ = replace_ || b->get();
    } else {
      Problem(value, "replace must be true or false");
    }
  }
}

void SourceReader::ReadIssue(const toml::table& issue) {
  // These record that a field was written, even wrongly, so that a bad value is not reported a
  // second time as missing.
  bool has_name = false, has_backdrop = false, has_settings = false;
  for (auto&& [key, node] : issue) {
    const std::string_view k = key.str();
    if (k == "title_line") {
      if (auto t = Text(node, "title_line", kMaxNameLength, false)) contents_.name = *t;
      has_name = true;
    } else if (k == "backdrop") {
      if (auto t = Text(node, "backdrop", kMaxBackdropLength, false)) contents_.backdrop = *t;
      has_backdrop = true;
    } else if (k == "alternative_backdrop") {
      if (auto t = Text(node, "alternative_backdrop", kMaxBackdropLength, false)) contents_.backdrop_alt = *t;
    } else if (k == "settings_file") {
      has_settings = true;
      at_settings_file_ = PlaceOf(node);
      // 12 is the length of a full 8.3 name: 8, the dot and 3. Text is used and not DosName, which
      // would turn a slash into a backslash and allow folders; the settings file must be a plain
      // name.
      if (auto t = Text(node, "settings_file", 12, false)) {
        if (t->find('\\') != std::string::npos || !IsDosPath(*t))
          Problem(node, "settings_file '" + cwi2::ToUtf8(*t) + "' is not an 8.3 file name");
        else if (SameNameAnyCase(*t, kContentsFileName))
          Problem(node, "settings_file '" + cwi2::ToUtf8(*t) + "' is the contents file, which the build writes");
        else if (SameNameAnyCase(*t, kIntroPicture) || SameNameAnyCase(*t, kIntroMusic))
          Problem(node, "settings_file '" + cwi2::ToUtf8(*t) + "' is one of the intro's files");
        else
          contents_.settings_file = *t;
      }
    } else if (k == "pictures") {
      // Kept for CheckMenus, which can compare the setting with the title pictures only when both
      // have been read.
      at_pictures_ = PlaceOf(node);
      if (const auto* b = node.as_boolean())
        contents_.has_pictures = b->get();
      else
        Problem(node, "pictures must be true or false");
    } else if (k == "title_pictures") {
      ReadTitlePictures(node);
    } else if (k == "parents") {
      ReadParents(node);
    } else if (k == "scroller") {
      ReadScroller(node);
    } else {
      Problem(node, "[issue] has no field '" + std::string(k) + "'");
    }
  }
  // A missing field has no place of its own, so the table's is used.
  const SourcePlace at = PlaceOf(issue);
  if (!has_name) Problem(at, "[issue] needs title_line, the magazine's name on the title lines");
  if (!has_backdrop) Problem(at, "[issue] needs backdrop, the backdrop text");
  if (!has_settings) Problem(at, "[issue] needs settings_file, the 8.3 name of the settings file");
}

void SourceReader::ReadTitlePictures(const toml::node& node) {
  const auto* array = node.as_array();
  if (!array) {
    Problem(node, "title_pictures must be a list of { file = ..., percent = ... }");
    return;
  }
  if (array->size() > kMaxTitlePictures) {
    Problem(node, "title_pictures has " + std::to_string(array->size()) + " pictures; at most " +
                      std::to_string(kMaxTitlePictures));
    return;
  }
  int sum = 0;
  // Turned off when a picture's entry, file or percent is wrong, because the sum would then be off
  // for a reason already reported.
  bool complete = true;
  for (const toml::node& item : *array) {
    const auto* t = item.as_table();
    if (!t) {
      Problem(item, "each title picture must be { file = ..., percent = ... }");
      complete = false;
      continue;
    }
    TitlePicture picture;
    IssueFile file;
    // Both places start at the item and become more exact once the file or source field is found.
    file.at = file.at_target = PlaceOf(item);
    file.made_as = MadeAs::Picture;
    bool has_file = false, has_percent = false;
    for (auto&& [key, value] : *t) {
      const std::string_view k = key.str();
      if (k == "file") {
        has_file = true;
        file.at_target = PlaceOf(value);
        if (auto name = DosName(value, "a title picture's file", kMaxDosNameLength))
          picture.file = *name;
        else
          complete = false;
      } else if (k == "percent") {
        has_percent = true;
        if (auto p = Integer(value, "a title picture's percent", 1, 100)) {
          picture.percent = static_cast<std::uint8_t>(*p);
          sum += *p;
        } else {
          complete = false;
        }
      } else if (k == "source") {
        file.at = PlaceOf(value);
        if (auto s = SourcePath(value, "a title picture's source")) file.source = *s;
      } else {
        Problem(value, "a title picture has no field '" + std::string(k) + "'");
      }
    }
    if (!has_file || !has_percent) {
      Problem(item, "each title picture needs file and percent");
      complete = false;
      continue;
    }
    // Without a source, a problem about the file can only point at its target.
    if (file.source.empty()) file.at = file.at_target;
    file.target = picture.file;
    if (!picture.file.empty())
      extra_files_.push_back(file);
    else if (!file.source.empty())
      unplaced_.push_back(file);  // checked all the same
    // Added even with a wrong file name. That problem has been recorded, and contents with
    // problems are not handed out.
    contents_.title_pictures.push_back(std::move(picture));
  }
  // The shares cover all starts, so 40, 35 and 25 pass while 40 and 35 are reported as 75. An
  // empty list is allowed and means no title picture.
  if (complete && !array->empty() && sum != 100)
    Problem(node, "the title pictures' percents add up to " + std::to_string(sum) + ", not 100");
}

void SourceReader::ReadParents(const toml::node& node) {
  const auto* t = node.as_table();
  if (!t) {
    Problem(node, "parents must be a table of menu = parent menu, such as { 17 = 9 }");
    return;
  }
  for (auto&& [key, value] : *t) {
    const std::string_view k = key.str();
    // TOML keys are texts even when written as numbers. Digits alone and at most three of them
    // keep std::stoi within its range; other keys become menu 0, which is refused.
    const bool digits = !k.empty() && k.size() <= 3 && std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int menu = digits ? std::stoi(std::string(k)) : 0;
    if (menu < 1 || menu > kContentsMenus) {
      Problem(value, "parents: '" + std::string(key.str()) + "' is not a menu number from 1 to 100");
      continue;
    }
    // 0 is allowed as a parent and means that Esc leaves the reader.
    if (auto parent = Integer(value, "a parent menu", 0, kContentsMenus)) {
      // Overwrites the default that Read filled in, so menus not named here keep theirs: { 17 = 9
      // } changes position 16 only.
      contents_.parents[static_cast<std::size_t>(menu - 1)] = static_cast<std::uint8_t>(*parent);
      at_parent_[static_cast<std::size_t>(menu - 1)] = PlaceOf(value);
    }
  }
}

void SourceReader::ReadScroller(const toml::node& node) {
  const auto* array = node.as_array();
  if (!array || array->size() != kScrollerLengths.size()) {
    Problem(node, "scroller must be a list of four texts, of 230, 232, 249 and 50 characters");
    return;
  }
  std::array<std::string, 4> texts;
  bool ok = true;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const toml::node& item = *array->get(i);
    const std::string field = "scroller text " + std::to_string(i + 1);
    // The limit is loose and an empty text is let through, so that a wrong length normally gets
    // the message about the exact length below.
    std::optional<std::string> t = Text(item, field, 255, true);
    if (!t) {
      ok = false;
      continue;
    }
    if (t->size() != kScrollerLengths[i]) {
      Problem(item, field + " has " + std::to_string(t->size()) + " characters; it must have exactly " +
                        std::to_string(kScrollerLengths[i]));
      ok = false;
    } else if (t->find('$') != std::string::npos) {
      Problem(PlaceOfCharacter(item, t->find('$')), field + " holds a \"$\", which ends the intro's text output");
      ok = false;
    }
    texts[i] = std::move(*t);
  }
  // The texts go in together or not at all, so a partly read scroller does not reach the contents.
  if (ok) contents_.scroller = std::move(texts);
}

void SourceReader::ReadEntry(const toml::table& table) {
  Entry e;
  e.line = LineOf(table);
  const SourcePlace at_entry = PlaceOf(table);
  // Kept until the other fields are read, because what a target may be depends on the kind and the
  // keys can come in any order.
  const toml::node* target_node = nullptr;
  bool has_index = false, has_menu = false, has_kind = false, has_title = false;
  for (auto&& [key, node] : table) {
    const std::string_view k = key.str();
    if (k == "index") {
      has_index = true;
      if (auto v = Integer(node, "index", 1, kContentsEntries)) e.row.index = *v;
    } else if (k == "menu") {
      has_menu = true;
      if (auto v = Integer(node, "menu", 1, kContentsMenus)) e.row.menu = static_cast<std::uint8_t>(*v);
    } else if (k == "kind") {
      has_kind = true;
      if (const auto* s = node.as_string()) {
        // The search starts at position 1, so the position found is the kind's number and the
        // first slot cannot be matched.
        const auto* found = std::find(std::begin(kKindNames) + 1, std::end(kKindNames), s->get());
        if (found == std::end(kKindNames))
          Problem(node, "kind '" + s->get() + "' is none of article, exit, colour-setup, load-settings, "
                        "save-settings, picture, article-with-picture, submenu, alignment, backdrop, "
                        "defaults, unprintable-article, picture-series");
        else
          e.row.kind = static_cast<std::uint8_t>(found - std::begin(kKindNames));
      } else if (auto v = Integer(node, "kind", 1, kLastKind)) {
        e.row.kind = static_cast<std::uint8_t>(*v);
      }
    } else if (k == "title") {
      has_title = true;
      if (auto t = Text(node, "title", kMaxTitleLength, true)) e.row.title = *t;
    } else if (k == "target") {
      target_node = &node;
      e.at_target = PlaceOf(node);
    } else if (k == "source") {
      e.at_source = PlaceOf(node);
      if (auto s = SourcePath(node, "source")) e.source = *s;
    } else if (k == "picture_source") {
      e.at_picture_source = PlaceOf(node);
      if (auto s = SourcePath(node, "picture_source")) e.picture_source = *s;
    } else {
      Problem(node, "[[entry]] has no field '" + std::string(k) + "'");
    }
  }
  if (!has_index || !has_menu || !has_kind || !has_title) {
    std::string missing;
    for (auto [has, name] : {std::pair{has_index, "index"}, {has_menu, "menu"}, {has_kind, "kind"}, {has_title, "title"}})
      if (!has) missing += missing.empty() ? name : std::string(", ") + name;
    Problem(at_entry, "[[entry]] needs " + missing);
  }
  const std::uint8_t kind = e.row.kind;
  // A source is checked even when its entry's target is wrong: every problem in one run.
  struct Unplaced {
    SourceReader& reader;
    const Entry& e;
    bool placed = false;
    // Runs at whichever return ends ReadEntry and saves the sources of an entry that was not kept.
    // They go out with an empty target and index 0, which ties them to no row.
    ~Unplaced() {
      if (placed) return;
      if (!e.source.empty())
        reader.unplaced_.push_back({"", e.source, HasExtension(e.source, ".png") ? MadeAs::Picture : MadeAs::Article,
                                    e.at_source, e.at_target, 0});
      if (!e.picture_source.empty())
        reader.unplaced_.push_back({"", e.picture_source, MadeAs::AttachedPicture, e.at_picture_source, e.at_target, 0});
    }
  } unplaced{*this, e};
  // The target is checked as a DOS name whenever the kind may have one, even when the
  // entry has other problems.
  if (kind == 0) {
    // With the kind unknown, a number may be the right target of a submenu, so only other texts
    // are tested as DOS names. The result is dropped; the call is made for its problems.
    if (target_node && target_node->as_string() && !target_node->as_string()->get().empty() &&
        !ReadDecimalTarget(target_node->as_string()->get()))
      DosName(*target_node, "target", kMaxTargetLength);
    return;
  }
  if (KindHasNoTarget(kind)) {
    if (target_node && target_node->as_string() && !target_node->as_string()->get().empty())
      Problem(*target_node, "an entry of kind " + KindName(kind) + " has no target");
  } else if (!target_node) {
    Problem(at_entry, "an entry of kind " + KindName(kind) + " needs a target");
    return;
  } else if (KindHasDecimalTarget(kind)) {
    // An empty text is let through here, so that ReadDecimalTarget alone decides what counts as a
    // number.
    std::optional<std::string> t = Text(*target_node, "target", kMaxTargetLength, true);
    if (!t) return;
    const std::optional<std::uint8_t> value = ReadDecimalTarget(*t);
    if (!value) {
      Problem(*target_node, "the target of a " + KindName(kind) + " entry must be a decimal number, not '" +
                                cwi2::ToUtf8(*t) + "'");
      return;
    }
    if (kind == kSubmenu && (*value < 1 || *value > kContentsMenus)) {
      Problem(*target_node, "the target of a submenu entry must be a menu number from 1 to 100");
      return;
    }
    if ((kind == kAlignment || kind == kBackdrop) && (*value < 1 || *value > 2)) {
      Problem(*target_node, "the target of an " + KindName(kind) + " entry must be 1 or 2");
      return;
    }
    // The row keeps the text as written and not the number; CheckMenus converts it again when it
    // needs the menu.
    e.row.target = *t;
  } else if (kind == kArticleWithPicture) {
    // One character less than the field holds, to leave room for the digit added to the stem.
    std::optional<std::string> stem = DosName(*target_node, "target", kMaxTargetLength - 1);
    if (!stem) return;
    // DAT\CIKK.DA passes, giving DAT\CIKK.DA1; DAT\CIKK.DAT does not, as its extension would grow
    // to four characters. Testing "1" is enough, since "2" gives a name of the same shape.
    if (!IsDosPath(*stem + "1")) {
      Problem(*target_node, "the target of an article-with-picture entry is a stem: with \"1\" and \"2\" after it, "
                            "it must still be an 8.3 name");
      return;
    }
    e.row.target = *stem;
  } else {
    std::optional<std::string> name = DosName(*target_node, "target", kMaxTargetLength);
    if (!name) return;
    e.row.target = *name;
  }
  const bool takes_source = KindIsArticle(kind) || KindIsPicture(kind) || kind == kArticleWithPicture;
  if (!e.source.empty() && !takes_source) Problem(e.at_source, "an entry of kind " + KindName(kind) + " has no source");
  if (!e.picture_source.empty() && kind != kArticleWithPicture)
    Problem(e.at_picture_source, "only an article-with-picture entry has a picture_source");
  if (!e.source.empty() && (KindIsArticle(kind) || kind == kArticleWithPicture) && !HasExtension(e.source, ".txt"))
    Problem(e.at_source, "the source of an article must be a UTF-8 text (.txt)");
  if (!e.source.empty() && KindIsPicture(kind) && !HasExtension(e.source, ".png"))
    Problem(e.at_source, "the source of a picture must be a PNG (.png)");
  if (!e.picture_source.empty() && kind == kArticleWithPicture && !HasExtension(e.picture_source, ".png"))
    Problem(e.at_picture_source, "the picture_source of an article must be a PNG (.png)");
  // CheckMenus sorts rows by these two numbers, so a row without them cannot take part. A wrong
  // source does not keep the row out, which lets its menu still count as filled.
  if (e.row.index != 0 && e.row.menu != 0) {
    // Must be set because the next line moves e away, and the destructor would otherwise look at
    // emptied strings.
    unplaced.placed = true;
    entries_.push_back(std::move(e));
  }
}

void SourceReader::ReadFile(const toml::table& table) {
  IssueFile file;
  file.at = file.at_target = PlaceOf(table);
  bool has_target = false, has_source = false;
  for (auto&& [key, node] : table) {
    const std::string_view k = key.str();
    if (k == "target") {
      has_target = true;
      file.at_target = PlaceOf(node);
      if (auto name = DosName(node, "target", kMaxDosNameLength)) file.target = *name;
    } else if (k == "source") {
      has_source = true;
      file.at = PlaceOf(node);
      if (auto s = SourcePath(node, "source")) file.source = *s;
    } else {
      Problem(node, "[[file]] has no field '" + std::string(k) + "'");
    }
  }
  if (!has_target || !has_source) {
    Problem(PlaceOf(table), "[[file]] needs target and source");
    return;
  }
  // The source was written but refused, and that has been reported, so there is nothing left to
  // make.
  if (file.source.empty()) return;
  // The extension decides how the file is made: .txt is converted as an article, .png as a
  // picture, and anything else is copied.
  file.made_as = HasExtension(file.source, ".txt")   ? MadeAs::Article
                 : HasExtension(file.source, ".png") ? MadeAs::Picture
                                                     : MadeAs::Copy;
  // A source is checked even when its target is wrong.
  (file.target.empty() ? unplaced_ : extra_files_).push_back(std::move(file));
}

// Runs after the whole file is read, because a submenu may lead to a menu whose rows come later
// and [issue] may be read after the entries.
void SourceReader::CheckMenus() {
  std::map<int, int> first_line;  // index -> line of its first row
  std::map<int, int> count;       // menu -> entries
  for (const Entry& e : entries_) {
    // emplace leaves an existing item alone, so `it` points at the first row with this index and
    // later duplicates name that row's line.
    auto [it, fresh] = first_line.emplace(e.row.index, e.line);
    if (!fresh)
      Problem({e.line, 1}, "index " + std::to_string(e.row.index) + " is used twice (first on line " +
                               std::to_string(it->second) + ")");
    // Equality, not "more than", reports a crowded menu once, at the first row over the limit.
    if (++count[e.row.menu] == kMaxMenuEntries + 1)
      Problem({e.line, 1}, "menu " + std::to_string(e.row.menu) + " has more than " + std::to_string(kMaxMenuEntries) +
                               " entries; the menu box shows only 20");
  }
  // Uses find, as do the lookups below: count[1] would insert the menu and make it look present to
  // later checks.
  if (!entries_.empty() && count.find(1) == count.end()) Problem(SourcePlace{}, "menu 1, the root menu, has no entries");
  for (const Entry& e : entries_) {
    if (e.row.kind == kSubmenu && !e.row.target.empty()) {
      // The value is there, because ReadEntry stores a submenu's target only after reading it as a
      // number.
      const int menu = *ReadDecimalTarget(e.row.target);
      if (count.find(menu) == count.end())
        Problem(e.at_target, "the submenu entry leads to menu " + std::to_string(menu) + ", which has no entries");
    }
    if ((e.row.kind == kAlignment || e.row.kind == kBackdrop) && count.find(kSettingsMenu) == count.end())
      Problem({e.line, 1}, "an " + KindName(e.row.kind) + " entry returns to menu 9, the settings menu, which has no entries");
    if (KindIsPicture(e.row.kind) && !contents_.has_pictures)
      Problem({e.line, 1}, "a " + KindName(e.row.kind) + " entry in an issue without pictures (set pictures = true in [issue])");
  }
  for (int menu = 1; menu <= kContentsMenus; ++menu) {
    const int parent = contents_.parents[static_cast<std::size_t>(menu - 1)];
    // A menu without rows cannot be shown, so its parent does not matter, and parent 0 leads to no
    // menu at all.
    if (parent != 0 && count.find(menu) != count.end() && count.find(parent) == count.end())
      Problem(at_parent_[static_cast<std::size_t>(menu - 1)], "Esc in menu " + std::to_string(menu) + " leads to menu " +
                                                                 std::to_string(parent) + ", which has no entries");
  }
  if (!contents_.title_pictures.empty() && !contents_.has_pictures)
    Problem(at_pictures_, "title_pictures in an issue without pictures (set pictures = true in [issue])");
}

// Several rows may name one target. The first stays, unless it lacks a source and the new one has
// it: GFX\GFX6.PCX added for a series gives way to a [[file]] row that supplies it. Two sources
// must agree in path and in how they are made, or the target is reported as made twice.
void SourceReader::AddFile(IssueFile file) {
  for (IssueFile& f : files_) {
    if (Folded(f.target) != Folded(file.target)) continue;
    if (!file.source.empty() && !f.source.empty() && (file.source != f.source || file.made_as != f.made_as))
      Problem(file.at_target, "the file '" + cwi2::ToUtf8(file.target) + "' is made twice (also on line " +
                                  std::to_string(f.at_target.line) + ")");
    else if (f.source.empty() && !file.source.empty())
      f = std::move(file);
    return;
  }
  files_.push_back(std::move(file));
}

// The targets against the issue's own files and each other: the contents file is the
// build's, the settings file the reader's, the intro's picture and music the intro's, and
// a name is either a file or a folder.
void SourceReader::CheckOwnFiles() {
  std::map<std::string, std::string> own;  // folded name -> how a problem names it
  own.emplace(Folded(kContentsFileName), "the contents file, which the build writes");
  if (!contents_.settings_file.empty())
    own.emplace(Folded(contents_.settings_file), "the settings file (settings_file), which the reader writes");
  // The pointers lead into files_, so nothing may be added to it while this map is in use. The map
  // is filled before the folder check, which then finds a clash whichever of the two files came
  // first.
  std::map<std::string, const IssueFile*> targets;  // folded name -> the file
  for (const IssueFile& f : files_) {
    const std::string name = Folded(f.target), shown = "'" + cwi2::ToUtf8(f.target) + "'";
    if (const auto it = own.find(name); it != own.end()) Problem(f.at_target, shown + " is " + it->second);
    if (name == Folded(kIntroPicture) && f.made_as != MadeAs::Picture && f.made_as != MadeAs::Copy)
      Problem(f.at_target, shown + " is the intro's picture: its source must be a PNG");
    if (name == Folded(kIntroMusic) && f.made_as != MadeAs::Copy)
      Problem(f.at_target, shown + " is the intro's music: its source must be a MOD module, copied as it is");
    targets.emplace(name, &f);
  }
  // A name is a file or a folder: said once for a target that is another's folder, at it.
  std::set<const IssueFile*> said;
  for (const IssueFile& f : files_) {
    // Tries the folders from the outermost inwards: for A\B\C.DAT first A, then A\B. The first
    // clash ends the search for this file.
    for (std::size_t slash = f.target.find('\\'); slash != std::string::npos; slash = f.target.find('\\', slash + 1)) {
      const std::string folder = f.target.substr(0, slash), name = Folded(folder);
      const std::string needs = "'" + cwi2::ToUtf8(f.target) + "' needs a folder '" + cwi2::ToUtf8(folder) + "'";
      if (const auto it = own.find(name); it != own.end()) {
        Problem(f.at_target, needs + ", and that name is " + it->second);
        break;
      }
      if (const auto it = targets.find(name); it != targets.end()) {
        // insert tells whether this file is new in the set, so one that stands in the way of ten
        // others is reported once.
        if (said.insert(it->second).second)
          Problem(it->second->at_target, "'" + cwi2::ToUtf8(it->second->target) + "' is a file, and " + needs +
                                             " (line " + std::to_string(f.at_target.line) + ")");
        break;
      }
    }
  }
}

SourceResult SourceReader::Read(std::string_view text) {
  SourceResult result;
  // Must come before toml::parse, whose recursion these limits hold down. unread tells the caller
  // that the file was refused without being parsed.
  if (std::optional<SourceProblem> refused = MeasureSource(text)) {
    result.problems.push_back(std::move(*refused));
    result.unread = true;
    return result;
  }
  // The bound includes text.size(), so the last line is kept even without a line end, and an empty
  // text gives one empty line. When find meets no newline, min turns its npos into the end of the
  // text.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.push_back(line);
    start = end + 1;
  }
  // Set before any table is read, because ReadParents only overwrites the menus it is given.
  contents_.parents = DefaultParents();
  toml::table root;
  // The parser stops at its first error and leaves no tables to check, so a syntax error is the
  // only problem reported.
  try {
    root = toml::parse(text, std::string_view("issue.toml"));
  } catch (const toml::parse_error& e) {
    SourcePlace at{static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column)};
    std::string reason(e.description());
    if (reason.find("escape sequence") != std::string::npos) {
      at.column = std::max(1, at.column - 1);  // the backslash, not the letter after it
      reason += "; in double quotes a backslash starts an escape: write a DOS name in single quotes, as 'DAT\\CIKK.DAT'";
    }
    result.problems.push_back({at, std::move(reason)});
    return result;
  }
  // Read ahead of the loop, so that replace_ is settled before any text is converted, whatever
  // order the table gives its keys in.
  if (const toml::node* build = root.get("build")) ReadBuild(*build);
  bool has_issue = false;
  for (auto&& [key, node] : root) {
    const std::string_view k = key.str();
    if (k == "build") continue;
    if (k == "issue" && node.is_table()) {
      has_issue = true;
      ReadIssue(*node.as_table());
    } else if ((k == "entry" || k == "file") && node.is_array_of_tables()) {
      for (const toml::node& item : *node.as_array()) {
        if (k == "entry")
          ReadEntry(*item.as_table());
        else
          ReadFile(*item.as_table());
      }
    } else if (k == "issue" || k == "entry" || k == "file") {
      Problem(node, k == "issue" ? "issue must be the table [issue]" : "write " + std::string(k) + " as [[" + std::string(k) + "]] rows");
    } else {
      Problem(node, "issue.toml has no part '" + std::string(k) + "' (only [issue], [[entry]], [[file]] and [build])");
    }
  }
  if (!has_issue) Problem({1, 1}, "issue.toml needs an [issue] table");
  // Asks only whether the key exists; an entry in the wrong form has been reported in the loop
  // above.
  if (!root.get("entry")) Problem(SourcePlace{}, "the issue has no [[entry]]");
  CheckMenus();

  // Sorted only after CheckMenus, so that a repeated index is reported at its later row in the
  // file. From here on files and rows follow the index.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.row.index < b.row.index; });
  for (const Entry& e : entries_) {
    const std::uint8_t kind = e.row.kind;
    const SourcePlace at_source = e.source.empty() ? e.at_target : e.at_source;
    // Entries that act by kind alone, such as exit, make no file.
    if (e.row.target.empty()) continue;
    if (KindIsArticle(kind)) AddFile({e.row.target, e.source, MadeAs::Article, at_source, e.at_target, e.row.index});
    if (KindIsPicture(kind)) AddFile({e.row.target, e.source, MadeAs::Picture, at_source, e.at_target, e.row.index});
    if (kind == kArticleWithPicture) {
      // One stem gives two files: DAT\CIKK.DA becomes DAT\CIKK.DA1, the text, and DAT\CIKK.DA2,
      // the picture shown with it.
      AddFile({e.row.target + "1", e.source, MadeAs::Article, at_source, e.at_target, e.row.index});
      AddFile({e.row.target + "2", e.picture_source, MadeAs::AttachedPicture,
               e.picture_source.empty() ? e.at_target : e.at_picture_source, e.at_target, e.row.index});
    }
    if (kind == kSeries)
      for (std::string_view name : kSeriesFollowers)
        AddFile({std::string(name), "", MadeAs::Picture, e.at_target, e.at_target, e.row.index});
  }
  // Joined after the entries' files, so a target made twice is reported at the title picture or
  // [[file]] row and names the entry's line.
  for (IssueFile& f : extra_files_) AddFile(std::move(f));
  CheckOwnFiles();

  // Problems were found table by table and check by check; this puts them in reading order. The
  // stable sort keeps those at one place in the order they were found.
  std::stable_sort(problems_.begin(), problems_.end(), [](const SourceProblem& a, const SourceProblem& b) {
    return std::pair(a.at.line, a.at.column) < std::pair(b.at.line, b.at.column);
  });
  result.problems = std::move(problems_);
  // The files are handed over even when there are problems, so a caller can check the sources in
  // the same run.
  result.files = std::move(files_);
  result.unplaced = std::move(unplaced_);
  result.replace = replace_;
  result.replaced = replaced_;
  if (!result.problems.empty()) return result;
  IssueContents contents = std::move(contents_);
  contents.entries.clear();
  for (const Entry& e : entries_) contents.entries.push_back(e.row);
  // The reader's own rules for a table last, so that what is built is what the reader
  // runs: a problem only they find is said at its entry's row.
  for (const ContentsProblem& p : CheckContents(contents)) {
    // An entry_index of 0 means that the problem belongs to no row, and it is then given without a
    // place.
    const auto e = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.row.index == p.entry_index; });
    result.problems.push_back({p.entry_index != 0 && e != entries_.end() ? SourcePlace{e->line, 1} : SourcePlace{}, p.reason});
  }
  if (result.problems.empty()) result.contents = std::move(contents);
  return result;
}

}  // namespace

// Judges the text alone. A zero byte is refused because it would cut the path short where it is
// passed on as a C string.
bool IsRelativePath(std::string_view path) {
  return !path.empty() && path.front() != '/' && path.find('\0') == std::string_view::npos;
}

// Makes a new reader for the call, since Read empties the one it runs on.
SourceResult ReadIssueSource(std::string_view toml_text, bool replace) { return SourceReader(replace).Read(toml_text); }

}  // namespace issues
