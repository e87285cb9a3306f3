// The table of contents as data, and its contents file.
#include "issues/contents.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "issues/issue_table.h"
#include "platform/cwi2.h"

namespace issues {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'K', 'V', 'T', 'O', 'C', '\r', '\n', 0x1A};
constexpr std::uint8_t kFlagPictures = 0x01;
constexpr std::uint8_t kFlagNoIntro = 0x02;
constexpr std::size_t kTitleColumns = 80;

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB at a time; the contents file is far smaller.
  crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
  return static_cast<std::uint32_t>(crc);
}

// One byte holds the length, so the caller must keep the text to 255 characters.
void PutCounted(std::vector<std::uint8_t>& out, std::string_view text) {
  out.push_back(static_cast<std::uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Reads the file front to back; the first failure stays and every later read fails.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool at_end() const { return pos_ == bytes_.size(); }
  void Fail(std::string why) {
    // Keeps the first reason, because what fails after it is only a consequence.
    if (error_.empty()) error_ = std::move(why);
  }
  std::uint8_t Byte(const char* what) {
    if (!ok()) return 0;
    if (pos_ >= bytes_.size()) {
      Fail(std::string("the file ends inside ") + what);
      return 0;
    }
    return bytes_[pos_++];
  }
  // A byte that must lie in lo..hi.
  std::uint8_t Number(const char* what, unsigned lo, unsigned hi) {
    const std::uint8_t v = Byte(what);
    // An out-of-range value is still returned, so callers test ok() before they rely on it. The
    // ok() here keeps the 0 that a failed Byte returns from being judged as a value.
    if (ok() && (v < lo || v > hi))
      Fail(std::string(what) + " is " + std::to_string(v) + ", not " + std::to_string(lo) + " to " +
           std::to_string(hi));
    return v;
  }
  std::string Chars(const char* what, std::size_t n) {
    if (!ok()) return {};
    // pos_ never passes the size, so this subtraction cannot wrap, while pos_ + n could for a huge
    // n.
    if (bytes_.size() - pos_ < n) {
      Fail(std::string("the file ends inside ") + what);
      return {};
    }
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  std::string Counted(const char* what, std::size_t lo, std::size_t hi) {
    // Any length byte is accepted first so that the range message below can speak of characters.
    // After a failure Chars returns an empty string and the position stays put.
    const std::size_t n = Number(what, 0, 255);
    if (ok() && (n < lo || n > hi))
      Fail(std::string(what) + " has " + std::to_string(n) + " characters, not " + std::to_string(lo) + " to " +
           std::to_string(hi));
    return Chars(what, n);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Splits at the first dot: "RODO9.CFG" gives the stem "RODO9" and the extension "CFG", and a name
// without a dot is all stem. "A.B.C" passes the length tests with the extension "B.C" and is
// refused only by the last line, which looks for a second dot.
bool ValidSettingsName(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  const std::size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || ext.size() > 3) return false;
  // The cast matters where char is signed: characters above 127 would otherwise be negative and
  // count as control characters.
  for (char c : name)
    if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) <= ' ') return false;
  return ext.find('.') == std::string_view::npos;
}

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::optional<std::uint8_t> ReadDecimalTarget(std::string_view target) {
  std::size_t i = 0;
  while (i < target.size() && target[i] == ' ') ++i;
  if (i == target.size()) return std::nullopt;
  unsigned value = 0;
  for (; i < target.size(); ++i) {
    const auto ch = static_cast<unsigned char>(target[i]);
    if (ch < '0' || ch > '9') return std::nullopt;
    // Masking at each step gives the value modulo 256 and keeps a long row of digits from
    // overflowing. "257" goes 2, 25, 257 and ends as 1, so it passes as menu 1.
    value = (value * 10 + (ch - '0')) & 0xFF;  // kept as an 8-bit number
  }
  return static_cast<std::uint8_t>(value);
}

std::string CentredTitleText(std::string_view name) {
  name = name.substr(0, kTitleColumns);
  std::string line(kTitleColumns, ' ');
  // A name of 15 characters gets (80 - 15 + 1) / 2 = 33 blanks before it and 32 after it; when the
  // blanks are odd in number, the extra one goes in front. Blanks and name never exceed 80
  // together, so the replacement keeps the line's length.
  const std::size_t blanks = (kTitleColumns - name.size() + 1) / 2;
  line.replace(blanks, name.size(), name);
  return line.substr(0, kTitleColumns);
}

std::string LeftTitleText(std::string_view name) {
  // The leading blank takes one column, which leaves 79 for the name.
  name = name.substr(0, kTitleColumns - 1);
  std::string line(kTitleColumns, ' ');
  line.replace(1, name.size(), name);
  return line;
}

std::array<std::uint8_t, kContentsMenus> DefaultParents() {
  std::array<std::uint8_t, kContentsMenus> parents;
  parents.fill(1);
  parents[0] = 0;
  return parents;
}

// Adds up the shares until the sum reaches r. With shares of 30 and 70, r = 30 gives the first
// picture and r = 31 the second. An r above the total falls through to the last picture. The
// returned view points into contents, which must outlive it.
std::optional<std::string_view> TitlePictureFor(const IssueContents& contents, std::uint32_t r) {
  if (contents.title_pictures.empty()) return std::nullopt;
  std::uint32_t upto = 0;
  for (const TitlePicture& picture : contents.title_pictures) {
    upto += picture.percent;
    if (r <= upto) return picture.file;
  }
  return contents.title_pictures.back().file;
}

// The order of the fields must stay the same as in ReadContents. Nothing is checked here: lengths
// and counts are cut to a byte and entries go out in the order they stand, so the caller must
// bring a table within the format's limits, with increasing indexes, or ReadContents may refuse
// the result.
std::vector<std::uint8_t> WriteContents(const IssueContents& c) {
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  out.push_back(kContentsVersion);
  // The intro bit is stored inverted: an issue with pictures and an intro writes 0x01, one with
  // neither writes 0x02.
  out.push_back(static_cast<std::uint8_t>((c.has_pictures ? kFlagPictures : 0) | (c.has_intro ? 0 : kFlagNoIntro)));
  PutCounted(out, c.name);
  PutCounted(out, c.backdrop);
  PutCounted(out, c.backdrop_alt);
  PutCounted(out, c.settings_file);
  out.push_back(static_cast<std::uint8_t>(c.title_pictures.size()));
  for (const TitlePicture& picture : c.title_pictures) {
    PutCounted(out, picture.file);
    out.push_back(picture.percent);
  }
  out.insert(out.end(), c.parents.begin(), c.parents.end());
  out.push_back(c.scroller ? 1 : 0);
  // These texts carry no length bytes; ReadContents cuts them by kScrollerLengths, so each must
  // have exactly its length there.
  if (c.scroller)
    for (const std::string& text : *c.scroller) out.insert(out.end(), text.begin(), text.end());
  out.push_back(static_cast<std::uint8_t>(c.entries.size()));
  for (const ContentsEntry& e : c.entries) {
    out.push_back(static_cast<std::uint8_t>(e.index));
    out.push_back(e.kind);
    out.push_back(e.menu);
    PutCounted(out, e.title);
    PutCounted(out, e.target);
  }
  // Must be computed before the four check bytes are appended, since it covers all that out holds
  // at this point. A sum of 0x12345678 is written as 78, 56, 34, 12.
  const std::uint32_t crc = Crc32(out);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return out;
}

ContentsResult ReadContents(std::span<const std::uint8_t> bytes) {
  ContentsResult result;
  if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
    result.error = "not a contents file (its first bytes are not \"KVTOC\")";
    return result;
  }
  if (bytes.size() > kMaxContentsBytes) {
    result.error = "the file is " + std::to_string(bytes.size()) + " bytes, more than a contents file can hold";
    return result;
  }
  // 8 bytes of magic, 1 of version and 4 of check make 13, the least that lets the version byte be
  // read and the check be split off below.
  if (bytes.size() < kMagic.size() + 1 + 4) {
    result.error = "the file ends inside its header";
    return result;
  }
  // Tested before the check sum, so that a file of another version is reported as that and not as
  // damaged.
  if (bytes[kMagic.size()] != kContentsVersion) {
    result.error = "version " + std::to_string(bytes[kMagic.size()]) + " of the contents file; this program reads version " +
                   std::to_string(kContentsVersion);
    return result;
  }
  const std::size_t body = bytes.size() - 4;
  const std::uint32_t stored = static_cast<std::uint32_t>(bytes[body]) | (static_cast<std::uint32_t>(bytes[body + 1]) << 8) |
                               (static_cast<std::uint32_t>(bytes[body + 2]) << 16) |
                               (static_cast<std::uint32_t>(bytes[body + 3]) << 24);
  // Comparing the sum before any field is read lets a changed byte be reported as damage instead
  // of as some odd field value.
  if (stored != Crc32(bytes.first(body))) {
    result.error = "the file is damaged (its check sum does not match)";
    return result;
  }

  // The reader gets the bytes without the check, so at_end() means that the entries reach exactly
  // up to it. The next line steps over the magic and version already tested above.
  Reader in(bytes.first(body));
  in.Chars("the header", kMagic.size() + 1);
  IssueContents c;
  const std::uint8_t flags = in.Byte("the header");
  if (in.ok() && (flags & ~(kFlagPictures | kFlagNoIntro)) != 0) in.Fail("unknown flags in the header");
  c.has_pictures = (flags & kFlagPictures) != 0;
  c.has_intro = (flags & kFlagNoIntro) == 0;
  c.name = in.Counted("the name", 1, kMaxNameLength);
  c.backdrop = in.Counted("the backdrop text", 1, kMaxBackdropLength);
  c.backdrop_alt = in.Counted("the alternative backdrop text", 0, kMaxBackdropLength);
  c.settings_file = in.Counted("the settings file name", 1, 12);
  if (in.ok() && !ValidSettingsName(c.settings_file)) in.Fail("the settings file name is not an 8.3 name");
  const int pictures = in.Number("the number of title pictures", 0, kMaxTitlePictures);
  unsigned share = 0;
  // An out-of-range count is still returned by Number, so it is the ok() test that keeps the loop
  // from running on it.
  for (int i = 0; i < pictures && in.ok(); ++i) {
    TitlePicture picture;
    picture.file = in.Counted("a title picture's name", 1, kMaxDosNameLength);
    picture.percent = in.Number("a title picture's share", 1, 100);
    share += picture.percent;
    c.title_pictures.push_back(std::move(picture));
  }
  // With a sum of exactly 100, TitlePictureFor finds a picture by its share for every r from 1 to
  // 100.
  if (in.ok() && pictures > 0 && share != 100)
    in.Fail("the title pictures' shares add up to " + std::to_string(share) + ", not 100");
  for (int menu = 0; menu < kContentsMenus && in.ok(); ++menu)
    c.parents[menu] = in.Number("a parent menu", 0, kContentsMenus);
  if (in.Number("the scroller flag", 0, 1) == 1) {
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      texts[i] = in.Chars("the scroller texts", kScrollerLengths[i]);
      if (in.ok() && texts[i].find('$') != std::string::npos) in.Fail("a scroller text holds a \"$\"");
    }
    c.scroller = std::move(texts);
  }
  const int count = in.Number("the number of entries", 0, kContentsEntries);
  int last_index = 0;
  for (int i = 0; i < count && in.ok(); ++i) {
    ContentsEntry e;
    e.index = in.Number("an entry index", 1, kContentsEntries);
    // Starting from 0, each index must exceed the one before, which also rules out duplicates: 1,
    // 3, 3 fails at the third entry.
    if (in.ok() && e.index <= last_index) in.Fail("the entry indexes do not increase");
    last_index = e.index;
    e.kind = in.Number("an entry kind", 1, kLastKind);
    e.menu = in.Number("an entry's menu", 1, kContentsMenus);
    e.title = in.Counted("an entry title", 0, kMaxTitleLength);
    e.target = in.Counted("an entry target", 0, kMaxTargetLength);
    c.entries.push_back(std::move(e));
  }
  if (in.ok() && !in.at_end()) in.Fail("bytes follow the last entry");
  // The failures of all the fields above end up here. The result's contents stay empty, so a
  // half-read table is never returned.
  if (!in.ok()) {
    result.error = in.error();
    return result;
  }
  result.contents = std::move(c);
  return result;
}

// Takes the name part by part between backslashes. "GFX\GFX1.PCX" gives "GFX", then the stem
// "GFX1" with the extension "PCX". The parts "." and ".." have an empty stem, as does the empty
// part after a trailing backslash, so all of these are refused.
bool IsDosPath(std::string_view name) {
  if (name.empty() || name.front() == '\\' || name.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find('\\', start);
    const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const std::size_t dot = part.find('.');
    const std::string_view stem = part.substr(0, dot);
    const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : part.substr(dot + 1);
    if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) return false;
    for (char c : part)
      if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '*' || c == '?' || c == '"' || c == '<' ||
          c == '>' || c == '|')
        return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

namespace {

constexpr std::uint8_t kSettingsMenu = 9;  // where alignment and backdrop entries return

bool KindHasNoTarget(std::uint8_t kind) {
  return kind == kKindExit || kind == kKindColourSetup || kind == kKindLoadSettings || kind == kKindSaveSettings ||
         kind == kKindDefaults;
}
bool KindIsPicture(std::uint8_t kind) { return kind == kKindPicture || kind == kKindPictureSeries; }

std::string Quoted(std::string_view cwi) { return "'" + cwi2::ToUtf8(cwi) + "'"; }

// The problem with an entry's target for its kind, "" when there is none; `entries_in`
// counts each menu's entries. Decimal targets are read as the menu loop reads them.
std::string TargetProblem(const ContentsEntry& e, const std::array<int, kContentsMenus + 1>& entries_in) {
  const std::string& t = e.target;
  if (KindHasNoTarget(e.kind)) return t.empty() ? "" : "an entry of kind " + std::to_string(e.kind) + " has no target, not " + Quoted(t);
  switch (e.kind) {
    case kKindSubmenu: {
      const std::optional<std::uint8_t> menu = ReadDecimalTarget(t);
      // The range test must come before the count is looked up, because the number is the index
      // into entries_in.
      if (!menu || !IsMenuNumber(*menu))
        return "the target of a submenu entry must be a menu number from 1 to 100, not " + Quoted(t);
      if (entries_in[*menu] == 0) return "the submenu entry leads to menu " + std::to_string(*menu) + ", which has no entries";
      return "";
    }
    case kKindAlignment:
    case kKindBackdrop: {
      const std::optional<std::uint8_t> value = ReadDecimalTarget(t);
      if (!value || (*value != 1 && *value != 2))
        return "the target of an " + std::string(e.kind == kKindAlignment ? "alignment" : "backdrop") +
               " entry must be 1 or 2, not " + Quoted(t);
      if (entries_in[kSettingsMenu] == 0) return "the entry returns to menu 9, the settings menu, which has no entries";
      return "";
    }
    case kKindArticleWithPicture:
      // The test runs on the name with "1" added. A stem of eight characters without an extension
      // fails, as it would grow to nine, while "A.PC" passes as "A.PC1".
      return IsDosPath(t + "1") ? "" : "the target of an article with a picture must be a stem that is a DOS file name with \"1\" after it, not " + Quoted(t);
    default:
      return IsDosPath(t) ? "" : "the target must be a DOS file name inside the issue, not " + Quoted(t);
  }
}

}  // namespace

// Works in stages that rely on each other: ranges and counts per menu, then targets and parents,
// then a walk through the menus. Problems are collected rather than stopping at the first; those
// about the whole table carry entry index 0.
std::vector<ContentsProblem> CheckContents(const IssueContents& c) {
  std::vector<ContentsProblem> problems;
  auto table = [&problems](std::string reason) { problems.push_back({0, std::move(reason)}); };
  if (c.entries.empty()) table("the table has no entries");

  // Entries per menu; index 0 of the array is unused.
  std::array<int, kContentsMenus + 1> entries_in{};
  std::array<bool, kContentsEntries + 1> index_used{};
  bool ranges_ok = true;
  for (const ContentsEntry& e : c.entries) {
    // An entry that fails here is skipped before its index and menu are used to index the arrays
    // below.
    if (e.index < 1 || e.index > kContentsEntries || e.kind < 1 || e.kind > kLastKind || !IsMenuNumber(e.menu)) {
      problems.push_back({e.index, "index " + std::to_string(e.index) + ", kind " + std::to_string(e.kind) + ", menu " +
                                       std::to_string(e.menu) + ": not an entry the reader has"});
      ranges_ok = false;
      continue;
    }
    if (index_used[static_cast<std::size_t>(e.index)]) problems.push_back({e.index, "the index is used twice"});
    index_used[static_cast<std::size_t>(e.index)] = true;
    // Comparing for equality reports a crowded menu once, at its 21st entry, and not again at the
    // 22nd.
    if (++entries_in[e.menu] == kMaxMenuEntries + 1)
      table("menu " + std::to_string(e.menu) + " has more than " + std::to_string(kMaxMenuEntries) +
            " entries; the menu box shows only " + std::to_string(kMaxMenuEntries));
  }
  // Skipped entries are missing from the counts, so going on could call a menu empty that is not.
  if (!ranges_ok) return problems;

  if (!c.entries.empty() && entries_in[kRootMenu] == 0) table("menu 1, the root menu, has no entries");
  // Needs the finished counts, because a submenu entry may lead to a menu whose entries come later
  // in the table.
  for (const ContentsEntry& e : c.entries) {
    std::string why = TargetProblem(e, entries_in);
    if (why.empty() && KindIsPicture(e.kind) && !c.has_pictures) why = "a picture entry in an issue without pictures";
    if (!why.empty()) problems.push_back({e.index, std::move(why)});
  }
  if (SameNameAnyCase(c.settings_file, kContentsFileName))
    table("the settings file is the contents file " + std::string(kContentsFileName) + ": saving the settings would end the issue");
  if (!c.title_pictures.empty() && !c.has_pictures) table("title pictures in an issue without pictures");
  for (const TitlePicture& p : c.title_pictures)
    if (!IsDosPath(p.file)) table("the title picture " + Quoted(p.file) + " is not a DOS file name inside the issue");
  for (int menu = 1; menu <= kContentsMenus; ++menu) {
    const int parent = c.parents[static_cast<std::size_t>(menu - 1)];
    // Menus without entries are passed over, so the default parents of unused menus raise no
    // problem.
    if (entries_in[menu] > 0 && parent != 0 && (!IsMenuNumber(parent) || entries_in[parent] == 0))
      table("Esc in menu " + std::to_string(menu) + " leads to menu " + std::to_string(parent) + ", which has no entries");
  }

  // The menus the reader reaches from the root: by submenu entries, by alignment and
  // backdrop entries (menu 9) and by Esc; whether one of them lets the reader be left.
  if (problems.empty()) {
    std::array<bool, kContentsMenus + 1> reached{};
    std::vector<int> todo{kRootMenu};
    reached[kRootMenu] = true;
    bool way_out = false;
    auto reach = [&](int menu) {
      if (IsMenuNumber(menu) && !reached[static_cast<std::size_t>(menu)]) {
        // Marked when queued, not when visited, so that a menu enters the list once and the walk
        // ends even where menus lead to each other in a circle.
        reached[static_cast<std::size_t>(menu)] = true;
        todo.push_back(menu);
      }
    };
    while (!todo.empty()) {
      const int menu = todo.back();
      todo.pop_back();
      const int parent = c.parents[static_cast<std::size_t>(menu - 1)];
      // With the default parents this already holds for menu 1, where the walk begins, so only a
      // table that changes that parent depends on another way out.
      if (parent == 0) way_out = true;
      reach(parent);
      for (const ContentsEntry& e : c.entries) {
        if (e.menu != menu) continue;
        if (e.kind == kKindExit) way_out = true;
        if (e.kind == kKindSubmenu) reach(*ReadDecimalTarget(e.target));
        if (e.kind == kKindAlignment || e.kind == kKindBackdrop) reach(kSettingsMenu);
      }
    }
    if (!way_out) table("the reader cannot be left: no menu it reaches holds an exit entry or leads out on Esc (parent 0)");
  }
  return problems;
}

std::string DescribeProblem(const ContentsProblem& problem) {
  return problem.entry_index == 0 ? problem.reason : "entry " + std::to_string(problem.entry_index) + ": " + problem.reason;
}

bool SameNameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// Returns the name as the directory spells it, because the host may tell upper from lower case. If
// several entries match, the first one readdir yields wins. A directory that cannot be opened
// gives "", just like one without a match.
std::string FindEntryAnyCase(const std::string& dir, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return {};
  while (const dirent* entry = readdir(d.get()))
    if (SameNameAnyCase(entry->d_name, name)) return entry->d_name;
  return {};
}

std::string FindContentsFile(const std::string& dir) {
  const std::string name = FindEntryAnyCase(dir, kContentsFileName);
  return name.empty() ? std::string() : dir + "/" + name;
}

namespace {

ContentsResult Refused(std::string path, std::string reason) {
  ContentsResult result;
  // The joined line is built first, since path and reason are moved from right after it.
  result.error = path + ": " + reason;
  result.path = std::move(path);
  result.reason = std::move(reason);
  return result;
}

}  // namespace

ContentsResult LoadIssueContents(const std::string& dir) {
  const std::string path = FindContentsFile(dir);
  if (path.empty()) return Refused(dir, "no " + std::string(kContentsFileName) + " (the issue's table of contents, made by kelvarondis-tool build)");
  // O_NONBLOCK keeps the open from waiting on a named pipe without a writer, and O_NOFOLLOW makes
  // it fail when the last part of the path is a symbolic link.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Refused(path, std::strerror(errno));
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file tested is the one that is read even
  // if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Refused(path, "not a regular file");
  }
  // One byte more than the limit, so that a file that is too long fills the buffer and is refused
  // by ReadContents for its size instead of being cut to fit.
  std::vector<std::uint8_t> bytes(kMaxContentsBytes + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    // read may deliver less than asked for, so the loop goes on until end of file or a full
    // buffer, and an interrupted call is repeated.
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which may change errno.
      const int e = errno;
      close(fd);
      return Refused(path, std::strerror(e));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(got);
  ContentsResult result = ReadContents(bytes);
  if (!result.contents) return Refused(path, result.error);
  // ReadContents has only judged the form; this asks whether the menus work. Of three problems the
  // message gives the first and adds "(and 2 more problems)".
  const std::vector<ContentsProblem> problems = CheckContents(*result.contents);
  if (!problems.empty()) {
    std::string reason = "the reader cannot run this table: " + DescribeProblem(problems.front());
    if (problems.size() > 1)
      reason += " (and " + std::to_string(problems.size() - 1) + (problems.size() == 2 ? " more problem)" : " more problems)");
    return Refused(path, reason);
  }
  result.path = path;
  return result;
}

}  // namespace issues
