// What check and export share: which issue a directory holds, the files it must hold,
// found as the reader finds them (and never outside the directory), and read as the reader
// and the intro read them, in bounded memory, with what is wrong with each.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "issues/catalog.h"
#include "issues/issue_data.h"
#include "pictures/pcx_decoder.h"
#include "platform/pstring.h"

namespace tool {

// ---- which issue ------------------------------------------------------------------------

// The contents file of an issue made with kelvarondis-tool build.
inline constexpr std::string_view kContentsFile = "TARTALOM.TOC";

struct IssueChoice {
  issues::IssueId id = issues::IssueId::Ix;
  bool contents_file = false;  // the directory holds TARTALOM.TOC
  std::string why;             // "by its settings file RODO9.CFG", "as --issue says", ...
  // A new issue: the table of its contents file, which is neither issue IX's nor VIII's.
  std::shared_ptr<const issues::ContentsCatalog> contents;
  std::string contents_path, contents_error;  // TARTALOM.TOC, and why it could not be read
};
// The issue of the directory: --issue (`option`, "" when not given), else a contents file
// with a table of its own (a new issue), else its settings file, else a contents file with
// issue IX's or VIII's table; issue IX when nothing decides. False on a bad option value.
bool ChooseIssue(const std::string& dir, const std::string& option, IssueChoice& choice, std::string& error);
// The table the choice stands for.
const issues::IssueCatalog& ChosenCatalog(const IssueChoice& choice);
// "issue IX", "issue VIII" or "a new issue".
std::string ChosenIssueName(const IssueChoice& choice);

// --issue=ix|viii among the arguments: removed from `args` (issue IX when absent). False on
// a bad value.
bool TakeIssueOption(std::vector<std::string>& args, issues::IssueId& id, std::string& error);

// ---- the issue's files --------------------------------------------------------------------

// The issue table's rows (indexes 1 to 100 only, the range the menu box reads), in entry
// index order.
std::vector<issues::IssueRow> IssueRows(const issues::IssueCatalog& catalog);
// The rows of one menu, in the order the menu box lists them.
std::vector<issues::IssueRow> MenuRows(const std::vector<issues::IssueRow>& rows, std::uint8_t menu);

enum class FileRole : std::uint8_t {
  Article,
  AttachedPicture,  // the raw 40000-byte bitmap of an article-with-picture entry
  Picture,
  TitlePicture,     // shown at start-up
  IntroModule,
  IntroPicture,
};
const char* RoleName(FileRole role);

struct NamedFile {
  std::string dos_name;  // CWI-2, as the table has it ("DAT\BEVEZ.DAT")
  FileRole role;
  int entry_index = 0;   // the first entry that names it (0: start-up or the intro)
};

// Every file the issue needs: the title pictures, the files of the table's entries in
// entry index order, then the intro's module and picture (unless the issue has no intro);
// each name once.
std::vector<NamedFile> IssueFiles(const issues::IssueCatalog* catalog);
// The two pictures that follow a picture series' own.
std::vector<std::string> SeriesPictures();
inline constexpr std::string_view kIntroModule = "ZELMORI.MOD";
inline constexpr std::string_view kIntroPicture = "ZELMORI.PCX";

// The issue directory becomes the machine's current DOS directory, so that names are found
// exactly as the reader finds them (each part in any case).
void UseIssueDirectory(const std::string& dir);

// A DOS name found in the issue directory.
struct Located {
  bool found = false;
  std::string path;     // the host path ("" when not found)
  bool outside = false;  // a link that leads out of the issue directory: never read
  std::string real;      // where it leads, for the message
};
Located FindIssueFile(std::string_view dos_name);
// "DAT\BEVEZ.DAT" as the user knows it: the host path below the issue directory
// ("DIR/DAT/BEVEZ.DAT"), the DOS name when the file is not there.
std::string ShownName(std::string_view dos_name, const Located& where);

// ---- what is wrong with a file --------------------------------------------------------------

struct Finding {
  bool error = false;
  std::string reason;
};

// A picture file fed to the decoder as the show feeds it, in 4096-byte chunks, the rest
// behind the picture data skipped to the palette.
struct PictureScan {
  std::string head;             // the first bytes, for telling kinds apart
  std::uint64_t size = 0;
  std::uint16_t line_length = 0;
  int rows = 0;                 // complete rows stored, 0 to 200
  std::uint64_t tail_bytes = 0; // bytes behind the picture data
  bool has_palette = false;
  pictures::Palette palette{};
  std::vector<std::uint8_t> screen;  // 320 x 200
};
bool ScanPictureFile(const std::string& path, PictureScan& scan, std::string& error);
std::vector<Finding> PictureFindings(const PictureScan& scan, bool intro);
// The picture as the show puts it on the screen, 320 x 200 RGB: the palette through the
// 6-bit DAC, in grey levels when `mono`. A picture without a palette is black.
std::vector<std::uint8_t> ShownRgb(const PictureScan& scan, bool mono);

// An article read as the loader reads it, line by line: `each_line` gets every line the
// reader keeps, as the viewer shows it. False with `error` on a read error.
inline constexpr std::size_t kLoaderLineBytes = 255;
inline constexpr std::size_t kShownColumns = 80;
bool ScanArticleFile(const std::string& path, std::vector<Finding>& findings, std::string& error,
                     const std::function<void(const pc::PString<80>& shown)>& each_line = {});

// The attached picture's 40000 bytes (fewer when the file is short).
bool ReadAttachedPicture(const std::string& path, std::vector<std::uint8_t>& bytes, std::vector<Finding>& findings,
                         std::string& error);

// The intro's module: at most 16 MiB, loaded by the module player as the intro loads it.
inline constexpr std::uint64_t kMaxModuleBytes = 16u << 20;
bool ReadModule(const std::string& path, std::string& bytes, std::vector<Finding>& findings, std::string& error);

// The settings file: at most its 266 bytes are read.
inline constexpr std::size_t kSettingsBytes = 266;
bool ReadSettingsFile(const std::string& path, std::string& bytes, std::vector<Finding>& findings, std::string& error);

}  // namespace tool

namespace tool {

struct Report;

// A file of the issue located for reading: a missing file, or a link out of the issue
// directory, is reported (`shown` is its host path); true when it can be read.
bool LocateForReading(Report& report, const NamedFile& file, bool exporting, Located& where, std::string& shown);
void ReportFindings(Report& report, const std::string& shown, const std::vector<Finding>& findings);
// Every file of the issue read and reported as check does; the DOS names of those that
// are missing, cannot be read or have errors.
std::vector<std::string> CheckIssueFiles(Report& report, const std::vector<NamedFile>& files, bool exporting);
// The settings file, when there is one: its findings reported, its bytes returned.
std::string CheckSettings(Report& report, const issues::IssueCatalog& catalog, bool exporting);

}  // namespace tool

namespace tool {

bool IsDirectory(const std::string& path);
// "DIR: issue IX (Kelvarondis IX.), by its settings file RODO9.CFG" on standard output.
void SayIssue(const std::string& dir, const issues::IssueCatalog& catalog, const IssueChoice& choice);

}  // namespace tool
