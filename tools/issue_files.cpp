// The files of an issue directory, found and read as the reader finds and reads them.
#include "tools/issue_files.h"

#include "issues/contents.h"

#include <xmp.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "articles/articles.h"
#include "articles/line_splitter.h"
#include "issues/issue_table.h"
#include "platform/cwi2.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "tools/file_kinds.h"
#include "tools/tool_io.h"

namespace tool {
namespace {

// Kept without trailing slashes, except when it is "/" itself, so that UseIssueDirectory can tell
// a repeated directory by a plain comparison.
std::string g_issue_dir;       // as the user gave it
// Serves as a path prefix in FindIssueFile, where the trailing "/" matters: "/x/iss2/A" must not
// count as lying inside "/x/iss". It is empty only until the first UseIssueDirectory.
std::string g_issue_dir_real;  // resolved, with a trailing "/"

std::string Str(std::uint64_t n) { return std::to_string(n); }

// Folds ASCII letters only. Bytes outside a to z, accented letters among them, pass through
// unchanged and so compare exactly.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Names are equal when they differ only in ASCII case or in the direction of their slashes:
// "gfx/gfx6.pcx" equals "GFX\GFX6.PCX". The sizes are compared first, so indexing b by a's length
// stays in range.
bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = FoldCase(a[i]), y = FoldCase(b[i]);
    if (x == '/') x = '\\';
    if (y == '/') y = '\\';
    if (x != y) return false;
  }
  return true;
}

// Given a null buffer, realpath allocates the result, so it is copied and then freed here. An
// empty string means that the path could not be resolved; callers must test for it.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string out = real;
  std::free(real);
  return out;
}

// Whether the issue directory holds a file of this name, in any case.
bool HasPlainFile(std::string_view dos_name) { return FindIssueFile(dos_name).found; }

// How many of the files `catalog` names, and not `other`, the directory holds.
int PresentOnlyIn(const issues::IssueCatalog& catalog, const issues::IssueCatalog& other);
// How many of the files of the issue's table the directory holds.
int PresentIn(const issues::IssueCatalog& catalog);

constexpr std::uint32_t kIntroTailLimit = 4096;  // the intro keeps the bytes behind the picture in 4096

}  // namespace

// ---- which issue ------------------------------------------------------------------------

bool ChooseIssue(const std::string& dir, const std::string& option, IssueChoice& choice, std::string& error) {
  // The signs are tried in falling rank: a contents file that matches no compiled issue (unless an
  // option is given), the option, the settings files, a contents file that matches a compiled
  // issue, and last the files present. The only failure is an option of another spelling.
  // UseIssueDirectory comes first because the lookups carry no directory of their own.
  choice = IssueChoice{};
  UseIssueDirectory(dir);
  choice.contents_file = HasPlainFile(kContentsFile);
  std::optional<issues::IssueId> compiled;
  if (choice.contents_file) {
    issues::ContentsResult read = issues::LoadIssueContents(dir);
    if (!read.contents) {
      // An unreadable contents file does not end the search. Its path and reason are kept in the
      // choice for the caller, and the weaker signs below decide.
      choice.contents_path = read.path;
      choice.contents_error = read.reason;
    } else if ((compiled = issues::CompiledIssueOf(*read.contents)); !compiled && option.empty()) {
      // The contents are moved out here, which is possible because CompiledIssueOf has already
      // looked at them and the function returns at once. With an option given this branch is not
      // taken, so the option overrides even a new issue's contents file.
      choice.contents = issues::CatalogFromContents(std::move(*read.contents), "new");
      choice.why = "by its contents file " + std::string(kContentsFile);
      return true;
    }
  }
  if (!option.empty()) {
    if (option == "ix" || option == "IX") choice.id = issues::IssueId::Ix;
    else if (option == "viii" || option == "VIII") choice.id = issues::IssueId::Viii;
    else {
      error = "--issue must be ix or viii, not '" + option + "'";
      return false;
    }
    choice.why = "as --issue says";
    return true;
  }
  const issues::IssueCatalog& ix = issues::Catalog(issues::IssueId::Ix);
  const issues::IssueCatalog& viii = issues::Catalog(issues::IssueId::Viii);
  const bool has_ix = HasPlainFile(ix.settings_file);
  const bool has_viii = HasPlainFile(viii.settings_file);
  const std::string ix_file = cwi2::ToUtf8(ix.settings_file), viii_file = cwi2::ToUtf8(viii.settings_file);
  if (has_ix && has_viii) {
    // Both settings files can be present, as issue IX's directory may hold issue VIII's files.
    // Issue IX then wins, and the reason tells the user how to get the other.
    choice.id = issues::IssueId::Ix;
    choice.why = "by its settings file " + ix_file + " (it holds " + viii_file + " too; --issue=viii chooses that)";
  } else if (has_ix) {
    choice.id = issues::IssueId::Ix;
    choice.why = "by its settings file " + ix_file;
  } else if (has_viii) {
    choice.id = issues::IssueId::Viii;
    choice.why = "by its settings file " + viii_file;
  } else if (compiled) {
    // Reached only when neither settings file is there, so a settings file outranks a contents
    // file that matches a compiled issue.
    choice.id = *compiled;
    choice.why = "by its contents file " + std::string(kContentsFile);
  } else {
    // No file names the issue. Issue VIII's files are a part of issue IX's: a directory
    // that holds none of the files only issue IX has (its pictures) is issue VIII.
    const std::string none = choice.contents_file
                                 ? "no " + ix_file + " or " + viii_file + "; " + std::string(kContentsFile) +
                                       " cannot be read"
                                 : "no " + ix_file + ", " + viii_file + " or " + std::string(kContentsFile);
    // The second half keeps an empty directory from passing as issue VIII. With 12 shared files
    // and nothing else the test reads 0 == 0 and 0 + 12 > 0, so VIII; with no known file it reads
    // 0 + 0 > 0, which is false, so IX.
    if (PresentOnlyIn(ix, viii) == 0 && PresentOnlyIn(viii, ix) + PresentIn(viii) > 0) {
      choice.id = issues::IssueId::Viii;
      choice.why = "by the files it holds (" + none + "; none of the pictures only issue IX has)";
    } else {
      choice.id = issues::IssueId::Ix;
      choice.why = "as nothing tells otherwise (" + none + "; --issue=viii chooses the other)";
    }
  }
  return true;
}

// For a new issue the reference leads into the choice's own contents, so the choice must stay
// alive and unchanged while the catalog is in use.
const issues::IssueCatalog& ChosenCatalog(const IssueChoice& choice) {
  return choice.contents ? choice.contents->catalog : issues::Catalog(choice.id);
}

std::string ChosenIssueName(const IssueChoice& choice) {
  if (choice.contents) return "a new issue";
  return choice.id == issues::IssueId::Ix ? "issue IX" : "issue VIII";
}

// Takes every --issue= argument out of args, so the caller's own parsing does not meet them.
// Without one the answer is issue IX, and with several the last wins: {"--issue=viii", "DIR"}
// leaves {"DIR"} and gives VIII. On a bad value the function stops there, with that argument still
// in the list.
bool TakeIssueOption(std::vector<std::string>& args, issues::IssueId& id, std::string& error) {
  id = issues::IssueId::Ix;
  for (auto it = args.begin(); it != args.end();) {
    if (it->rfind("--issue=", 0) != 0) {
      ++it;
      continue;
    }
    // 8 is the length of "--issue=".
    const std::string value = it->substr(8);
    if (value == "ix" || value == "IX") {
      id = issues::IssueId::Ix;
    } else if (value == "viii" || value == "VIII") {
      id = issues::IssueId::Viii;
    } else {
      error = "--issue must be ix or viii, not '" + value + "'";
      return false;
    }
    // erase returns the element after the removed one, so the iterator must not be advanced again,
    // or the next argument would be passed over.
    it = args.erase(it);
  }
  return true;
}

// ---- the issue's files --------------------------------------------------------------------

std::vector<issues::IssueRow> IssueRows(const issues::IssueCatalog& catalog) {
  // Copies the rows numbered 1 to 100 and puts them in order of their number; rows with other
  // numbers are dropped.
  std::vector<issues::IssueRow> rows;
  for (const issues::IssueRow& r : catalog.rows)
    if (r.index >= 1 && r.index <= 100) rows.push_back(r);
  // The sort is stable, so rows that share a number keep the order they have in the table.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const issues::IssueRow& a, const issues::IssueRow& b) { return a.index < b.index; });
  return rows;
}

std::vector<issues::IssueRow> MenuRows(const std::vector<issues::IssueRow>& rows, std::uint8_t menu) {
  // Expects the result of IssueRows and keeps its order. Rows of kind 0 are left out whatever menu
  // they name.
  std::vector<issues::IssueRow> out;
  for (const issues::IssueRow& r : rows)
    if (r.menu == menu && r.kind != 0) out.push_back(r);
  return out;
}

const char* RoleName(FileRole role) {
  switch (role) {
    case FileRole::Article: return "article";
    case FileRole::AttachedPicture: return "attached picture";
    case FileRole::Picture: return "picture";
    case FileRole::TitlePicture: return "title picture";
    case FileRole::IntroModule: return "the intro's music module";
    case FileRole::IntroPicture: return "the intro's picture";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a role is added without a name.
  return "file";
}

// A picture series row names just its first picture; IssueFiles adds these two after it.
std::vector<std::string> SeriesPictures() { return {"GFX\\GFX6.PCX", "GFX\\GFX7.PCX"}; }

// Lists the title pictures, then the files of the rows by number, then the intro's two files. A
// null catalog gives the intro's files alone. Index 0 marks a file that belongs to no row.
std::vector<NamedFile> IssueFiles(const issues::IssueCatalog* catalog) {
  std::vector<NamedFile> files;
  // The first mention of a file wins: a title picture that a row names again keeps the title role
  // and index 0, so each file is checked and reported once.
  auto add = [&files](std::string_view name, FileRole role, int index) {
    for (const NamedFile& f : files)
      if (SameDosName(f.dos_name, name)) return;
    files.push_back(NamedFile{std::string(name), role, index});
  };
  if (catalog != nullptr) {
    if (catalog->has_pictures)
      for (const issues::TitlePictureRow& picture : catalog->title_pictures)
        add(picture.file, FileRole::TitlePicture, 0);
    for (const issues::IssueRow& r : IssueRows(*catalog)) {
      const std::string target(r.target.view());
      switch (r.kind) {
        case issues::kKindArticle:
        case issues::kKindUnprintableArticle:
          add(target, FileRole::Article, r.index);
          break;
        case issues::kKindArticleWithPicture:
          // This kind stores a common stem in the table: a target "ABC" stands for the text "ABC1"
          // and the picture "ABC2".
          add(target + "1", FileRole::Article, r.index);
          add(target + "2", FileRole::AttachedPicture, r.index);
          break;
        case issues::kKindPicture:
          add(target, FileRole::Picture, r.index);
          break;
        case issues::kKindPictureSeries:
          add(target, FileRole::Picture, r.index);
          for (const std::string& name : SeriesPictures()) add(name, FileRole::Picture, r.index);
          break;
        // Rows of other kinds contribute no file.
        default:
          break;
      }
    }
  }
  if (catalog == nullptr || catalog->has_intro) {
    add(kIntroModule, FileRole::IntroModule, 0);
    add(kIntroPicture, FileRole::IntroPicture, 0);
  }
  return files;
}

namespace {
// Compares by name alone, ignoring roles, so a file counts as shared even if the two issues use it
// differently. FindIssueFile looks in the current directory, so UseIssueDirectory must have run.
int PresentOnlyIn(const issues::IssueCatalog& catalog, const issues::IssueCatalog& other) {
  const std::vector<NamedFile> others = IssueFiles(&other);
  int present = 0;
  for (const NamedFile& f : IssueFiles(&catalog)) {
    bool shared = false;
    for (const NamedFile& o : others) shared = shared || SameDosName(o.dos_name, f.dos_name);
    if (!shared && FindIssueFile(f.dos_name).found) ++present;
  }
  return present;
}

int PresentIn(const issues::IssueCatalog& catalog) {
  int present = 0;
  for (const NamedFile& f : IssueFiles(&catalog)) present += FindIssueFile(f.dos_name).found ? 1 : 0;
  return present;
}
}  // namespace

void UseIssueDirectory(const std::string& given) {
  // "DIR/" and "DIR" name the same files: paths are made without a doubled slash.
  std::string dir = given;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Repeated calls for one directory cost nothing. The second condition lets the very first call
  // through even for an empty name, which would otherwise equal the initial g_issue_dir.
  if (dir == g_issue_dir && !g_issue_dir_real.empty()) return;
  // The machine is started for its file lookup, so sound and mouse are switched off. FindIssueFile
  // relies on this set-up, as it hands pc::DosResolve nothing but the name.
  pc::MachineConfig config;
  config.issue_dir = dir;
  config.sound = false;
  config.mouse_installed = false;
  pc::PowerOn(config);
  g_issue_dir = dir;
  g_issue_dir_real = RealPath(dir);
  if (g_issue_dir_real.empty() || g_issue_dir_real.back() != '/') g_issue_dir_real += "/";
}

// A found file may still be outside: callers that read it must test both flags, as
// LocateForReading does. A path that cannot be resolved counts as outside too. With the directory
// "/x/iss/", the real path "/x/iss2/A" differs in its seventh character and is outside.
Located FindIssueFile(std::string_view dos_name) {
  Located where;
  where.path = pc::DosResolve(dos_name);
  where.found = !where.path.empty();
  if (!where.found) return where;
  // Links are followed only while they stay inside the issue directory.
  where.real = RealPath(where.path);
  where.outside = where.real.empty() || where.real.compare(0, g_issue_dir_real.size(), g_issue_dir_real) != 0;
  return where;
}

// Gives the path on disk for a found file. For a missing one it builds the path where the file was
// expected: "GFX\GFX6.PCX" in "issue" becomes "issue/GFX/GFX6.PCX".
std::string ShownName(std::string_view dos_name, const Located& where) {
  if (where.found) return where.path;
  std::string dir = g_issue_dir;
  // An empty directory gets no slash, since the name would then start at the root.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string name = cwi2::ToUtf8(dos_name);
  std::replace(name.begin(), name.end(), '\\', '/');
  return dir + name;
}

// ---- pictures -----------------------------------------------------------------------------

bool ScanPictureFile(const std::string& path, PictureScan& scan, std::string& error) {
  // Returns false only when the file cannot be read; what is wrong with the picture itself is left
  // to PictureFindings. The screen starts as colour 0, so parts the data does not reach keep that
  // colour.
  scan = PictureScan{};
  scan.screen.assign(pictures::kScreenBytes, 0);
  Input in;
  if (!in.Open(path, error)) return false;
  // The size must be known and the tail is skipped by seeking, neither of which a stream offers.
  if (in.is_stdin()) {
    error = "a picture is read from a file (its palette is at its end), not from standard input";
    return false;
  }
  scan.size = in.size();
  // The positions below are 32-bit, so a larger size would be cut by the cast.
  if (scan.size > UINT32_MAX) {
    error = Str(scan.size) + " bytes, larger than a DOS file can be";
    return false;
  }
  const auto size = static_cast<std::uint32_t>(scan.size);
  pictures::PcxReading reading;
  std::array<std::uint8_t, pictures::kReadChunkBytes> chunk{};
  std::uint32_t position = 0;
  while (position < size) {
    // With 100000 bytes in the file and position 60000, the skip is 100000 - 60000 - 768 = 39232,
    // which leaves exactly the last 768 bytes. The strict comparison makes each skip at least one
    // byte and stops a second one from following.
    if (pictures::PcxNeedsOnlyPalette(reading) && size - position > pictures::kPaletteBytes) {
      // The rest is tail; only the file's last 768 bytes are wanted.
      const std::uint32_t skip = size - position - pictures::kPaletteBytes;
      // The reading state, the position and the file offset must all move by the same amount.
      // Otherwise the tail count reported later would not match the file.
      pictures::SkipPcxTail(reading, skip);
      position += skip;
      if (!in.Seek(position, error)) return false;
    }
    const std::uint32_t want = std::min<std::uint32_t>(pictures::kReadChunkBytes, size - position);
    const long got = in.ReadFull(std::span(chunk.data(), want), error);
    if (got < 0) return false;
    // The start of the file is kept for the signature and header tests in PictureFindings.
    if (position == 0) scan.head.assign(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(got));
    // The size was taken at opening, so a short read means that the file has shrunk or cannot be
    // read to its end.
    if (static_cast<std::uint32_t>(got) != want) {
      error = "cannot read: the file ended early";
      return false;
    }
    pictures::FeedPcxChunk(reading, std::span<const std::uint8_t>(chunk.data(), want), scan.screen);
    position += want;
  }
  scan.line_length = reading.decoder.line_length;
  // The decoder's row is one ahead of the rows that are complete: row 121 means 120 rows.
  scan.rows = reading.decoder.row - 1;
  scan.tail_bytes = reading.tail_bytes;
  scan.has_palette = pictures::TakePcxPalette(reading, scan.palette);
  return true;
}

// Each finding is marked true for an error or false for a warning. Faults that make the later
// measurements meaningless return at once; the others are collected together.
std::vector<Finding> PictureFindings(const PictureScan& scan, bool intro) {
  std::vector<Finding> f;
  if (scan.size <= pictures::kPcxHeaderSize) {
    f.push_back({true, Str(scan.size) + " bytes: no picture data behind the 128-byte header"});
    return f;
  }
  // Tested before the PCX header, because the line length and rows decoded from PNG bytes say
  // nothing and would only bury the real reason.
  if (IsPngSignature(scan.head)) {
    f.push_back({true, "this is a PNG picture, not a PCX (kelvarondis-tool pcx converts it)"});
    return f;
  }
  if (!IsPcxHeader(scan.head))
    f.push_back({false, "the header is not a PCX header; the show decodes the bytes all the same"});
  if (scan.line_length == 0) {
    f.push_back({true, "the line length in the header is 0"});
    return f;
  }
  // A longer line ends the checks, while a shorter one is only a warning further down.
  if (scan.line_length > pictures::kScreenWidth) {
    f.push_back({true, "line length " + Str(scan.line_length) + "; the show draws lines of at most " +
                           Str(pictures::kScreenWidth)});
    return f;
  }
  // Missing rows and a missing palette are separate findings, so a file that is cut off can get
  // both. The tail tests exclude one another, and a tail of exactly the palette's size is enough.
  if (scan.rows < pictures::kScreenHeight)
    f.push_back({true, "the picture data ends after " + Str(static_cast<std::uint64_t>(scan.rows)) + " of " +
                           Str(pictures::kScreenHeight) + " rows"});
  if (scan.tail_bytes == 0)
    f.push_back({true, "no palette: nothing follows the picture data, so the picture stays black"});
  else if (scan.tail_bytes < pictures::kPaletteBytes)
    f.push_back({true, "no palette: " + Str(scan.tail_bytes) + " bytes follow the picture data, the palette needs " +
                           Str(pictures::kPaletteBytes)});
  else if (intro && scan.tail_bytes > kIntroTailLimit)
    f.push_back({false, Str(scan.tail_bytes) + " bytes follow the picture data; the intro expects at most " +
                            Str(kIntroTailLimit)});
  if (scan.line_length < pictures::kScreenWidth)
    f.push_back({false, "line length " + Str(scan.line_length) + ": the columns to its right show colour 0"});
  return f;
}

// Yields three bytes per pixel in the order of the screen. Without a palette the table stays zero
// and the whole picture comes out black.
std::vector<std::uint8_t> ShownRgb(const PictureScan& scan, bool mono) {
  std::array<std::uint8_t, 768> shown{};
  if (scan.has_palette) {
    for (int n = 0; n < 256; ++n) {
      const std::uint8_t* p = &scan.palette[static_cast<std::size_t>(n) * 3];
      for (int c = 0; c < 3; ++c) {
        // For mono the three parts are averaged, and the added 1 rounds to the nearest: 0, 0 and 2
        // give 3 / 3 = 1. The result is the same for all three channels.
        const unsigned v = mono ? (p[0] + p[1] + p[2] + 1u) / 3u : p[c];
        // The 6-bit DAC value shown at full 8-bit range.
        const unsigned dac = (v / 4) & 0x3F;
        // Adding 31, half of 63, rounds to the nearest. A palette value of 128 becomes 32 in the
        // DAC and (8160 + 31) / 63 = 130 here; 255 becomes 63 and comes back as 255.
        shown[static_cast<std::size_t>(n) * 3 + c] = static_cast<std::uint8_t>((dac * 255 + 31) / 63);
      }
    }
  }
  std::vector<std::uint8_t> rgb(scan.screen.size() * 3);
  for (std::size_t i = 0; i < scan.screen.size(); ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = shown[static_cast<std::size_t>(scan.screen[i]) * 3 + c];
  return rgb;
}

// ---- articles -----------------------------------------------------------------------------

namespace {

// The callback for StoredLineReader. The source must point to a pair of the open input and the
// string that receives a read error, and both must outlive the reader.
long ReadInputBlock(void* source, std::span<std::uint8_t> into) {
  auto* s = static_cast<std::pair<Input*, std::string*>*>(source);
  return s->first->Read(into, *s->second);
}

}  // namespace

// Reads the article line by line without holding it whole. All findings are warnings, since the
// reader can show the text anyway. each_line may be empty; otherwise it gets the decoded lines in
// order.
bool ScanArticleFile(const std::string& path, std::vector<Finding>& findings, std::string& error,
                     const std::function<void(const pc::PString<80>& shown)>& each_line) {
  Input in;
  if (!in.Open(path, error)) return false;
  std::pair<Input*, std::string*> source{&in, &error};
  articles::StoredLineReader lines(ReadInputBlock, &source);
  pc::PString<255> stored;
  std::uint64_t count = 0;
  bool empty = true;
  // The first line is always read, each further one only while text remains.
  do {
    ++count;
    std::size_t kept = 0;
    // n is the full stored length of the line, while kept is what fitted into the buffer, at most
    // 255, so the cast below loses nothing. The length findings must use n, or overlong lines
    // would go unnoticed.
    const std::size_t n = lines.ReadLine(std::span<std::uint8_t>(stored.chars.data(), stored.capacity()), kept);
    stored.length = static_cast<std::uint8_t>(kept);
    if (n > 0) empty = false;
    // Lines past the reader's limit are still counted and measured for the findings, but not
    // handed on.
    if (count <= static_cast<std::uint64_t>(articles::kMaxArticleLines) && each_line)
      each_line(articles::DecodeArticleLine(stored));
    const std::string where = "line " + Str(count) + ": ";
    if (n > kLoaderLineBytes)
      findings.push_back({false, where + Str(n) + " stored bytes; the reader reads the first " + Str(kLoaderLineBytes) +
                                     " and shows the last " + Str(kShownColumns) + " of those"});
    else if (n > kShownColumns)
      findings.push_back({false, where + Str(n) + " stored bytes; the viewer shows only the last " + Str(kShownColumns)});
  } while (!lines.AtEnd());
  // Tested before the verdicts on the whole file, because after a failed read the count covers
  // only a part of it. ReadInputBlock has passed the error string on to the input.
  if (lines.failed()) return false;
  // One line alone is not enough to call the article empty: a single line with text also gives a
  // count of 1.
  if (count == 1 && empty) findings.push_back({false, "the article is empty; the reader shows one blank line"});
  if (count > static_cast<std::uint64_t>(articles::kMaxArticleLines))
    findings.push_back({false, Str(count) + " lines; the reader reads only the first " +
                                   Str(static_cast<std::uint64_t>(articles::kMaxArticleLines))});
  return true;
}

// A file of the wrong size still returns true, with a finding. After a short read the vector is
// cut to the bytes that were read, so callers must not count on the full size.
bool ReadAttachedPicture(const std::string& path, std::vector<std::uint8_t>& bytes, std::vector<Finding>& findings,
                         std::string& error) {
  Input in;
  if (!in.Open(path, error)) return false;
  const std::size_t want = articles::kPictureBytes;
  bytes.assign(want, 0);
  const long got = in.ReadFull(bytes, error);
  if (got < 0) return false;
  bytes.resize(static_cast<std::size_t>(got));
  if (bytes.size() < want)
    findings.push_back({true, Str(bytes.size()) + " bytes; an attached picture has " + Str(want) +
                                  " (the rows behind them keep what was shown before)"});
  else if (in.size() > want)
    findings.push_back({false, Str(in.size()) + " bytes; the reader reads only the first " + Str(want)});
  return true;
}

// Returns false only if the file cannot be read. A module that is too large or cannot be played
// returns true with an error finding, so a caller must look at the findings as well.
bool ReadModule(const std::string& path, std::string& bytes, std::vector<Finding>& findings, std::string& error) {
  Input in;
  if (!in.Open(path, error)) return false;
  if (in.size() > kMaxModuleBytes) {
    findings.push_back({true, Str(in.size()) + " bytes; the intro loads no module of more than " +
                                  Str(kMaxModuleBytes) + " bytes"});
    // The size is checked before reading, so bytes is left as the caller passed it.
    return true;
  }
  if (!ReadInput(path, kMaxModuleBytes, bytes, error)) return false;
  xmp_context ctx = xmp_create_context();
  if (ctx == nullptr) {
    findings.push_back({true, "the module player could not start"});
    return true;
  }
  const int loaded = xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size()));
  if (loaded != 0) {
    // libxmp returns 0 on success and negated error codes otherwise, hence the minus sign.
    findings.push_back({true, loaded == -XMP_ERROR_FORMAT ? "not a music module the player can load"
                                                          : "the music module cannot be loaded"});
  } else {
    xmp_module_info info;
    // The info points into data the context owns, so the pattern count has to be looked at before
    // the module is released.
    xmp_get_module_info(ctx, &info);
    if (info.mod == nullptr || info.mod->len == 0) findings.push_back({true, "the music module has no patterns to play"});
    xmp_release_module(ctx);
  }
  // The context is freed whether or not the load worked; the module is released only after a
  // successful load.
  xmp_free_context(ctx);
  return true;
}

// Reads at most one settings record. A short file is returned at its real length with a warning,
// and bytes behind the record are reported but not returned.
bool ReadSettingsFile(const std::string& path, std::string& bytes, std::vector<Finding>& findings, std::string& error) {
  Input in;
  if (!in.Open(path, error)) return false;
  bytes.assign(kSettingsBytes, '\0');
  const long got = in.ReadFull(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()), error);
  if (got < 0) return false;
  bytes.resize(static_cast<std::size_t>(got));
  if (bytes.size() < kSettingsBytes)
    findings.push_back({false, Str(bytes.size()) + " bytes; a settings file has " + Str(kSettingsBytes) +
                                   ", so the reader builds the default colours instead"});
  else if (in.size() > kSettingsBytes)
    findings.push_back({false, Str(in.size()) + " bytes; the reader reads the first " + Str(kSettingsBytes)});
  return true;
}

}  // namespace tool

namespace tool {

// Fills where and shown even when it returns false, and has then already reported why. A link that
// leads outside is refused either way; exporting only raises the report from a warning to an
// error.
bool LocateForReading(Report& report, const NamedFile& file, bool exporting, Located& where, std::string& shown) {
  where = FindIssueFile(file.dos_name);
  shown = ShownName(file.dos_name, where);
  const std::string role = RoleName(file.role);
  if (!where.found) {
    report.Error(shown, role + " missing (" + cwi2::ToUtf8(file.dos_name) + ", in any case of its name)");
    return false;
  }
  if (where.outside) {
    const std::string to = where.real.empty() ? std::string("nowhere") : where.real;
    if (exporting)
      report.Error(shown, role + ": a link out of the issue directory (to " + to + "); not published");
    else
      report.Warning(shown, role + ": a link out of the issue directory (to " + to + "); not read");
    return false;
  }
  return true;
}

void ReportFindings(Report& report, const std::string& shown, const std::vector<Finding>& findings) {
  for (const Finding& f : findings) {
    if (f.error) report.Error(shown, f.reason);
    else report.Warning(shown, f.reason);
  }
}

// Returns the DOS names of the files that are missing, lead outside, cannot be read or have an
// error finding. Files with warnings alone are not in the list. One bad file does not stop the
// check of the rest.
std::vector<std::string> CheckIssueFiles(Report& report, const std::vector<NamedFile>& files, bool exporting) {
  std::vector<std::string> broken;
  for (const NamedFile& f : files) {
    Located where;
    std::string shown;
    if (!LocateForReading(report, f, exporting, where, shown)) {
      broken.push_back(f.dos_name);
      continue;
    }
    std::vector<Finding> findings;
    std::string error;
    bool read = true;
    switch (f.role) {
      case FileRole::Article: read = ScanArticleFile(where.path, findings, error); break;
      case FileRole::AttachedPicture: {
        std::vector<std::uint8_t> bytes;
        read = ReadAttachedPicture(where.path, bytes, findings, error);
        break;
      }
      case FileRole::Picture:
      case FileRole::TitlePicture:
      case FileRole::IntroPicture: {
        PictureScan scan;
        read = ScanPictureFile(where.path, scan, error);
        // The scan is judged only after a complete read, because a partial one would yield
        // findings about rows that were merely not reached.
        if (read) findings = PictureFindings(scan, f.role == FileRole::IntroPicture);
        break;
      }
      case FileRole::IntroModule: {
        std::string bytes;
        read = ReadModule(where.path, bytes, findings, error);
        break;
      }
    }
    if (!read) report.Error(shown, std::string(RoleName(f.role)) + ": " + error);
    // Reported even after a failed read, since an article may have gathered findings about its
    // earlier lines.
    ReportFindings(report, shown, findings);
    bool bad = !read;
    for (const Finding& x : findings) bad = bad || x.error;
    if (bad) broken.push_back(f.dos_name);
  }
  return broken;
}

// Returns the settings bytes for the caller to use, or an empty string when the file is missing,
// leads outside or cannot be read. A short file comes back short, with its warning reported.
std::string CheckSettings(Report& report, const issues::IssueCatalog& catalog, bool exporting) {
  // The role is only there to fill the structure; the messages below name the settings file
  // themselves.
  const NamedFile file{std::string(catalog.settings_file), FileRole::Article, 0};
  const Located where = FindIssueFile(file.dos_name);
  if (!where.found) return "";  // optional: the reader asks for the mode and builds the defaults
  const std::string shown = ShownName(file.dos_name, where);
  if (where.outside) {
    const std::string what = "the settings file is a link out of the issue directory (to " + where.real + "); not read";
    if (exporting) report.Error(shown, what);
    else report.Warning(shown, what);
    return "";
  }
  std::string bytes, error;
  std::vector<Finding> findings;
  if (!ReadSettingsFile(where.path, bytes, findings, error)) {
    report.Error(shown, "the settings file: " + error);
    return "";
  }
  ReportFindings(report, shown, findings);
  return bytes;
}

}  // namespace tool
