// The files of an issue directory, found and read as the reader finds and reads them.
#include "tools/issue_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "issues/issue_table.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace tool {
namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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

// The title pictures the start-up chooses from, and the two that follow a series' target.
constexpr std::string_view kTitlePictures[] = {"GFX\\GFX1.PCX", "GFX\\GFX2.PCX", "GFX\\GFX3.PCX"};
constexpr std::string_view kSeriesPictures[] = {"GFX\\GFX6.PCX", "GFX\\GFX7.PCX"};
constexpr std::string_view kIntroModule = "ZELMORI.MOD";
constexpr std::string_view kIntroPicture = "ZELMORI.PCX";

}  // namespace

bool TakeIssueOption(std::vector<std::string>& args, issues::IssueId& id, std::string& error) {
  id = issues::IssueId::Ix;
  for (auto it = args.begin(); it != args.end();) {
    if (it->rfind("--issue=", 0) != 0) {
      ++it;
      continue;
    }
    const std::string value = it->substr(8);
    if (value == "ix" || value == "IX") {
      id = issues::IssueId::Ix;
    } else if (value == "viii" || value == "VIII") {
      id = issues::IssueId::Viii;
    } else {
      error = "--issue must be ix or viii, not '" + value + "'";
      return false;
    }
    it = args.erase(it);
  }
  return true;
}

std::vector<issues::IssueRow> IssueRows(const issues::IssueCatalog& catalog) {
  std::vector<issues::IssueRow> rows;
  for (const issues::IssueRow& r : catalog.shared_rows)
    if (r.index >= 1 && r.index <= 100) rows.push_back(r);
  for (const issues::IssueRow& r : catalog.own_rows)
    if (r.index >= 1 && r.index <= 100) rows.push_back(r);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const issues::IssueRow& a, const issues::IssueRow& b) { return a.index < b.index; });
  return rows;
}

std::vector<issues::IssueRow> MenuRows(const std::vector<issues::IssueRow>& rows, std::uint8_t menu) {
  std::vector<issues::IssueRow> out;
  for (const issues::IssueRow& r : rows)
    if (r.menu == menu && r.kind != 0) out.push_back(r);
  return out;
}

std::uint8_t DecimalTarget(std::string_view target) {
  std::size_t i = 0;
  while (i < target.size() && target[i] == ' ') ++i;
  unsigned value = 0;
  for (; i < target.size() && target[i] >= '0' && target[i] <= '9'; ++i) value = value * 10 + (target[i] - '0');
  return static_cast<std::uint8_t>(value);
}

std::vector<NamedFile> IssueFiles(const issues::IssueCatalog& catalog) {
  std::vector<NamedFile> files;
  auto add = [&files](std::string_view name, FileRole role, int index) {
    for (const NamedFile& f : files)
      if (SameDosName(f.dos_name, name)) return;
    files.push_back(NamedFile{std::string(name), role, index});
  };
  if (catalog.has_pictures)
    for (std::string_view name : kTitlePictures) add(name, FileRole::TitlePicture, 0);
  for (const issues::IssueRow& r : IssueRows(catalog)) {
    const std::string target(r.target.view());
    switch (r.kind) {
      case issues::kKindArticle:
      case issues::kKindUnprintableArticle:
        add(target, FileRole::Article, r.index);
        break;
      case issues::kKindArticleWithPicture:
        add(target + "1", FileRole::Article, r.index);
        add(target + "2", FileRole::AttachedPicture, r.index);
        break;
      case issues::kKindPicture:
        add(target, FileRole::Picture, r.index);
        break;
      case issues::kKindPictureSeries:
        add(target, FileRole::Picture, r.index);
        for (std::string_view name : kSeriesPictures) add(name, FileRole::Picture, r.index);
        break;
      default:
        break;
    }
  }
  add(kIntroModule, FileRole::IntroModule, 0);
  add(kIntroPicture, FileRole::IntroPicture, 0);
  return files;
}

void UseIssueDirectory(const std::string& dir) {
  pc::MachineConfig config;
  config.issue_dir = dir;
  config.sound = false;
  config.mouse_installed = false;
  pc::PowerOn(config);
}

std::string FindIssueFile(std::string_view dos_name) { return pc::DosResolve(dos_name); }

std::optional<std::vector<std::uint8_t>> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::vector<StoredLine> SplitArticleLines(const std::vector<std::uint8_t>& bytes) {
  std::size_t end = bytes.size();
  if (const auto z = std::find(bytes.begin(), bytes.end(), 0x1A); z != bytes.end())
    end = static_cast<std::size_t>(z - bytes.begin());
  std::vector<StoredLine> lines;
  std::size_t pos = 0;
  // The first line is always read; each further one only while text remains.
  do {
    StoredLine line;
    line.offset = pos;
    while (pos < end && bytes[pos] != 0x0D) ++pos;
    line.length = pos - line.offset;
    if (pos < end) {
      ++pos;  // the carriage return
      if (pos < end && bytes[pos] == 0x0A) ++pos;
    }
    lines.push_back(line);
  } while (pos < end);
  return lines;
}

PictureScan ScanPicture(const std::vector<std::uint8_t>& file) {
  PictureScan scan;
  scan.screen.assign(pictures::kScreenBytes, 0);
  pictures::PcxReading reading;
  for (std::size_t pos = 0; pos < file.size(); pos += pictures::kReadChunkBytes) {
    const std::size_t n = std::min<std::size_t>(pictures::kReadChunkBytes, file.size() - pos);
    pictures::FeedPcxChunk(reading, std::span<const std::uint8_t>(file.data() + pos, n), scan.screen);
  }
  scan.line_length = reading.decoder.line_length;
  scan.rows = reading.decoder.row - 1;
  scan.tail_bytes = reading.tail_bytes;
  scan.has_palette = pictures::TakePcxPalette(reading, scan.palette);
  return scan;
}

}  // namespace tool
