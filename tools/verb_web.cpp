// web [--issue=ix|viii] [--intro] [--web-reader=DIR] DIR OUT: the issue as a folder for any
// static web host, read in the browser by the reader itself (the WebAssembly build): the
// page, its style sheet, the program's .js and .wasm, and DIR's files under issue/,
// unchanged, which the page fetches. The issue is told as check tells it: issue IX's or VIII's reader, or for a
// new issue with its own contents file the reader of any issue. --intro makes the intro's
// page instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "issues/catalog.h"
#include "platform/cwi2.h"
#include "tools/issue_files.h"
#include "tools/page_template.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

#ifndef KV_DATA_FROM_BIN
#define KV_DATA_FROM_BIN "../share/kelvarondis"
#endif

namespace tool {
namespace {

namespace fs = std::filesystem;

// An issue is a floppy's worth of files; far more is not an issue directory.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
constexpr std::uintmax_t kMaxTotalBytes = 512u << 20;
constexpr std::size_t kMaxFiles = 10000;

void Complain(const std::string& what) { Say("", what); }

}  // namespace

// The prebuilt web reader: --web-reader, else web/ in the data folder beside the tool's
// folder (KV_DATA_FROM_BIN; installed, or in the build tree a link to build-web/reader).
std::string FindWebReader(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path() / KV_DATA_FROM_BIN / "web";
    if (fs::is_directory(installed, ec)) return installed.string();
  }
  return "";
}

namespace {

// Where there is none: in the build tree, where web/ is a link to the browser build's
// output, it is built; an installed tool gets it from its package.
std::string MissingWebReaderHint() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::is_symlink(exe.parent_path() / KV_DATA_FROM_BIN / "web", ec)) return "build it with scripts/build-web.sh";
  return "install the package kelvarondis-web";
}

// The bytes of a regular file, opened without blocking, at most 64 MiB.
bool ReadRegular(const fs::path& path, std::string& out, std::string& error) {
  if (!ReadInput(path.string(), kMaxFileBytes, out, error)) {
    error = path.string() + ": " + error;
    return false;
  }
  return true;
}

// A new file in the folder being made: created, never opened through something there.
bool WriteNew(const fs::path& path, const std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + path.string() + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Whether a file name can go into the page as it is.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

struct Listing {
  std::vector<std::string> files;  // relative, '/'-separated
  std::uintmax_t bytes = 0;
};

// DIR's plain files, every level; links and other special files are left out and named.
bool ListIssue(const fs::path& dir, Listing& out) {
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
  if (ec) {
    Complain(dir.string() + ": " + ec.message());
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      Complain(dir.string() + ": " + ec.message());
      return false;
    }
    const fs::path rel = it->path().lexically_relative(dir);
    const std::string name = rel.generic_string();
    const fs::file_status st = it->symlink_status(ec);
    if (rel.filename().string().front() == '.') {
      if (fs::is_directory(st)) it.disable_recursion_pending();
      continue;
    }
    if (fs::is_directory(st)) continue;
    if (!fs::is_regular_file(st)) {
      Complain(name + ": left out: not a plain file");
      continue;
    }
    if (!ValidUtf8(name)) {
      Complain(name + ": left out: the name is not UTF-8");
      continue;
    }
    out.bytes += it->file_size(ec);
    out.files.push_back(name);
    if (out.files.size() > kMaxFiles || out.bytes > kMaxTotalBytes) {
      Complain(dir.string() + ": too many files for an issue (at most 10000 files, 512 MiB)");
      return false;
    }
  }
  return true;
}

struct Page {
  std::string program;  // "kelvarondis9"
  std::string title;    // "Kelvarondis IX"
  bool music = false;   // the page asks for the gesture that lets it play sound from the start
};

int MakeSite(const fs::path& dir, const fs::path& out, const fs::path& reader, const Page& page,
             const std::string& issue_key) {
  std::string error, text;
  std::string html_template;
  if (!ReadRegular(reader / "reader.html", html_template, error)) {
    Complain("no web reader in " + reader.string() + " (" + error +
             "); build it with scripts/build-web.sh, or name it with --web-reader=DIR");
    return kExitFailed;
  }
  Listing listing;
  if (!ListIssue(dir, listing)) return kExitFailed;

  // Made beside OUT under a new name, then renamed: OUT is whole or not there at all.
  std::error_code ec;
  const fs::path parent = out.has_parent_path() ? out.parent_path() : fs::path(".");
  std::random_device rd;
  fs::path tmp;
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = parent / ("." + out.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
    if (::mkdir(tmp.c_str(), 0755) == 0) break;
    if (errno != EEXIST) {
      Complain("cannot create " + tmp.string() + ": " + std::strerror(errno));
      return kExitFailed;
    }
    tmp.clear();
  }
  if (tmp.empty()) {
    Complain("cannot create a folder beside " + out.string());
    return kExitFailed;
  }
  auto fail = [&](const std::string& what) {
    Complain(what);
    fs::remove_all(tmp, ec);
    return kExitFailed;
  };
  for (const std::string& name : {page.program + ".js", page.program + ".wasm", std::string("reader.css")}) {
    if (!ReadRegular(reader / name, text, error)) return fail("the web reader has no " + name + " (" + error + ")");
    if (!WriteNew(tmp / name, text, error)) return fail(error);
  }
  if (::mkdir((tmp / "issue").c_str(), 0755) != 0) return fail("cannot create " + (tmp / "issue").string());
  std::string files_json = "[";
  for (const std::string& rel : listing.files) {
    if (!ReadRegular(dir / rel, text, error)) return fail(error);
    const fs::path target = tmp / "issue" / rel;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return fail("cannot create " + target.parent_path().string() + ": " + ec.message());
    if (!WriteNew(target, text, error)) return fail(error);
    if (files_json.size() > 1) files_json += ",";
    files_json += JsonString(rel);
  }
  files_json += "]";
  const std::string config = "{\"program\":" + JsonString(page.program) + ",\"title\":" + JsonString(page.title) +
                             ",\"issue\":" + JsonString(issue_key) + ",\"files\":" + files_json + ",\"args\":[]" +
                             (page.music ? ",\"sound\":true}" : "}");
  // The values' places in reader.html: the title in the page's text and attributes, the
  // configuration (made of JSON strings) as a JSON data block, the program's name in the
  // script's address. A template with a placeholder the tool has no value for is damaged.
  std::string html;
  try {
    html = FillPage(html_template, {{"TITLE", PageContext::Text, page.title},
                                    {"CONFIG", PageContext::Markup, config},
                                    {"PROGRAM", PageContext::Url, page.program}});
  } catch (const std::logic_error& e) {
    return fail((reader / "reader.html").string() + ": not the web reader's page (" + e.what() + ")");
  }
  if (!WriteNew(tmp / "index.html", html, error)) return fail(error);

  // OUT may be an empty folder (made for the upload, say); anything else stays untouched.
  const fs::file_status st = fs::symlink_status(out, ec);
  if (fs::exists(st)) {
    if (!fs::is_directory(st) || !fs::is_empty(out, ec)) return fail(out.string() + " exists and is not an empty folder");
    if (::rmdir(out.c_str()) != 0) return fail("cannot replace " + out.string() + ": " + std::strerror(errno));
  }
  if (::rename(tmp.c_str(), out.c_str()) != 0) return fail("cannot create " + out.string() + ": " + std::strerror(errno));
  std::printf("%s: %zu files of the issue, %s\n", Printable(out.string()).c_str(), listing.files.size(), page.program.c_str());
  return kExitOk;
}

}  // namespace

int VerbWeb(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  std::string issue_option, reader;
  args.TakeValue("--issue", issue_option);
  args.TakeValue("--web-reader", reader);
  const bool intro = args.TakeFlag("--intro");
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 2) return UsageError("an issue directory and an output folder are needed");
  const fs::path dir = args.operands[0];
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return UsageError(dir.string() + " is not a directory");
  IssueChoice choice;
  std::string error;
  if (!ChooseIssue(dir.string(), issue_option, choice, error)) return UsageError(error);
  if (!choice.contents_error.empty()) return Fail(choice.contents_path, choice.contents_error);
  reader = FindWebReader(reader);
  if (reader.empty()) return Fail("", "no web reader: " + MissingWebReaderHint() + ", or name one with --web-reader=DIR");
  Page page;
  if (intro) page = {"kelvarondis-intro", "Kelvarondis IX intro", true};
  else if (choice.contents) page = {"kelvarondis", cwi2::ToUtf8(choice.contents->catalog.name)};
  else if (choice.id == issues::IssueId::Viii) page = {"kelvarondis8", "Kelvarondis VIII"};
  else page = {"kelvarondis9", "Kelvarondis IX"};
  // The browser keeps this issue's saved settings under the issue folder's own name.
  fs::path whole = fs::absolute(dir, ec).lexically_normal();
  if (whole.filename().empty()) whole = whole.parent_path();
  const std::string key = whole.filename().string() + (intro ? "|intro" : "");
  return MakeSite(dir, args.operands[1], reader, page, key.empty() ? page.program : key);
}

}  // namespace tool
