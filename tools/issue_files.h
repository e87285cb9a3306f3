// What check and export share: the files an issue directory must hold, found as the
// reader finds them, and read as the reader reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "issues/catalog.h"
#include "issues/issue_data.h"
#include "pictures/pcx_decoder.h"

namespace tool {

// --issue=ix|viii among the arguments: removed from `args`. False on a bad value.
bool TakeIssueOption(std::vector<std::string>& args, issues::IssueId& id, std::string& error);

// The issue table's rows (indexes 1 to 100 only, the range the menu box reads), in entry
// index order.
std::vector<issues::IssueRow> IssueRows(const issues::IssueCatalog& catalog);
// The rows of one menu, in the order the menu box lists them.
std::vector<issues::IssueRow> MenuRows(const std::vector<issues::IssueRow>& rows, std::uint8_t menu);
// A decimal target as the reader reads it: leading blanks, digits, taken as 8 bits.
std::uint8_t DecimalTarget(std::string_view target);

enum class FileRole : std::uint8_t {
  Article,
  AttachedPicture,  // the raw 40000-byte bitmap of an article-with-picture entry
  Picture,
  TitlePicture,     // shown at start-up
  IntroModule,
  IntroPicture,
};

struct NamedFile {
  std::string dos_name;  // CWI-2, as the table has it ("DAT\BEVEZ.DAT")
  FileRole role;
  int entry_index = 0;   // the first entry that names it (0: start-up or the intro)
};

// Every file the issue needs: the title pictures, the files of the table's entries in
// entry index order, then the intro's module and picture; each name once.
std::vector<NamedFile> IssueFiles(const issues::IssueCatalog& catalog);

// The issue directory becomes the machine's current DOS directory, so that names are found
// exactly as the reader finds them (each part in any case, nothing outside the directory).
void UseIssueDirectory(const std::string& dir);
// The host path of a DOS name inside the issue directory, or "" when there is none.
std::string FindIssueFile(std::string_view dos_name);

// The whole file, read only; nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadHostFile(const std::string& path);

// An article file split into lines by the loader's rules: CR ends a line, a LF right after
// it belongs to the line end, Ctrl-Z or the end of the file ends the text; an empty text is
// one empty line.
struct StoredLine {
  std::size_t offset = 0;  // in the file
  std::size_t length = 0;  // the whole stored line; the loader reads its first 255 bytes
};
std::vector<StoredLine> SplitArticleLines(const std::vector<std::uint8_t>& bytes);
inline constexpr std::size_t kLoaderLineBytes = 255;
inline constexpr std::size_t kShownColumns = 80;

// A picture file fed to the decoder as the show feeds it, in 4096-byte chunks.
struct PictureScan {
  std::uint16_t line_length = 0;
  int rows = 0;                 // complete rows stored, 0 to 200
  std::uint32_t tail_bytes = 0; // bytes behind the picture data
  bool has_palette = false;
  pictures::Palette palette{};
  std::vector<std::uint8_t> screen;  // 320 x 200
};
PictureScan ScanPicture(const std::vector<std::uint8_t>& file);

}  // namespace tool
