// build: an issue directory made from the editor's source folder.
//
// SRC/issue.toml is read and checked as a compiler does: every problem is said, as
// "SRC/issue.toml:LINE: error: reason" (a text's problems with its line and column), and
// when there is any, nothing is written. Otherwise every file the table names is made at
// its target in OUT: a UTF-8 text encoded and scrambled, a PNG converted to a PCX picture
// (or, for an article's attached picture, to its 640x500 two-colour bitmap), any other
// source copied; a target without a source must already be in OUT or at the same place
// in SRC (then it is copied). The table of contents is written last, as OUT/TARTALOM.TOC.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "issues/contents.h"
#include "issues/source.h"
#include "platform/cwi2.h"
#include "tools/conversions.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {
namespace {

constexpr std::uint64_t kMaxSourceToml = 1u << 20;
constexpr std::uint64_t kMaxSourceFile = 64u << 20;
constexpr int kAttachedWidth = 640;
constexpr int kAttachedRows = 500;
// In the CGA 640x200 mode on a 4:3 screen a pixel is 2.4 times as tall as it is wide.
constexpr double kAttachedPixelHeight = (3.0 / 200) / (4.0 / 640);

std::vector<std::string> DosParts(std::string_view dos_name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dos_name.find('\\', start);
    parts.emplace_back(dos_name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool IsRealDirectory(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The host path of a DOS name inside `dir`, each part in any case, never through a link;
// "" when it is not there.
std::string FindDosFile(const std::string& dir, std::string_view dos_name) {
  std::string path = dir;
  const std::vector<std::string> parts = DosParts(dos_name);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string found = issues::FindEntryAnyCase(path, cwi2::ToUtf8(parts[i]));
    if (found.empty()) return {};
    path += "/" + found;
    if (i + 1 < parts.size() ? !IsRealDirectory(path) : !IsRegularFile(path)) return {};
  }
  return path;
}

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string out = real;
  std::free(real);
  return out;
}

// A PNG as the attached picture of an article: 640 pixels wide, up to 500 rows, one bit a
// pixel (the most significant bit leftmost, 1 lit), laid at the CGA screen's true shape and
// dithered from its brightness.
bool PngToAttachedPicture(const std::string& path, std::vector<std::uint8_t>& bitmap, std::string& error) {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  if (!ReadPngFile(path, width, height, rgb, error)) return false;
  // Source pixels a screen pixel spans, across and down: the width fills 640 pixels unless
  // the height would then pass 500 rows.
  double step = static_cast<double>(width) / kAttachedWidth;
  if (height / (step * kAttachedPixelHeight) > kAttachedRows) step = height / (kAttachedRows * kAttachedPixelHeight);
  const double step_y = step * kAttachedPixelHeight;
  const int shown_w = std::clamp(static_cast<int>(std::lround(width / step)), 1, kAttachedWidth);
  const int shown_h = std::clamp(static_cast<int>(std::lround(height / step_y)), 1, kAttachedRows);
  const int left = (kAttachedWidth - shown_w) / 2;
  std::vector<float> grey(static_cast<std::size_t>(kAttachedWidth) * kAttachedRows, 0.0f);
  for (int y = 0; y < shown_h; ++y)
    for (int x = 0; x < shown_w; ++x) {
      const int x0 = std::min(static_cast<int>(x * step), width - 1);
      const int x1 = std::clamp(static_cast<int>((x + 1) * step), x0 + 1, width);
      const int y0 = std::min(static_cast<int>(y * step_y), height - 1);
      const int y1 = std::clamp(static_cast<int>((y + 1) * step_y), y0 + 1, height);
      double sum = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = &rgb[(static_cast<std::size_t>(sy) * width + sx) * 3];
          sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        }
      grey[static_cast<std::size_t>(y) * kAttachedWidth + left + x] = static_cast<float>(sum / ((x1 - x0) * (y1 - y0)) / 255.0);
    }
  // Floyd-Steinberg to two colours.
  bitmap.assign(kAttachedWidth / 8 * kAttachedRows, 0);
  for (int y = 0; y < kAttachedRows; ++y)
    for (int x = 0; x < kAttachedWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kAttachedWidth + x;
      const bool lit = grey[i] >= 0.5f;
      if (lit) bitmap[i / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      const float e = grey[i] - (lit ? 1.0f : 0.0f);
      if (x + 1 < kAttachedWidth) grey[i + 1] += e * 7 / 16;
      if (y + 1 < kAttachedRows) {
        if (x > 0) grey[i + kAttachedWidth - 1] += e * 3 / 16;
        grey[i + kAttachedWidth] += e * 5 / 16;
        if (x + 1 < kAttachedWidth) grey[i + kAttachedWidth + 1] += e * 1 / 16;
      }
    }
  return true;
}

struct MadeFile {
  std::string target;  // the DOS name
  std::string bytes;
  bool keep = false;   // already in OUT: left as it is
};

class Build {
 public:
  Build(std::string src, std::string out, std::string root) : src_(std::move(src)), out_(std::move(out)), root_(std::move(root)) {}
  int Run();

 private:
  void Problem(int line, const std::string& reason) {
    ++problems_;
    if (line > 0)
      std::fprintf(stderr, "%s:%d: error: %s\n", toml_.c_str(), line, reason.c_str());
    else
      std::fprintf(stderr, "%s: error: %s\n", toml_.c_str(), reason.c_str());
  }
  bool Make(const issues::IssueFile& file, MadeFile& made);
  bool WriteAll(const std::vector<MadeFile>& files, const issues::IssueContents& contents);
  bool PlaceFor(const std::string& target, std::string& path, std::string& error);

  std::string src_, out_, root_, toml_;
  std::string real_root_;
  int problems_ = 0;
};

bool Build::Make(const issues::IssueFile& file, MadeFile& made) {
  made.target = file.target;
  const std::string shown_target = cwi2::ToUtf8(file.target);
  if (file.source.empty()) {
    if (!FindDosFile(out_, file.target).empty()) {
      made.keep = true;
      return true;
    }
    const std::string in_src = FindDosFile(src_, file.target);
    if (in_src.empty()) {
      Problem(file.line, "'" + shown_target + "' has no source, and neither " + out_ + " nor " + src_ +
                             " holds it" +
                             (file.entry_index != 0 && (shown_target == "GFX\\GFX6.PCX" || shown_target == "GFX\\GFX7.PCX")
                                  ? " (a picture series shows it after its own picture; give it a [[file]] row)"
                                  : ""));
      return false;
    }
    std::string error;
    if (!ReadInput(in_src, kMaxSourceFile, made.bytes, error)) {
      Problem(file.line, in_src + ": " + error);
      return false;
    }
    return true;
  }
  const std::string path = src_ + "/" + file.source;
  const std::string real = RealPath(path);
  if (real.empty()) {
    Problem(file.line, "source '" + file.source + "': " + std::strerror(errno));
    return false;
  }
  if (real.rfind(real_root_ + "/", 0) != 0) {
    Problem(file.line, "source '" + file.source + "' lies outside " + root_ +
                           (root_ == src_ ? " (the source folder; --root=DIR names a wider one)" : ""));
    return false;
  }
  std::string error;
  switch (file.made_as) {
    case issues::MadeAs::Article: {
      std::string text;
      if (!ReadInput(path, kMaxSourceFile, text, error)) {
        Problem(file.line, "source '" + file.source + "': " + error);
        return false;
      }
      EncodedArticle article = EncodeArticleText(text, path, false);
      if (article.problems > 0) {
        problems_ += article.problems;
        return false;
      }
      made.bytes = std::move(article.article);
      return true;
    }
    case issues::MadeAs::Picture: {
      std::vector<std::uint8_t> pcx;
      const bool intro = issues::SameNameAnyCase(file.target, "ZELMORI.PCX");
      if (!PngToPcx(path, Fit::Contain, pcx, error, intro)) {
        Problem(file.line, "source '" + file.source + "': " + error);
        return false;
      }
      made.bytes.assign(pcx.begin(), pcx.end());
      return true;
    }
    case issues::MadeAs::AttachedPicture: {
      std::vector<std::uint8_t> bitmap;
      if (!PngToAttachedPicture(path, bitmap, error)) {
        Problem(file.line, "picture_source '" + file.source + "': " + error);
        return false;
      }
      made.bytes.assign(bitmap.begin(), bitmap.end());
      return true;
    }
    case issues::MadeAs::Copy:
      if (!ReadInput(path, kMaxSourceFile, made.bytes, error)) {
        Problem(file.line, "source '" + file.source + "': " + error);
        return false;
      }
      return true;
  }
  return false;
}

// The host path a DOS name is written to inside OUT: folders found in any case or made
// (never through a link), the file's own name as OUT already has it in any case.
bool Build::PlaceFor(const std::string& target, std::string& path, std::string& error) {
  path = out_;
  const std::vector<std::string> parts = DosParts(target);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string name = cwi2::ToUtf8(parts[i]);
    const std::string found = issues::FindEntryAnyCase(path, name);
    path += "/" + (found.empty() ? name : found);
    if (i + 1 == parts.size()) return true;
    if (found.empty()) {
      if (mkdir(path.c_str(), 0777) != 0) {
        error = std::strerror(errno);
        return false;
      }
    } else if (!IsRealDirectory(path)) {
      error = "not a folder (a link or a file stands there)";
      return false;
    }
  }
  return true;
}

bool Build::WriteAll(const std::vector<MadeFile>& files, const issues::IssueContents& contents) {
  std::string error;
  if (!IsRealDirectory(out_) && mkdir(out_.c_str(), 0777) != 0) {
    Fail(out_, std::strerror(errno));
    return false;
  }
  int written = 0;
  for (const MadeFile& f : files) {
    if (f.keep) continue;
    std::string path;
    if (!PlaceFor(f.target, path, error) || !WriteOutput(path, f.bytes, error, false)) {
      Fail(path, error);
      return false;
    }
    ++written;
  }
  // The table of contents last: an issue directory half made has none, and no reader opens it.
  const std::vector<std::uint8_t> toc = issues::WriteContents(contents);
  std::string toc_path;
  if (!PlaceFor(std::string(issues::kContentsFileName), toc_path, error) ||
      !WriteOutput(toc_path, std::string_view(reinterpret_cast<const char*>(toc.data()), toc.size()), error, false) ||
      !SyncFiles(out_, error)) {
    Fail(toc_path, error);
    return false;
  }
  Say(out_, std::to_string(written) + " files and the table of contents written");
  return true;
}

int Build::Run() {
  if (!IsRealDirectory(src_)) return Fail(src_, "not a folder");
  toml_ = src_ + "/" + std::string(issues::kSourceFileName);
  real_root_ = RealPath(root_);
  if (real_root_.empty() || !IsRealDirectory(real_root_)) return Fail(root_, "not a folder");
  if (RealPath(src_).rfind(real_root_, 0) != 0) return Fail(src_, "lies outside " + root_);
  struct stat st {};
  if (lstat(out_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return Fail(out_, "not a folder");
  std::string text, error;
  if (!ReadInput(toml_, kMaxSourceToml, text, error)) return Fail(toml_, error);
  const issues::SourceResult source = issues::ReadIssueSource(text);
  for (const issues::SourceProblem& p : source.problems) Problem(p.line, p.reason);
  std::vector<MadeFile> files;
  if (source.source) {
    for (const issues::IssueFile& f : source.source->files) {
      MadeFile made;
      if (Make(f, made)) files.push_back(std::move(made));
    }
  }
  if (problems_ > 0) {
    Say(src_, std::to_string(problems_) + (problems_ == 1 ? " problem" : " problems") + "; nothing written");
    return kExitFailed;
  }
  // The intro's files are no entry's; an issue may do without its intro, but check asks for them.
  for (const char* intro : {"ZELMORI.PCX", "ZELMORI.MOD"}) {
    const bool made = std::any_of(files.begin(), files.end(),
                                  [&](const MadeFile& f) { return issues::SameNameAnyCase(f.target, intro); });
    if (!made && FindDosFile(out_, intro).empty())
      Say(toml_, std::string("warning: no ") + intro + " for kelvarondis-intro (a [[file]] row gives it); check will miss it");
  }
  return WriteAll(files, source.source->contents) ? kExitOk : kExitFailed;
}

}  // namespace

int VerbBuild(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  std::string root;
  const bool has_root = args.TakeValue("--root", root);
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 2) return UsageError("the source folder SRC and the issue directory OUT are needed");
  const std::string src = args.operands[0];
  return Build(src, args.operands[1], has_root ? root : src).Run();
}

}  // namespace tool
