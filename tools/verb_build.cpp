// build: an issue directory made from the editor's source folder.
//
// SRC/issue.toml, every source and every place in OUT are checked first, as a compiler
// checks: every problem of the run is said once, where it is caused, as
// "SRC/issue.toml:LINE:COLUMN: error: reason" or "SRC/texts/x.txt:LINE:COLUMN: error: reason"
// (tools/problems.h), then their count; when there is any, nothing is written. Otherwise
// every file the table names is made at its target in OUT: a UTF-8 text encoded and
// scrambled, a PNG converted to a PCX picture (or, for an article's attached picture, to
// its 640x500 two-colour bitmap), any other source copied; a target without a source must
// already be in OUT or at the same place in SRC (then it is copied). No output may replace
// a file the build read. The table of contents is written last, as OUT/TARTALOM.TOC.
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
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "issues/contents.h"
#include "issues/source.h"
#include "platform/cwi2.h"
#include "tools/conversions.h"
#include "tools/issue_files.h"
#include "tools/problems.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {
namespace {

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
  issues::SourcePlace at_target;
};

// A file on the host, as the build tells files apart: what it read must not be what it
// replaces.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
  bool operator<(const FileIdentity& o) const { return std::pair(device, inode) < std::pair(o.device, o.inode); }
};
std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// The kind of an issue.toml problem, for the limit on how many of a kind are shown: its
// reason without the numbers and the quoted names in it.
std::string KindOf(std::string_view reason) {
  std::string kind;
  bool quoted = false;
  for (char c : reason) {
    if (c == '\'') quoted = !quoted;
    else if (!quoted && !(c >= '0' && c <= '9')) kind.push_back(c);
  }
  return kind;
}

class Build {
 public:
  Build(std::string src, std::string out, std::string root, bool replace)
      : src_(std::move(src)), out_(std::move(out)), root_(std::move(root)), replace_(replace) {}
  int Run();

 private:
  void Problem(issues::SourcePlace at, std::string reason) { toml_problems_.push_back({at, std::move(reason)}); }
  bool Read(const std::string& path, std::uint64_t limit, std::string& bytes, std::string& error);
  bool Make(const issues::IssueFile& file, MadeFile& made);
  bool MakeArticle(const issues::IssueFile& file, const std::string& path, MadeFile& made);
  void CheckPlaces(const std::vector<MadeFile>& files);
  std::string PlaceInOut(const std::string& target, std::string& problem) const;
  bool WriteAll(const std::vector<MadeFile>& files, const issues::IssueContents& contents);
  bool PlaceFor(const std::string& target, std::string& path, std::string& error);
  int Report();

  std::string src_, out_, root_, toml_;
  bool replace_ = false;
  std::string real_root_;
  std::vector<issues::SourceProblem> toml_problems_;
  struct Text {
    std::string source;  // as issue.toml names it
    EncodedArticle article;
  };
  std::vector<Text> texts_;          // each text once, in the order they were read
  int toml_replaced_ = 0;
  std::set<FileIdentity> read_;      // every file the build read
};

bool Build::Read(const std::string& path, std::uint64_t limit, std::string& bytes, std::string& error) {
  if (!ReadInput(path, limit, bytes, error)) return false;
  if (const auto id = IdentityOf(path)) read_.insert(*id);
  return true;
}

bool Build::MakeArticle(const issues::IssueFile& file, const std::string& path, MadeFile& made) {
  // A text two entries share (an article and an article with a picture) is read, and its
  // problems said, once.
  auto it = std::find_if(texts_.begin(), texts_.end(), [&](const Text& t) { return t.source == file.source; });
  if (it == texts_.end()) {
    std::string text, error;
    if (!Read(path, kMaxSourceFile, text, error)) {
      Problem(file.at, "source '" + file.source + "': " + error);
      return false;
    }
    texts_.push_back({file.source, EncodeArticleText(text, replace_, issues::kReplaceHint)});
    it = texts_.end() - 1;
  }
  if (it->article.problems.count() != 0) return false;
  made.bytes = it->article.article;
  return true;
}

bool Build::Make(const issues::IssueFile& file, MadeFile& made) {
  made.target = file.target;
  made.at_target = file.at_target;
  const std::string shown_target = cwi2::ToUtf8(file.target);
  std::string error;
  if (file.source.empty()) {
    if (!FindDosFile(out_, file.target).empty()) {
      made.keep = true;
      return true;
    }
    const std::string in_src = FindDosFile(src_, file.target);
    if (in_src.empty()) {
      Problem(file.at, "'" + shown_target + "' has no source, and neither " + out_ + " nor " + src_ + " holds it" +
                           (file.entry_index != 0 && (shown_target == "GFX\\GFX6.PCX" || shown_target == "GFX\\GFX7.PCX")
                                ? " (a picture series shows it after its own picture; give it a [[file]] row)"
                                : ""));
      return false;
    }
    if (!Read(in_src, kMaxSourceFile, made.bytes, error)) {
      Problem(file.at, in_src + ": " + error);
      return false;
    }
    return true;
  }
  const std::string path = src_ + "/" + file.source;
  const std::string real = RealPath(path);
  if (real.empty()) {
    Problem(file.at, "source '" + file.source + "': " + std::strerror(errno));
    return false;
  }
  if (real.rfind(real_root_ + "/", 0) != 0) {
    Problem(file.at, "source '" + file.source + "' lies outside " + root_ +
                         (root_ == src_ ? " (the source folder; --root=DIR names a wider one)" : ""));
    return false;
  }
  if (const auto id = IdentityOf(real)) read_.insert(*id);
  switch (file.made_as) {
    case issues::MadeAs::Article:
      return MakeArticle(file, path, made);
    case issues::MadeAs::Picture: {
      std::vector<std::uint8_t> pcx;
      const bool intro = issues::SameNameAnyCase(file.target, "ZELMORI.PCX");
      if (!PngToPcx(path, Fit::Contain, pcx, error, intro)) {
        Problem(file.at, "source '" + file.source + "': " + error);
        return false;
      }
      made.bytes.assign(pcx.begin(), pcx.end());
      return true;
    }
    case issues::MadeAs::AttachedPicture: {
      std::vector<std::uint8_t> bitmap;
      if (!PngToAttachedPicture(path, bitmap, error)) {
        Problem(file.at, "picture_source '" + file.source + "': " + error);
        return false;
      }
      made.bytes.assign(bitmap.begin(), bitmap.end());
      return true;
    }
    case issues::MadeAs::Copy:
      if (!Read(path, kMaxSourceFile, made.bytes, error)) {
        Problem(file.at, "source '" + file.source + "': " + error);
        return false;
      }
      return true;
  }
  return false;
}

// Where a target would be written in OUT as it is now, found as PlaceFor finds it but
// making nothing; "" with `problem` when it cannot be written there.
std::string Build::PlaceInOut(const std::string& target, std::string& problem) const {
  std::string path = out_;
  const std::vector<std::string> parts = DosParts(target);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string name = cwi2::ToUtf8(parts[i]);
    const std::string found = issues::FindEntryAnyCase(path, name);
    if (found.empty()) return path + "/" + name;  // made new: it replaces nothing
    path += "/" + found;
    if (i + 1 < parts.size() && !IsRealDirectory(path)) {
      problem = path + " is not a folder (a file or a link stands there)";
      return {};
    }
  }
  if (IsRealDirectory(path)) {
    problem = path + " is a folder";
    return {};
  }
  return path;
}

// Every place the build writes, checked before it writes anything: a folder where a file
// goes (or the other way round) and a source that the file would replace are problems.
void Build::CheckPlaces(const std::vector<MadeFile>& files) {
  struct stat st {};
  if (lstat(out_.c_str(), &st) != 0) return;  // OUT is made new: nothing in it to replace
  const auto check = [&](const std::string& target, issues::SourcePlace at) {
    std::string problem;
    const std::string path = PlaceInOut(target, problem);
    const std::string shown = "'" + cwi2::ToUtf8(target) + "'";
    if (path.empty()) {
      Problem(at, shown + " cannot be written: " + problem);
      return;
    }
    const auto id = IdentityOf(path);
    if (id && read_.count(*id) != 0)
      Problem(at, shown + " would be written over " + path + ", which the build reads (a source or issue.toml)");
  };
  for (const MadeFile& f : files)
    if (!f.keep) check(f.target, f.at_target);
  check(std::string(issues::kContentsFileName), {});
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
  if (!IsDirectory(out_) && mkdir(out_.c_str(), 0777) != 0) {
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
  Say(out_, CountOf(static_cast<std::size_t>(written), "file") + " and the table of contents written");
  return true;
}

// Every problem of the run, issue.toml's first (in the order of their places), then each
// text's; the count; the exit code.
int Build::Report() {
  std::stable_sort(toml_problems_.begin(), toml_problems_.end(), [](const auto& a, const auto& b) {
    return std::pair(a.at.line, a.at.column) < std::pair(b.at.line, b.at.column);
  });
  FileProblems toml;
  for (const issues::SourceProblem& p : toml_problems_)
    toml.Add(KindOf(p.reason), static_cast<std::size_t>(p.at.line), static_cast<std::size_t>(p.at.column), p.reason);
  SayProblems(toml_, toml);
  std::size_t count = toml.count();
  for (const Text& t : texts_) {
    SayProblems(src_ + "/" + t.source, t.article.problems);
    count += t.article.problems.count();
  }
  if (count == 0) return kExitOk;
  Say(src_, CountOf(count, "problem") + "; nothing written");
  return kExitFailed;
}

int Build::Run() {
  // SRC and OUT as named are followed when they are links to folders, as every program
  // follows the paths it is given; nothing inside OUT is written through a link.
  if (!IsDirectory(src_)) return Fail(src_, "not a folder");
  toml_ = src_ + "/" + std::string(issues::kSourceFileName);
  real_root_ = RealPath(root_);
  if (real_root_.empty() || !IsRealDirectory(real_root_)) return Fail(root_, "not a folder");
  if (RealPath(src_).rfind(real_root_, 0) != 0) return Fail(src_, "lies outside " + root_);
  struct stat st {};
  if (lstat(out_.c_str(), &st) == 0 && !IsDirectory(out_)) return Fail(out_, "not a folder");
  if (IsDirectory(out_) && IdentityOf(RealPath(out_)) == IdentityOf(RealPath(src_)))
    return Fail(out_, "is the source folder itself; the issue directory is made in a folder of its own");
  std::string text, error;
  if (!Read(toml_, issues::kMaxSourceBytes, text, error)) return Fail(toml_, error);
  const issues::SourceResult source = issues::ReadIssueSource(text, replace_);
  if (source.unread) {  // one line, and nothing else was looked at
    FileProblems refused;
    const issues::SourceProblem& p = source.problems.front();
    refused.Add("", static_cast<std::size_t>(p.at.line), static_cast<std::size_t>(p.at.column), p.reason);
    SayProblems(toml_, refused);
    return kExitFailed;
  }
  replace_ = source.replace;
  toml_replaced_ = source.replaced;
  toml_problems_ = source.problems;
  std::vector<MadeFile> files;
  for (const issues::IssueFile& f : source.files) {
    MadeFile made;
    if (Make(f, made)) files.push_back(std::move(made));
  }
  for (const issues::IssueFile& f : source.unplaced) {
    MadeFile checked;
    Make(f, checked);
  }
  CheckPlaces(files);
  if (toml_replaced_ > 0)
    Say(toml_, CountOf(static_cast<std::size_t>(toml_replaced_), "character") + " replaced by their CWI-2 forms");
  for (const Text& t : texts_)
    if (t.article.replaced > 0)
      Say(src_ + "/" + t.source,
          CountOf(static_cast<std::size_t>(t.article.replaced), "character") + " replaced by their CWI-2 forms");
  if (Report() != kExitOk || !source.contents) return kExitFailed;
  // The intro's files are no entry's. An issue made without both has no intro, and its
  // contents say so; one of them alone is an intro that lacks the other.
  issues::IssueContents contents = *source.contents;
  std::vector<std::string> missing;
  for (const char* intro : {"ZELMORI.PCX", "ZELMORI.MOD"}) {
    const bool made = std::any_of(files.begin(), files.end(),
                                  [&](const MadeFile& f) { return issues::SameNameAnyCase(f.target, intro); });
    if (!made && FindDosFile(out_, intro).empty()) missing.push_back(intro);
  }
  contents.has_intro = missing.size() < 2;
  if (missing.size() == 1)
    Say(toml_, "warning: no " + missing[0] + " for kelvarondis-intro beside its other file (a [[file]] row gives it)");
  return WriteAll(files, contents) ? kExitOk : kExitFailed;
}

}  // namespace

int VerbBuild(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  std::string root;
  const bool has_root = args.TakeValue("--root", root);
  const bool replace = args.TakeFlag("--replace");
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 2) return UsageError("the source folder SRC and the issue directory OUT are needed");
  const std::string src = args.operands[0];
  return Build(src, args.operands[1], has_root ? root : src, replace).Run();
}

}  // namespace tool
