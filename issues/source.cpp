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

// Turns TOML text into either a complete IssueSource or a list of problems, never both. Read walks
// the parsed tree, and the field helpers record a problem and return nothing instead of throwing,
// so one run can report many mistakes. Checks that compare rows wait in CheckMenus until the whole
// tree has been walked. The rows are then sorted by index and AddFile merges the files they need
// into one list. A reader serves a single text, because its members accumulate and are moved out
// at the end.
constexpr std::uint8_t kArticle = 1, kExit = 2, kColourSetup = 3, kLoadSettings = 4, kSaveSettings = 5,
                       kPicture = 6, kArticleWithPicture = 7, kSubmenu = 8, kAlignment = 9, kBackdrop = 10,
                       kDefaults = 11, kUnprintable = 12, kSeries = 13;
// Alignment and backdrop entries return to this menu, so CheckMenus wants it to have entries as
// soon as one of them is used.
constexpr std::uint8_t kSettingsMenu = 9;
// A picture-series row names only its first picture. Read adds these two with an empty source,
// which a [[file]] row or a title picture of the same name can fill in.
constexpr std::string_view kSeriesFollowers[] = {"GFX\\GFX6.PCX", "GFX\\GFX7.PCX"};

// Problems about the document as a whole pass 0 instead of a node's line, which sorts them to the
// front.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// Only the path is lowered, so ext must be given in lower case: "A.PNG" matches ".png", but
// nothing with a letter in it would match ".PNG".
bool HasExtension(std::string_view path, std::string_view ext) {
  if (path.size() < ext.size()) return false;
  std::string_view tail = path.substr(path.size() - ext.size());
  for (std::size_t i = 0; i < ext.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != ext[i]) return false;
  return true;
}

// The same five kinds for which WriteRows stores an empty target, so a target written for them
// would be lost.
bool KindHasNoTarget(std::uint8_t kind) {
  return kind == kExit || kind == kColourSetup || kind == kLoadSettings || kind == kSaveSettings || kind == kDefaults;
}
bool KindHasDecimalTarget(std::uint8_t kind) { return kind == kSubmenu || kind == kAlignment || kind == kBackdrop; }
bool KindIsArticle(std::uint8_t kind) { return kind == kArticle || kind == kUnprintable; }
bool KindIsPicture(std::uint8_t kind) { return kind == kPicture || kind == kSeries; }

std::string KindName(std::uint8_t kind) {
  return kind <= kLastKind ? std::string(kKindNames[kind]) : std::to_string(kind);
}

// Folds ASCII letters only; accented CWI-2 letters are compared as they stand. AddFile uses this
// to see "gfx\gfx6.pcx" and "GFX\GFX6.PCX" as one file.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string Folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) c = FoldCase(c);
  return s;
}

class SourceReader {
 public:
  SourceResult Read(std::string_view text);

 private:
  void Problem(int line, std::string reason) { problems_.push_back({line, std::move(reason)}); }
  void Problem(const toml::node& node, std::string reason) { Problem(LineOf(node), std::move(reason)); }

  // Each field: its node checked and converted; a problem is reported where it is.
  std::optional<std::string> Text(const toml::node& node, const char* field, std::size_t max, bool allow_empty);
  std::optional<std::string> DosName(const toml::node& node, const char* field, std::size_t max);
  std::optional<std::string> SourcePath(const toml::node& node, const char* field);
  std::optional<int> Integer(const toml::node& node, const char* field, int lo, int hi);

  void ReadIssue(const toml::table& issue, int line);
  void ReadTitlePictures(const toml::node& node);
  void ReadParents(const toml::node& node);
  void ReadScroller(const toml::node& node);
  void ReadEntry(const toml::table& entry);
  void ReadFile(const toml::table& file);
  void CheckMenus();
  void AddFile(IssueFile file);

  // A row with what is still needed once its table has been read: lines for the later problems and
  // sources for the file list. Only the row itself reaches the result.
  struct Entry {
    ContentsEntry row;
    int line = 0;
    int target_line = 0;
    std::string source, picture_source;
  };
  // Collects everything but the rows, which stay in entries_ until they are checked and sorted.
  IssueContents contents_;
  std::vector<Entry> entries_;
  // Held back until the entries' files are in files_, so that a source given here can complete an
  // entry that has none.
  std::vector<IssueFile> extra_files_;  // title pictures and [[file]] rows
  std::vector<IssueFile> files_;
  std::vector<SourceProblem> problems_;
  // Stays 0 when the issue has no pictures field; a problem reported with it then counts as one of
  // the whole document.
  int pictures_line_ = 0;
};

// Converts to CWI-2 before measuring, so max counts characters as they will be stored: "Évszakok"
// is 9 bytes in UTF-8 but 8 characters here. The checks stop at the first failure, so a field
// gives at most one problem.
std::optional<std::string> SourceReader::Text(const toml::node& node, const char* field, std::size_t max,
                                              bool allow_empty) {
  const auto* s = node.as_string();
  if (!s) {
    Problem(node, std::string(field) + " must be a text in quotes");
    return std::nullopt;
  }
  std::size_t bad = 0;
  const std::optional<std::string> cwi = cwi2::FromUtf8(s->get(), &bad);
  if (!cwi) {
    Problem(node, std::string(field) + ": the character at byte " + std::to_string(bad + 1) + " is not in the CWI-2 code page");
    return std::nullopt;
  }
  if (cwi->find('\0') != std::string::npos) {
    Problem(node, std::string(field) + " holds a zero character");
    return std::nullopt;
  }
  if (cwi->empty() && !allow_empty) {
    Problem(node, std::string(field) + " is empty");
    return std::nullopt;
  }
  if (cwi->size() > max) {
    Problem(node, std::string(field) + " has " + std::to_string(cwi->size()) + " characters; at most " +
                      std::to_string(max) + " fit");
    return std::nullopt;
  }
  return cwi;
}

std::optional<std::string> SourceReader::DosName(const toml::node& node, const char* field, std::size_t max) {
  std::optional<std::string> name = Text(node, field, max, false);
  if (!name) return std::nullopt;
  // Must come before IsDosPath, which refuses '/'. Thus GFX/GFX4.PCX may be written without
  // doubling backslashes in the TOML text, and the length already checked does not change.
  std::replace(name->begin(), name->end(), '/', '\\');
  if (!IsDosPath(*name)) {
    Problem(node, std::string(field) + " '" + cwi2::ToUtf8(*name) +
                      "' is not a DOS file name inside the issue (8.3 names separated by \\)");
    return std::nullopt;
  }
  return name;
}

// Returns the path in UTF-8 just as written; unlike DosName it neither converts to CWI-2 nor turns
// slashes round.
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
  const std::int64_t v = i->get();
  // Compared in 64 bits before narrowing. 4294967297 cut to an int would be 1 and pass as a valid
  // number.
  if (v < lo || v > hi) {
    Problem(node, std::string(field) + " is " + std::to_string(v) + "; it must be " + std::to_string(lo) + " to " +
                      std::to_string(hi));
    return std::nullopt;
  }
  return static_cast<int>(v);
}

void SourceReader::ReadIssue(const toml::table& issue, int line) {
  // The flags record that a field is present, not that it is good. A bad value is reported at its
  // own line and does not also bring a "needs" problem.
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
      // 12 is the longest 8.3 name: eight characters, a dot and three more.
      if (auto t = Text(node, "settings_file", 12, false)) {
        // IsDosPath accepts folders, so the backslash is refused separately. Text is used instead
        // of DosName, so a '/' is not converted and fails IsDosPath.
        if (t->find('\\') != std::string::npos || !IsDosPath(*t))
          Problem(node, "settings_file '" + cwi2::ToUtf8(*t) + "' is not an 8.3 file name");
        else
          contents_.settings_file = *t;
      }
    } else if (k == "pictures") {
      // Noted whatever the value is, for the title picture check in CheckMenus.
      pictures_line_ = LineOf(node);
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
  if (!has_name) Problem(line, "[issue] needs title_line, the magazine's name on the title lines");
  if (!has_backdrop) Problem(line, "[issue] needs backdrop, the backdrop text");
  if (!has_settings) Problem(line, "[issue] needs settings_file, the 8.3 name of the settings file");
}

// Each picture goes to two places: its name and share into the contents, and its file with the
// optional source into extra_files_. An empty list is accepted and means no title picture.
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
  // Cleared when a file or percent is missing or refused. The sum would be off for that reason
  // alone, so the check for 100 is then skipped.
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
    file.line = LineOf(item);
    file.made_as = MadeAs::Picture;
    bool has_file = false, has_percent = false;
    for (auto&& [key, value] : *t) {
      const std::string_view k = key.str();
      if (k == "file") {
        has_file = true;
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
        // A refused source leaves complete alone, since the shares can still be added up.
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
    file.target = picture.file;
    // An empty name means DosName has already reported it, so there is no file to list. Appending
    // the picture below does no harm, as any problem keeps the contents from being returned.
    if (!picture.file.empty()) extra_files_.push_back(file);
    contents_.title_pictures.push_back(std::move(picture));
  }
  // Shares of 60 and 30 are reported as 90. This goes to the list's line because no single picture
  // is to blame.
  if (complete && !array->empty() && sum != 100)
    Problem(node, "the title pictures' percents add up to " + std::to_string(sum) + ", not 100");
}

// Changes only the menus named here; the others keep the DefaultParents that Read set beforehand.
// { 17 = 9 } puts 9 into slot 16, as menu n lives in slot n - 1.
void SourceReader::ReadParents(const toml::node& node) {
  const auto* t = node.as_table();
  if (!t) {
    Problem(node, "parents must be a table of menu = parent menu, such as { 17 = 9 }");
    return;
  }
  for (auto&& [key, value] : *t) {
    const std::string_view k = key.str();
    // TOML keys are texts, so the number is checked by hand. Three digits at most keep std::stoi
    // from overflowing or throwing, and anything else becomes 0, which the range test below
    // refuses.
    const bool digits = !k.empty() && k.size() <= 3 && std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int menu = digits ? std::stoi(std::string(k)) : 0;
    if (menu < 1 || menu > kContentsMenus) {
      Problem(value, "parents: '" + std::string(key.str()) + "' is not a menu number from 1 to 100");
      continue;
    }
    // 0 is allowed as a parent: Esc then leaves the reader.
    if (auto parent = Integer(value, "a parent menu", 0, kContentsMenus))
      contents_.parents[menu - 1] = static_cast<std::uint8_t>(*parent);
  }
}

// Takes over all four texts or none. Every text is still checked after one fails, so each can
// report its own problem.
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
    // 255 is only a loose limit and empty is allowed, because the exact length is tested next and
    // gives the more useful message.
    std::optional<std::string> t = Text(item, field.c_str(), 255, true);
    if (!t) {
      ok = false;
      continue;
    }
    if (t->size() != kScrollerLengths[i]) {
      Problem(item, field + " has " + std::to_string(t->size()) + " characters; it must have exactly " +
                        std::to_string(kScrollerLengths[i]));
      ok = false;
    } else if (t->find('$') != std::string::npos) {
      Problem(item, field + " holds a \"$\", which ends the intro's text output");
      ok = false;
    }
    texts[i] = std::move(*t);
  }
  if (ok) contents_.scroller = std::move(texts);
}

// Gathers the fields first and judges the target afterwards, since its meaning depends on the
// kind. A row that reaches entries_ has a valid index, menu and kind and, where its kind needs
// one, a checked target; CheckMenus relies on this. Rows that return early are left out of the
// later checks.
void SourceReader::ReadEntry(const toml::table& table) {
  Entry e;
  e.line = LineOf(table);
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
      // The kind may be a name or a number. A value that is neither goes to Integer, which reports
      // it.
      if (const auto* s = node.as_string()) {
        // The position in kKindNames is the kind's number, so that list must keep the order of the
        // constants at the top. The search starts at slot 1 because 0 stands for no kind.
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
      // Only the node is remembered. It belongs to the table, which outlives this call.
      target_node = &node;
      e.target_line = LineOf(node);
    } else if (k == "source") {
      if (auto s = SourcePath(node, "source")) e.source = *s;
    } else if (k == "picture_source") {
      if (auto s = SourcePath(node, "picture_source")) e.picture_source = *s;
    } else {
      Problem(node, "[[entry]] has no field '" + std::string(k) + "'");
    }
  }
  if (!has_index || !has_menu || !has_kind || !has_title) {
    std::string missing;
    // Joins the missing names into one problem, for example "menu, title".
    for (auto [has, name] : {std::pair{has_index, "index"}, {has_menu, "menu"}, {has_kind, "kind"}, {has_title, "title"}})
      if (!has) missing += missing.empty() ? name : std::string(", ") + name;
    Problem(e.line, "[[entry]] needs " + missing);
  }
  // 0 marks a field that was missing or refused, as valid values start at 1. Both cases have been
  // reported by now, and without these three the row cannot be checked further. A missing title
  // does not stop it.
  if (e.row.kind == 0 || e.row.index == 0 || e.row.menu == 0) return;
  const std::uint8_t kind = e.row.kind;
  // The row's target stays empty for these kinds; writing target = "" is accepted.
  if (KindHasNoTarget(kind)) {
    if (target_node && target_node->as_string() && !target_node->as_string()->get().empty())
      Problem(*target_node, "an entry of kind " + KindName(kind) + " has no target");
  } else if (!target_node) {
    Problem(e.line, "an entry of kind " + KindName(kind) + " needs a target");
    return;
  } else if (KindHasDecimalTarget(kind)) {
    // Empty is let through so that ReadDecimalTarget decides about it.
    std::optional<std::string> t = Text(*target_node, "target", kMaxTargetLength, true);
    if (!t) return;
    const std::optional<std::uint8_t> value = ReadDecimalTarget(*t);
    if (!value) {
      Problem(*target_node, "the target of a " + KindName(kind) + " entry must be a decimal number, not '" +
                                cwi2::ToUtf8(*t) + "'");
      return;
    }
    // The decoded value is a byte and can reach 255, while menus end at 100. Whether the menu has
    // entries is not known yet, so CheckMenus tests that.
    if (kind == kSubmenu && (*value < 1 || *value > kContentsMenus)) {
      Problem(*target_node, "the target of a submenu entry must be a menu number from 1 to 100");
      return;
    }
    if ((kind == kAlignment || kind == kBackdrop) && (*value < 1 || *value > 2)) {
      Problem(*target_node, "the target of an " + KindName(kind) + " entry must be 1 or 2");
      return;
    }
    // The text is stored, not the number, because a row's target is a text for every kind;
    // CheckMenus decodes it again.
    e.row.target = *t;
  } else if (kind == kArticleWithPicture) {
    // One character less than the field holds, which leaves room for the digit added to the stem.
    std::optional<std::string> stem = DosName(*target_node, "target", kMaxTargetLength - 1);
    if (!stem) return;
    // An eight-character stem such as ABCDEFGH passes DosName but becomes nine characters with the
    // digit, and A.PCX would get a four-character extension. Trying "1" is enough, as "2" has the
    // same length.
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
  // The source checks from here on report without returning. The row is kept, so CheckMenus still
  // counts it and does not complain about its menu as well.
  const bool takes_source = KindIsArticle(kind) || KindIsPicture(kind) || kind == kArticleWithPicture;
  if (!e.source.empty() && !takes_source)
    Problem(e.line, "an entry of kind " + KindName(kind) + " has no source");
  if (!e.picture_source.empty() && kind != kArticleWithPicture)
    Problem(e.line, "only an article-with-picture entry has a picture_source");
  if (!e.source.empty() && KindIsArticle(kind) && !HasExtension(e.source, ".txt"))
    Problem(e.line, "the source of an article must be a UTF-8 text (.txt)");
  if (!e.source.empty() && KindIsPicture(kind) && !HasExtension(e.source, ".png"))
    Problem(e.line, "the source of a picture must be a PNG (.png)");
  entries_.push_back(std::move(e));
}

void SourceReader::ReadFile(const toml::table& table) {
  IssueFile file;
  file.line = LineOf(table);
  for (auto&& [key, node] : table) {
    const std::string_view k = key.str();
    if (k == "target") {
      if (auto name = DosName(node, "target", kMaxDosNameLength)) file.target = *name;
    } else if (k == "source") {
      if (auto s = SourcePath(node, "source")) file.source = *s;
    } else {
      Problem(node, "[[file]] has no field '" + std::string(k) + "'");
    }
  }
  if (file.target.empty() || file.source.empty()) {
    Problem(file.line, "[[file]] needs target and source");
    return;
  }
  // A [[file]] row has no kind, so the source's extension decides how it is made: .txt as an
  // article, .png as a picture, anything else copied.
  file.made_as = HasExtension(file.source, ".txt")   ? MadeAs::Article
                 : HasExtension(file.source, ".png") ? MadeAs::Picture
                                                     : MadeAs::Copy;
  extra_files_.push_back(std::move(file));
}

// Runs over the rows in document order, before Read sorts them, so that of two rows with one index
// the later one is reported. The first loop has to finish before the second, as a submenu may lead
// to a menu whose rows come further down.
void SourceReader::CheckMenus() {
  std::map<int, int> first_line;  // index -> line of its first row
  std::map<int, int> count;       // menu -> entries
  for (const Entry& e : entries_) {
    // emplace leaves an existing line in place, so a third use of an index still points to the
    // first.
    auto [it, fresh] = first_line.emplace(e.row.index, e.line);
    if (!fresh)
      Problem(e.line, "index " + std::to_string(e.row.index) + " is used twice (first on line " +
                          std::to_string(it->second) + ")");
    // Compared with == and not >, so a menu is reported once, at the first row beyond the limit,
    // however many follow.
    if (++count[e.row.menu] == kMaxMenuEntries + 1)
      Problem(e.line, "menu " + std::to_string(e.row.menu) + " has more than " + std::to_string(kMaxMenuEntries) +
                          " entries; the menu box shows only 20");
  }
  // Only asked when there are entries; an issue without any gets just the problem below.
  if (!entries_.empty() && count.find(1) == count.end())
    Problem(0, "menu 1, the root menu, has no entries");
  if (entries_.empty()) Problem(0, "the issue has no [[entry]]");
  for (const Entry& e : entries_) {
    if (e.row.kind == kSubmenu) {
      // Can be dereferenced because ReadEntry keeps a submenu row only if ReadDecimalTarget
      // accepted its target.
      const int menu = *ReadDecimalTarget(e.row.target);
      if (count.find(menu) == count.end())
        Problem(e.target_line, "the submenu entry leads to menu " + std::to_string(menu) + ", which has no entries");
    }
    if ((e.row.kind == kAlignment || e.row.kind == kBackdrop) && count.find(kSettingsMenu) == count.end())
      Problem(e.line, "an " + KindName(e.row.kind) + " entry returns to menu 9, the settings menu, which has no entries");
    // Could not be tested while reading the row, when the [issue] table may not have been read
    // yet.
    if (KindIsPicture(e.row.kind) && !contents_.has_pictures)
      Problem(e.line, "a " + KindName(e.row.kind) + " entry in an issue without pictures (set pictures = true in [issue])");
  }
  // Only menus with entries are checked, since the others are never filled. With { 17 = 9 }, rows
  // in menu 17 require rows in menu 9; a parent of 0 leads to no menu and needs nothing.
  for (int menu = 1; menu <= kContentsMenus; ++menu) {
    const int parent = contents_.parents[menu - 1];
    if (parent != 0 && count.find(menu) != count.end() && count.find(parent) == count.end())
      Problem(0, "Esc in menu " + std::to_string(menu) + " leads to menu " + std::to_string(parent) +
                     ", which has no entries");
  }
  if (!contents_.title_pictures.empty() && !contents_.has_pictures)
    Problem(pictures_line_, "title_pictures in an issue without pictures (set pictures = true in [issue])");
}

// Keeps one record for each target, compared without regard to ASCII case. Two different sources
// are a problem; a record without a source is replaced whole by one that has it; otherwise the
// first stays. GFX\GFX6.PCX from a series, followed by a [[file]] row with a source, ends up as
// the [[file]] record.
void SourceReader::AddFile(IssueFile file) {
  for (IssueFile& f : files_) {
    if (Folded(f.target) != Folded(file.target)) continue;
    if (!file.source.empty() && !f.source.empty() && file.source != f.source)
      Problem(file.line, "the file '" + cwi2::ToUtf8(file.target) + "' is made twice (also on line " +
                             std::to_string(f.line) + ")");
    else if (f.source.empty() && !file.source.empty())
      f = std::move(file);
    return;
  }
  files_.push_back(std::move(file));
}

// The steps depend on their order: defaults, reading, menu checks, sorting, file list, and the
// problems last of all.
SourceResult SourceReader::Read(std::string_view text) {
  // Set before [issue] is read, because ReadParents overwrites single menus only.
  contents_.parents = DefaultParents();
  toml::table root;
  // After a syntax error there is no tree to check, so that one problem is the whole result.
  try {
    root = toml::parse(text, std::string_view("issue.toml"));
  } catch (const toml::parse_error& e) {
    SourceResult result;
    result.problems.push_back({static_cast<int>(e.source().begin.line), std::string(e.description())});
    return result;
  }
  bool has_issue = false;
  // A toml::table is walked in key order, so the entries are read before [issue] wherever they
  // stand in the text.
  for (auto&& [key, node] : root) {
    const std::string_view k = key.str();
    if (k == "issue" && node.is_table()) {
      has_issue = true;
      ReadIssue(*node.as_table(), LineOf(node));
    } else if ((k == "entry" || k == "file") && node.is_array_of_tables()) {
      // is_array_of_tables has made certain that each item is a table, so as_table cannot give
      // null below.
      for (const toml::node& item : *node.as_array()) {
        if (k == "entry")
          ReadEntry(*item.as_table());
        else
          ReadFile(*item.as_table());
      }
    } else if (k == "issue" || k == "entry" || k == "file") {
      Problem(node, k == "issue" ? "issue must be the table [issue]" : "write " + std::string(k) + " as [[" + std::string(k) + "]] rows");
    } else {
      Problem(node, "issue.toml has no part '" + std::string(k) + "' (only [issue], [[entry]] and [[file]])");
    }
  }
  if (!has_issue) Problem(1, "issue.toml needs an [issue] table");
  CheckMenus();

  // Both the rows and the files made from them come out in index order, wherever they stood in
  // issue.toml.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.row.index < b.row.index; });
  for (const Entry& e : entries_) {
    const std::uint8_t kind = e.row.kind;
    if (KindIsArticle(kind))
      AddFile({e.row.target, e.source, MadeAs::Article, e.line, e.row.index});
    if (KindIsPicture(kind))
      AddFile({e.row.target, e.source, MadeAs::Picture, e.line, e.row.index});
    if (kind == kArticleWithPicture) {
      // A target TXT\CIKK gives the text TXT\CIKK1 and its picture TXT\CIKK2, each with its own
      // source.
      AddFile({e.row.target + "1", e.source, MadeAs::Article, e.line, e.row.index});
      AddFile({e.row.target + "2", e.picture_source, MadeAs::AttachedPicture, e.line, e.row.index});
    }
    if (kind == kSeries)
      for (std::string_view name : kSeriesFollowers) AddFile({std::string(name), "", MadeAs::Picture, e.line, e.row.index});
  }
  // Comes after the entries, so their files lead the list and those still without a source can be
  // completed from here.
  for (IssueFile& f : extra_files_) AddFile(std::move(f));

  SourceResult result;
  // Sorted only now because AddFile may have reported problems too. The sort is stable, so
  // problems on one line keep the order in which they were found.
  std::stable_sort(problems_.begin(), problems_.end(),
                   [](const SourceProblem& a, const SourceProblem& b) { return a.line < b.line; });
  result.problems = std::move(problems_);
  // One problem is enough to withhold the source; callers test result.source to tell success from
  // failure.
  if (!result.problems.empty()) return result;
  IssueSource source;
  for (const Entry& e : entries_) source.contents.entries.push_back(e.row);
  source.contents.name = contents_.name;
  source.contents.backdrop = contents_.backdrop;
  source.contents.backdrop_alt = contents_.backdrop_alt;
  source.contents.settings_file = contents_.settings_file;
  source.contents.has_pictures = contents_.has_pictures;
  source.contents.title_pictures = contents_.title_pictures;
  source.contents.parents = contents_.parents;
  source.contents.scroller = contents_.scroller;
  source.files = std::move(files_);
  result.source = std::move(source);
  return result;
}

}  // namespace

// Splits at backslashes and tests every part as an 8.3 name; folders follow the same rule.
// GFX\GFX4.PCX gives GFX without an extension, then GFX4 and PCX. A doubled or trailing backslash
// leaves an empty part and is refused.
bool IsDosPath(std::string_view name) {
  if (name.empty() || name.front() == '\\' || name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('\\', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The first dot separates the extension, so a second one ends up inside it: A.B.C has the
    // extension B.C, which is short enough but refused for its dot.
    const std::size_t dot = part.find('.');
    const std::string_view stem = part.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : part.substr(dot + 1);
    // The parts "." and ".." have an empty stem and fail here, so a path cannot climb out of its
    // folder.
    if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
    // The cast matters where char is signed: accented CWI-2 letters above 127 would be negative
    // and be taken for control characters.
    for (char c : part)
      if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '*' || c == '?' || c == '"' || c == '<' ||
          c == '>' || c == '|')
        return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool IsRelativePath(std::string_view path) {
  return !path.empty() && path.front() != '/' && path.find('\0') == std::string_view::npos;
}

// Each call gets a fresh reader, so nothing carries over from one text to the next.
SourceResult ReadIssueSource(std::string_view toml_text) { return SourceReader().Read(toml_text); }

}  // namespace issues
