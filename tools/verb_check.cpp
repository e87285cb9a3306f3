// check DIR [--issue=ix|viii]: whether an issue directory holds everything its reader and
// intro read, in the form they read it. Every file is only opened for reading.
#include <xmp.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "platform/cwi2.h"
#include "tools/issue_files.h"
#include "tools/verbs.h"

namespace tool {
namespace {

constexpr std::size_t kSettingsBytes = 266;
constexpr std::uint32_t kIntroTailLimit = 4096;  // the intro keeps the bytes behind the picture in 4096

struct Report {
  int errors = 0;
  int warnings = 0;
  void Problem(bool error, const std::string& file, const std::string& reason) {
    std::printf("%s: %s: %s\n", file.c_str(), error ? "error" : "warning", reason.c_str());
    ++(error ? errors : warnings);
  }
  void Error(const std::string& file, const std::string& reason) { Problem(true, file, reason); }
  void Warning(const std::string& file, const std::string& reason) { Problem(false, file, reason); }
};

std::string Str(std::size_t n) { return std::to_string(n); }

const char* RoleName(FileRole role) {
  switch (role) {
    case FileRole::Article: return "article";
    case FileRole::AttachedPicture: return "attached picture";
    case FileRole::Picture: return "picture";
    case FileRole::TitlePicture: return "title picture";
    case FileRole::IntroModule: return "the intro's music module";
    case FileRole::IntroPicture: return "the intro's picture";
  }
  return "file";
}

void CheckArticle(Report& report, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::vector<StoredLine> lines = SplitArticleLines(bytes);
  if (lines.size() == 1 && lines[0].length == 0) {
    report.Warning(name, "the article is empty; the reader shows one blank line");
    return;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t n = lines[i].length;
    const std::string where = "line " + Str(i + 1) + ": ";
    if (n > kLoaderLineBytes)
      report.Warning(name, where + Str(n) + " stored bytes; the reader reads the first " + Str(kLoaderLineBytes) +
                               " and shows the last " + Str(kShownColumns) + " of those");
    else if (n > kShownColumns)
      report.Warning(name, where + Str(n) + " stored bytes; the viewer shows only the last " + Str(kShownColumns));
  }
  if (lines.size() > static_cast<std::size_t>(articles::kMaxArticleLines))
    report.Warning(name, Str(lines.size()) + " lines; the reader reads only the first " +
                             Str(static_cast<std::size_t>(articles::kMaxArticleLines)));
}

void CheckAttachedPicture(Report& report, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::size_t want = articles::kPictureBytes;
  if (bytes.size() < want)
    report.Error(name, Str(bytes.size()) + " bytes; an attached picture has " + Str(want) +
                           " (the rows behind them keep what was shown before)");
  else if (bytes.size() > want)
    report.Warning(name, Str(bytes.size()) + " bytes; the reader reads only the first " + Str(want));
}

void CheckPicture(Report& report, const std::string& name, const std::vector<std::uint8_t>& bytes, bool intro) {
  if (bytes.size() <= pictures::kPcxHeaderSize) {
    report.Error(name, Str(bytes.size()) + " bytes: no picture data behind the 128-byte header");
    return;
  }
  const PictureScan scan = ScanPicture(bytes);
  if (scan.line_length == 0) {
    report.Error(name, "the line length in the header is 0");
    return;
  }
  if (scan.line_length > pictures::kScreenWidth) {
    report.Error(name, "line length " + Str(scan.line_length) + "; the show draws lines of at most " +
                           Str(pictures::kScreenWidth));
    return;
  }
  if (scan.rows < pictures::kScreenHeight)
    report.Error(name, "the picture data ends after " + Str(static_cast<std::size_t>(scan.rows)) + " of " +
                           Str(pictures::kScreenHeight) + " rows");
  if (scan.tail_bytes == 0)
    report.Error(name, "no palette: nothing follows the picture data, so the picture stays black");
  else if (scan.tail_bytes < pictures::kPaletteBytes)
    report.Error(name, "no palette: " + Str(scan.tail_bytes) + " bytes follow the picture data, the palette needs " +
                           Str(pictures::kPaletteBytes));
  else if (intro && scan.tail_bytes > kIntroTailLimit)
    report.Warning(name, Str(scan.tail_bytes) + " bytes follow the picture data; the intro expects at most " +
                             Str(kIntroTailLimit));
  if (scan.line_length < pictures::kScreenWidth)
    report.Warning(name, "line length " + Str(scan.line_length) + ": the columns to its right show colour 0");
}

void CheckModule(Report& report, const std::string& name, const std::string& path) {
  xmp_context ctx = xmp_create_context();
  if (ctx == nullptr) {
    report.Error(name, "the module player could not start");
    return;
  }
  // xmp_load_module only reads the file.
  const int loaded = xmp_load_module(ctx, path.c_str());
  if (loaded != 0) {
    report.Error(name, loaded == -XMP_ERROR_FORMAT ? "not a music module the player can load"
                                                   : "the music module cannot be loaded");
  } else {
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    if (info.mod == nullptr || info.mod->len == 0) report.Error(name, "the music module has no patterns to play");
    xmp_release_module(ctx);
  }
  xmp_free_context(ctx);
}

void CheckSettingsFile(Report& report, const issues::IssueCatalog& catalog) {
  const std::string name = cwi2::ToUtf8(catalog.settings_file);
  const std::string path = FindIssueFile(catalog.settings_file);
  if (path.empty()) return;  // optional: the reader asks for the mode and builds the defaults
  const auto bytes = ReadHostFile(path);
  if (!bytes) {
    report.Error(name, "the settings file cannot be read");
  } else if (bytes->size() < kSettingsBytes) {
    report.Warning(name, Str(bytes->size()) + " bytes; a settings file has " + Str(kSettingsBytes) +
                             ", so the reader builds the default colours instead");
  } else if (bytes->size() > kSettingsBytes) {
    report.Warning(name, Str(bytes->size()) + " bytes; the reader reads the first " + Str(kSettingsBytes));
  }
}

}  // namespace

int VerbCheck(const Args& arguments) {
  constexpr const char* kUsage = "Usage: kelvarondis-tool check DIR [--issue=ix|viii]\n";
  Args args = arguments;
  issues::IssueId id;
  std::string error;
  if (!TakeIssueOption(args, id, error)) {
    std::fprintf(stderr, "kelvarondis-tool: check: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = args[0];
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "kelvarondis-tool: check: %s is not a directory\n", dir.c_str());
    return 2;
  }
  const issues::IssueCatalog& catalog = issues::Catalog(id);
  UseIssueDirectory(dir);

  Report report;
  const std::vector<NamedFile> files = IssueFiles(catalog);
  for (const NamedFile& f : files) {
    const std::string name = cwi2::ToUtf8(f.dos_name);
    const std::string path = FindIssueFile(f.dos_name);
    if (path.empty()) {
      report.Error(name, std::string(RoleName(f.role)) + " missing (no such file, in any case of its name)");
      continue;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
      report.Error(name, std::string(RoleName(f.role)) + " is not a plain file");
      continue;
    }
    if (f.role == FileRole::IntroModule) {
      CheckModule(report, name, path);
      continue;
    }
    const auto bytes = ReadHostFile(path);
    if (!bytes) {
      report.Error(name, std::string(RoleName(f.role)) + " cannot be read");
      continue;
    }
    switch (f.role) {
      case FileRole::Article: CheckArticle(report, name, *bytes); break;
      case FileRole::AttachedPicture: CheckAttachedPicture(report, name, *bytes); break;
      case FileRole::Picture:
      case FileRole::TitlePicture: CheckPicture(report, name, *bytes, false); break;
      case FileRole::IntroPicture: CheckPicture(report, name, *bytes, true); break;
      case FileRole::IntroModule: break;
    }
  }
  CheckSettingsFile(report, catalog);

  const std::string issue_name = cwi2::ToUtf8(catalog.name);
  if (report.errors == 0)
    std::printf("%s: %s: all is well (%zu files checked, %d warnings)\n", dir.c_str(), issue_name.c_str(),
                files.size(), report.warnings);
  else
    std::printf("%s: %s: %d errors, %d warnings in %zu files\n", dir.c_str(), issue_name.c_str(), report.errors,
                report.warnings, files.size());
  return report.errors == 0 ? 0 : 1;
}

}  // namespace tool
