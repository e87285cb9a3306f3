// library [--list=FILE] [--title=TEXT] [--web-reader=DIR] [--verbose] OUT [DIR...]: a
// collection of issues as one static site: an index of the issues with their covers,
// each issue's archive pages as export makes them (OUT/issues/NAME/), its web reader
// beside them when the web reader is installed (OUT/issues/NAME/web/), and one search
// across all of them whose index is split into small parts (library_index.h).
//
// Publishing again is incremental: OUT/library/manifest.tsv keeps each issue's content
// hash and each written file's hash; an unchanged issue is neither read nor written again,
// and of the site's own files only those whose bytes changed are rewritten. Each issue is
// read and reported as export reads it; an issue that cannot be read is reported, the rest
// published, and the exit status says so.
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/cwi2.h"
#include "tools/issue_files.h"
#include "tools/export_site.h"
#include "tools/library_index.h"
#include "tools/page_template.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxListBytes = 1u << 20;
constexpr std::size_t kMaxIssues = 100000;
constexpr std::size_t kMaxIssueFiles = 10000;
constexpr std::uint64_t kMaxHashedBytes = 64u << 20;  // a larger file is known by its size and time
constexpr std::uint64_t kMaxSavedBytes = 64u << 20;
constexpr const char* kManifest = "library/manifest.tsv";
constexpr const char* kManifestHead = "kelvarondis-library 2";
// At most this many issues changed are worked into the index part by part; more, and the
// index is built whole again.
constexpr std::size_t kMaxPatched = 64;

// Every page of the library allows only its own files, as export's pages do (PagePolicy):
// no inline script, nothing from elsewhere, so a value that slipped through escaping still
// cannot run; the search form may open the library's own search page ("file:" for a site
// opened from disk: a browser may not count the folder's files as the page's own there).
constexpr const char* kPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'self' file:";

std::string Html(std::string_view text) { return HtmlText(text); }

// ---- hashes ----------------------------------------------------------------------------

class Hash {
 public:
  Hash() { sha256_init(&ctx_); }
  void Add(std::string_view bytes) { sha256_update(&ctx_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data())); }
  std::string Hex() {
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx_, sizeof digest, digest);
    std::string out;
    char two[3];
    for (std::uint8_t b : digest) {
      std::snprintf(two, sizeof two, "%02x", b);
      out += two;
    }
    return out;
  }

 private:
  sha256_ctx ctx_{};
};

std::string HashOf(std::string_view bytes) {
  Hash h;
  h.Add(bytes);
  return h.Hex();
}

std::string Stamp(const struct stat& st) {
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// What an issue's pages are made from: every file below DIR (names, kinds, contents; a
// link by where it leads), and `salt` (the tool and the web reader that make them); with
// `contents` false, each file's size and times instead of its bytes (the quick look that
// finds an unchanged issue without reading it). False with `error` when DIR cannot be
// listed or holds far more than an issue.
bool HashIssue(const std::string& dir, const std::string& salt, bool contents, std::string& hex, std::string& error) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().lexically_relative(dir).generic_string());
    if (names.size() > kMaxIssueFiles) {
      error = "too many files for an issue (at most " + std::to_string(kMaxIssueFiles) + ")";
      return false;
    }
  }
  if (ec) {
    error = "cannot list the directory: " + ec.message();
    return false;
  }
  std::sort(names.begin(), names.end());
  Hash h;
  h.Add(salt);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    h.Add(std::string_view(name.c_str(), name.size() + 1));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
      h.Add("L" + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + '\0');
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    if (!S_ISREG(st.st_mode)) {
      h.Add(S_ISDIR(st.st_mode) ? "D" : "S");
      continue;
    }
    std::string bytes, read_error;
    if (!contents)
      h.Add("T" + Stamp(st) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
            std::to_string(st.st_ctim.tv_nsec) + '\0');
    else if (static_cast<std::uint64_t>(st.st_size) > kMaxHashedBytes || !ReadInput(path, kMaxHashedBytes, bytes, read_error))
      h.Add("F" + Stamp(st) + '\0');
    else
      h.Add("C" + std::to_string(bytes.size()) + ":" + bytes);
  }
  hex = h.Hex();
  return true;
}

// The tool and the web reader, as far as they shape the pages: a new tool or a new web
// reader publishes every issue again.
std::string MakersSalt(const std::string& reader) {
  std::string salt = std::string("kelvarondis-tool ") + KV_VERSION;
  struct stat st {};
  if (::stat("/proc/self/exe", &st) == 0) salt += " " + Stamp(st);
  if (!reader.empty()) {
    salt += " web";
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(reader, ec)) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
      if (::stat(f.c_str(), &st) == 0) salt += " " + fs::path(f).filename().string() + "=" + Stamp(st);
  }
  return salt;
}

// ---- the manifest ------------------------------------------------------------------------

struct IssueEntry {
  std::string source;  // the issue directory's real path
  std::string folder;  // OUT/issues/FOLDER
  std::string hash;    // of its files' contents
  std::string stamp;   // of its files' sizes and times
  std::uint32_t slot = 0;  // its place in the list, and so its documents' numbers
  std::string name;    // UTF-8
  std::string cover;   // below the issue's folder, "" for none
  int articles = 0, pictures = 0, errors = 0, warnings = 0;
  bool web = false;
};

struct Manifest {
  std::vector<IssueEntry> issues;
  std::map<std::string, std::string> files;  // a file of the site's own -> its hash
};

// A folder name the library made: small letters, digits, "_" and "-".
bool ValidFolder(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '-') return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return false;
  return true;
}

// A file of the site's own that the library writes, and so may remove.
bool ValidSiteFile(std::string_view path) {
  for (const char* top : {"index.html", "search.html", "library.css", "library-search.js", "favicon.png"})
    if (path == top) return true;
  if (path.size() < 13 || path.compare(0, 7, "search/") != 0 || path[8] != '/' ||
      path.find_first_of("nud", 7) != 7 || path.compare(path.size() - 3, 3, ".js") != 0)
    return false;
  for (char c : path.substr(9, path.size() - 12))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

int Number(std::string_view s) {
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9' || n > 1000000) return -1;
    n = n * 10 + (c - '0');
  }
  return s.empty() ? -1 : n;
}

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> out;
  for (std::string_view f : SplitSaved(line, '\t')) out.push_back(UnsaveField(f));
  return out;
}

// The manifest of the last run; an empty one when there is none or it is damaged (then
// everything is published again).
Manifest ReadManifest(const std::string& out) {
  Manifest m;
  std::string bytes, error;
  if (!ReadInput(out + kManifest, kMaxSavedBytes, bytes, error)) return m;
  const std::vector<std::string_view> lines = SplitSaved(bytes, '\n');
  if (lines.empty() || lines[0] != kManifestHead) {
    Say(out + kManifest, "not a manifest of kelvarondis-tool library; every issue is published again");
    return m;
  }
  std::set<std::string> folders;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> f = Fields(lines[i]);
    if (f.size() == 13 && f[0] == "issue" && ValidFolder(f[2]) && Number(f[12]) >= 0 && folders.insert(f[2]).second) {
      IssueEntry e;
      e.source = f[1];
      e.folder = f[2];
      e.hash = f[3];
      e.articles = Number(f[4]);
      e.pictures = Number(f[5]);
      e.errors = Number(f[6]);
      e.warnings = Number(f[7]);
      e.web = f[8] == "1";
      e.cover = f[9];
      e.name = f[10];
      e.stamp = f[11];
      e.slot = static_cast<std::uint32_t>(Number(f[12]));
      if (e.articles >= 0 && e.pictures >= 0 && e.errors >= 0 && e.warnings >= 0) m.issues.push_back(e);
    } else if (f.size() == 3 && f[0] == "file" && ValidSiteFile(f[1])) {
      m.files[f[1]] = f[2];
    }
  }
  return m;
}

std::string ManifestText(const Manifest& m) {
  std::string text = std::string(kManifestHead) + "\n";
  for (const IssueEntry& e : m.issues) {
    const std::string fields[] = {"issue",
                                  e.source,
                                  e.folder,
                                  e.hash,
                                  std::to_string(e.articles),
                                  std::to_string(e.pictures),
                                  std::to_string(e.errors),
                                  std::to_string(e.warnings),
                                  e.web ? "1" : "0",
                                  e.cover,
                                  e.name,
                                  e.stamp,
                                  std::to_string(e.slot)};
    for (std::size_t i = 0; i < std::size(fields); ++i) text += (i ? "\t" : "") + SaveField(fields[i]);
    text += "\n";
  }
  for (const auto& [path, hash] : m.files) text += "file\t" + path + "\t" + hash + "\n";
  return text;
}

// ---- the run -------------------------------------------------------------------------------

struct Run {
  std::string out;  // with a trailing "/"
  std::string reader;
  std::string salt;
  bool verbose = false;
  Manifest old_manifest, manifest;
  std::set<std::string> folders_taken;
  int problems = 0;  // issues not published, or published with errors; failed writes
  int rewritten = 0, kept = 0;
};

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder name for a new issue: its directory's name in small letters, anything but
// letters and digits as "_", made unique.
std::string NewFolder(Run& run, const std::string& source) {
  std::string name;
  for (char c : fs::path(source).filename().string()) {
    if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') name += c;
    else name += '_';
    if (name.size() >= 40) break;
  }
  if (name.empty() || name[0] == '-') name = "issue" + name;
  std::string unique = name;
  for (int n = 2; run.folders_taken.count(unique) != 0; ++n) unique = name + "-" + std::to_string(n);
  run.folders_taken.insert(unique);
  return unique;
}

// A file of the site's own, written only when its bytes changed since the last run.
void Publish(Run& run, const std::string& path, const std::string& bytes) {
  const std::string hash = HashOf(bytes);
  run.manifest.files[path] = hash;
  const auto old = run.old_manifest.files.find(path);
  struct stat st {};
  if (old != run.old_manifest.files.end() && old->second == hash && ::lstat((run.out + path).c_str(), &st) == 0 &&
      S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) == bytes.size()) {
    ++run.kept;
    return;
  }
  std::string error;
  if (!WriteOutput(run.out + path, bytes, error, false)) {
    Say(run.out + path, error);
    ++run.problems;
    return;
  }
  ++run.rewritten;
  if (run.verbose) std::printf("%s: rewritten\n", Printable(run.out + path).c_str());
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) Say(path, "cannot remove: " + ec.message());
}

// The issue in `dir` published into OUT/issues/FOLDER: its pages made aside, its web
// reader beside them, then put in the place of the old ones. False when it cannot be read.
bool PublishIssue(Run& run, const std::string& dir, IssueEntry& entry) {
  IssueChoice choice;
  std::string error;
  if (!ChooseIssue(dir, "", choice, error)) {
    Report().Error(dir, error);
    return false;
  }
  if (!choice.contents_error.empty()) {
    Report().Error(choice.contents_path, choice.contents_error);
    return false;
  }
  const std::string base = run.out + "issues/";
  const std::string fresh = base + "." + entry.folder + ".new", stale = base + "." + entry.folder + ".old";
  RemoveTree(fresh);
  RemoveTree(stale);
  ExportedIssue exported;
  const int rc = ExportIssue(dir, fresh + "/", "", &exported);
  if (exported.name.empty()) {
    RemoveTree(fresh);
    return rc == kExitOk;
  }
  entry.web = false;
  if (!run.reader.empty()) {
    const int web = VerbWeb({"--web-reader=" + run.reader, dir, fresh + "/web"});
    entry.web = web == kExitOk;
    if (!entry.web) ++run.problems;
  }
  std::vector<DocumentText> documents;
  for (const SearchDocument& d : exported.documents)
    documents.push_back({d.title, "issues/" + entry.folder + "/" + d.href, d.text});
  if (documents.size() > kSlotDocuments)
    Say(dir, "only the first " + std::to_string(kSlotDocuments) + " pages are searched");
  const std::string words = SaveIssueWords(CollectWords(documents));
  if (!WriteOutput(fresh + "/.words", words, error, false)) {
    Say(fresh + "/.words", error);
    RemoveTree(fresh);
    return false;
  }
  const std::string place = base + entry.folder;
  if (IsFolder(place) && ::rename(place.c_str(), stale.c_str()) != 0) {
    Say(place, std::string("cannot replace: ") + std::strerror(errno));
    RemoveTree(fresh);
    return false;
  }
  if (::rename(fresh.c_str(), place.c_str()) != 0) {
    Say(place, std::string("cannot put the new pages in place: ") + std::strerror(errno));
    ::rename(stale.c_str(), place.c_str());
    return false;
  }
  RemoveTree(stale);
  entry.name = exported.name;
  entry.cover = exported.cover;
  entry.articles = exported.articles;
  entry.pictures = exported.pictures;
  entry.errors = exported.errors;
  entry.warnings = exported.warnings;
  return true;
}

// The issue directories: the operands, then the lines of --list (relative to its folder;
// "#" starts a comment line).
bool ReadList(const std::string& list, std::vector<std::string>& dirs, std::string& error) {
  std::string bytes;
  if (!ReadInput(list, kMaxListBytes, bytes, error)) return false;
  const fs::path folder = fs::path(list).parent_path();
  int line_number = 0;
  for (std::string_view line : SplitSaved(bytes, '\n')) {
    ++line_number;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line[0] == '#') continue;
    if (line.find('\0') != std::string_view::npos) {
      error = "line " + std::to_string(line_number) + ": not a directory name";
      return false;
    }
    const fs::path p(line);
    dirs.push_back((p.is_absolute() || folder.empty() ? p : folder / p).string());
  }
  return true;
}

std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string StyleSheet() {
  return "body { background: #000; color: #aaa; font-family: sans-serif; margin: 12px; }\n"
         "a { color: #5ff; }\n"
         "ul.issues { list-style: none; padding: 0; display: grid; gap: 1.2em;\n"
         "  grid-template-columns: repeat(auto-fill, minmax(200px, 1fr)); }\n"
         "ul.issues li { display: flex; flex-direction: column; gap: 0.3em; }\n"
         // A cover is a picture of the 4:3 screen, shown 4:3.
         ".cover { display: block; width: 100%; height: auto; aspect-ratio: 4 / 3; image-rendering: pixelated;\n"
         "  background: #111; border: 1px solid #333; box-sizing: border-box; }\n"
         ".counts { color: #888; font-size: 0.9em; }\n"
         "input#q { font-size: 1em; width: 100%; max-width: 30em; box-sizing: border-box; }\n"
         "#results h2 { font-size: 1.1em; margin: 1em 0 0.3em; }\n";
}

std::string PageHead(const std::string& title_html) {
  return std::string("<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n") +
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" + kPolicy + "\">\n" +
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" + title_html +
         "</title>\n<link rel=\"icon\" type=\"image/png\" href=\"favicon.png\">\n<link rel=\"stylesheet\" href=\"library.css\">\n</head>\n<body>\n";
}

std::string SearchForm() {
  return "<form action=\"search.html\" role=\"search\">\n<p><label for=\"q\">Keres\xC3\xA9s az \xC3\xB6sszes "
         "sz\xC3\xA1mban</label><br>\n<input id=\"q\" name=\"q\" type=\"search\" autocomplete=\"off\">\n"
         "<button type=\"submit\">Keres\xC3\xA9s</button></p>\n</form>\n";
}

std::string IndexPage(const std::string& title, const std::vector<IssueEntry>& issues) {
  std::string html = PageHead(Html(title)) + "<header>\n<h1>" + Html(title) + "</h1>\n" + SearchForm() + "</header>\n";
  html += "<main>\n<ul class=\"issues\">\n";
  for (const IssueEntry& e : issues) {
    const std::string at = "issues/" + e.folder + "/";
    html += "<li><a href=\"" + at + "index.html\">";
    if (e.cover.empty())
      html += "<span class=\"cover\"></span>";
    else
      html += "<img class=\"cover\" src=\"" + Html(UrlPath(at + e.cover)) +
              "\" width=\"640\" height=\"480\" loading=\"lazy\" alt=\"\">";
    html += "<span class=\"title\">" + Html(e.name) + "</span></a>\n<span class=\"counts\">" +
            Plural(e.articles, "cikk", "cikk") + ", " + Plural(e.pictures, "k\xC3\xA9p", "k\xC3\xA9p") + "</span>";
    if (e.web) html += "\n<a class=\"reader\" href=\"" + at + "web/index.html\">Olvas\xC3\xB3</a>";
    html += "</li>\n";
  }
  html += "</ul>\n</main>\n</body>\n</html>\n";
  return html;
}

std::string SearchPage(const std::string& title) {
  return PageHead("Keres\xC3\xA9s \xE2\x80\x93 " + Html(title)) + "<nav aria-label=\"Vissza\"><p><a href=\"index.html\">\xE2\x86\x90 " +
         Html(title) + "</a></p></nav>\n<main>\n<h1>Keres\xC3\xA9s</h1>\n" + SearchForm() +
         "<p id=\"status\" role=\"status\" aria-live=\"polite\"></p>\n<div id=\"results\"></div>\n"
         "<p><button id=\"more\" type=\"button\" hidden>T\xC3\xB6"
         "bb tal\xC3\xA1lat</button></p>\n</main>\n<script src=\"library-search.js\"></script>\n</body>\n</html>\n";
}

}  // namespace

int VerbLibrary(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  std::string list, title = "Kelvarondis", reader_option;
  const bool has_list = args.TakeValue("--list", list);
  args.TakeValue("--title", title);
  const bool has_reader = args.TakeValue("--web-reader", reader_option);
  Run run;
  run.verbose = args.TakeFlag("--verbose");
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.empty()) return UsageError("the site's directory OUT is needed");
  std::vector<std::string> dirs(args.operands.begin() + 1, args.operands.end());
  std::string error;
  if (has_list && !ReadList(list, dirs, error)) return Fail(list, error);
  if (dirs.empty()) return UsageError("no issue directory: name them after OUT or in --list=FILE");
  if (dirs.size() > kMaxIssues) return Fail(has_list ? list : "", "more than 100000 issues");
  std::string out = args.operands[0];
  if (out.back() != '/') out += '/';
  run.out = out;
  if (has_reader && reader_option.empty()) return UsageError("--web-reader needs a directory");
  run.reader = FindWebReader(reader_option);
  if (!run.reader.empty() && !fs::is_regular_file(fs::path(run.reader) / "reader.html")) {
    if (has_reader) return Fail(run.reader, "no web reader here (reader.html is missing)");
    run.reader.clear();  // not built: the issues are published without it
  }

  // OUT itself is the user's to name (a link there is followed); its folders are the tool's.
  if (!IsDirectory(out) && ::mkdir(out.c_str(), 0777) != 0)
    return Fail(out, std::string("cannot make the directory: ") + std::strerror(errno));
  char real_out[PATH_MAX];
  if (::realpath(out.c_str(), real_out) == nullptr) return Fail(out, std::strerror(errno));
  const std::string out_root = std::string(real_out) + "/";
  for (const char* sub : {"issues", "library", "search", "search/n", "search/u", "search/d"})
    if (!MakeSiteFolder(out + sub, error)) return Fail(out + sub, error);

  // What a run cut short left: a new issue folder not yet in place is removed; an old
  // one taken aside and not yet replaced goes back.
  {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(out + "issues", ec)) {
      const std::string name = e.path().filename().string();
      if (name.size() < 6 || name[0] != '.') continue;
      const std::string folder = name.substr(1, name.size() - 5), kind = name.substr(name.size() - 4);
      if (!ValidFolder(folder) || (kind != ".new" && kind != ".old")) continue;
      const std::string place = out + "issues/" + folder;
      if (kind == ".old" && !IsFolder(place) && ::rename(e.path().c_str(), place.c_str()) == 0) continue;
      RemoveTree(e.path().string());
    }
  }
  run.old_manifest = ReadManifest(out);
  run.salt = MakersSalt(run.reader);
  std::map<std::string, const IssueEntry*> before;  // by source
  for (const IssueEntry& e : run.old_manifest.issues) {
    before[e.source] = &e;
    run.folders_taken.insert(e.folder);
  }

  // The index is brought up to date part by part when every issue published before keeps
  // its place (its documents' numbers); else it is built whole.
  std::vector<std::string> reals(dirs.size());
  bool patch = !run.old_manifest.issues.empty();
  for (std::size_t slot = 0; slot < dirs.size(); ++slot) {
    char real[PATH_MAX];
    if (IsDirectory(dirs[slot]) && ::realpath(dirs[slot].c_str(), real) != nullptr) reals[slot] = real;
    const auto old = before.find(reals[slot]);
    if (old != before.end() && old->second->slot != slot) patch = false;
  }
  std::vector<std::unique_ptr<IssueWords>> kept_words;  // what the changes point to
  std::vector<SlotChange> changes;
  auto saved_words = [&](const std::string& folder) -> std::unique_ptr<IssueWords> {
    std::string bytes, error_text;
    auto words = std::make_unique<IssueWords>();
    if (!ReadInput(out + "issues/" + folder + "/.words", kMaxSavedBytes, bytes, error_text) ||
        !LoadIssueWords(bytes, *words))
      return nullptr;
    return words;
  };
  // A changed slot, for the index part by part: what the parts hold of it, and what they
  // are to hold. Too many, or one whose words are not there, and the index is built whole.
  auto note_change = [&](std::uint32_t slot, std::unique_ptr<IssueWords> was, bool had, std::unique_ptr<IssueWords> now,
                         const IssueEntry* entry) {
    if (!patch) return;
    if ((had && !was) || (entry && !now) || changes.size() >= kMaxPatched) {
      patch = false;
      changes.clear();
      kept_words.clear();
      return;
    }
    SlotChange c;
    c.slot = slot;
    c.before = was.get();
    c.after = now.get();
    if (entry) {
      c.title = entry->name;
      c.href = "issues/" + entry->folder + "/index.html";
    }
    if (was) kept_words.push_back(std::move(was));
    if (now) kept_words.push_back(std::move(now));
    changes.push_back(c);
  };

  std::set<std::string> sources;
  int changed = 0, unchanged = 0, failed = 0;
  for (std::size_t slot = 0; slot < dirs.size(); ++slot) {
    const std::string& dir = dirs[slot];
    const std::string shown = Printable(dir);
    const std::string& source = reals[slot];
    if (source.empty()) {
      Report().Error(dir, "not a directory");
      std::printf("%s: not published\n", shown.c_str());
      ++failed;
      continue;
    }
    if ((source + "/").compare(0, out_root.size(), out_root) == 0 || out_root.compare(0, source.size() + 1, source + "/") == 0) {
      Report().Error(dir, "the issue directory and the site's directory OUT must not hold each other");
      std::printf("%s: not published\n", shown.c_str());
      ++failed;
      continue;
    }
    if (!sources.insert(source).second) {
      Report().Warning(dir, "listed twice; published once, where it is first listed");
      continue;
    }
    const auto old = before.find(source);
    const bool was_published = old != before.end();
    IssueEntry entry;
    if (was_published) entry = *old->second;
    else entry.folder = NewFolder(run, source), entry.source = source;
    entry.slot = static_cast<std::uint32_t>(slot);
    const std::string place = out + "issues/" + entry.folder;
    struct stat st {};
    const bool in_place = was_published && IsFolder(place) && ::lstat((place + "/.words").c_str(), &st) == 0 &&
                          S_ISREG(st.st_mode);
    // First the quick look (sizes and times), then the contents.
    std::string stamp, hash;
    if (!HashIssue(source, run.salt, false, stamp, error)) {
      Report().Error(dir, error);
      stamp.clear();
    }
    bool same = !stamp.empty() && in_place && stamp == entry.stamp;
    if (!same && !stamp.empty() && HashIssue(source, run.salt, true, hash, error))
      same = in_place && hash == entry.hash;
    if (same) {
      entry.stamp = stamp;
      std::printf("%s: unchanged, in %sissues/%s\n", shown.c_str(), Printable(out).c_str(), entry.folder.c_str());
      ++unchanged;
      if (entry.errors > 0) ++run.problems;
      run.manifest.issues.push_back(entry);
      continue;
    }
    std::unique_ptr<IssueWords> was = patch && in_place ? saved_words(entry.folder) : nullptr;
    if (!hash.empty() && PublishIssue(run, dir, entry)) {
      entry.hash = hash;
      entry.stamp = stamp;
      std::printf("%s: published in %sissues/%s (%s, %s%s)\n", shown.c_str(), Printable(out).c_str(),
                  entry.folder.c_str(), Plural(entry.articles, "article", "articles").c_str(),
                  Plural(entry.pictures, "picture", "pictures").c_str(), entry.web ? ", the web reader" : "");
      ++changed;
      if (entry.errors > 0) ++run.problems;
      note_change(entry.slot, std::move(was), in_place, patch ? saved_words(entry.folder) : nullptr, &entry);
    } else if (in_place) {
      // What was published before stays, unchanged, until the issue can be read again.
      std::printf("%s: not published again; the pages published before stay in %sissues/%s\n", shown.c_str(),
                  Printable(out).c_str(), entry.folder.c_str());
      ++failed;
    } else {
      std::printf("%s: not published\n", shown.c_str());
      ++failed;
      continue;
    }
    run.manifest.issues.push_back(entry);
  }

  // Issues no longer listed leave the site.
  std::set<std::string> kept_folders;
  for (const IssueEntry& e : run.manifest.issues) kept_folders.insert(e.folder);
  for (const IssueEntry& e : run.old_manifest.issues) {
    if (kept_folders.count(e.folder) != 0) continue;
    note_change(e.slot, saved_words(e.folder), true, nullptr, nullptr);
    RemoveTree(out + "issues/" + e.folder);
    std::printf("%sissues/%s: removed (%s is no longer listed)\n", Printable(out).c_str(), e.folder.c_str(),
                Printable(e.source).c_str());
  }

  int removed = 0;
  const EmitPart emit = [&](const std::string& path, const std::string& bytes) { Publish(run, path, bytes); };
  const RemovePart remove = [&](const std::string& path) {
    run.manifest.files.erase(path);
    struct stat st {};
    if (::lstat((out + path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink((out + path).c_str()) == 0) {
      ++removed;
      if (run.verbose) std::printf("%s: removed\n", Printable(out + path).c_str());
    }
  };
  // A run cut short while the index was written leaves this mark: the next one builds the
  // index whole.
  const std::string mark = out + "library/writing-the-index";
  struct stat mark_st {};
  if (::lstat(mark.c_str(), &mark_st) == 0) patch = false;
  const int problems_before = run.problems;
  if (!WriteOutput(mark, "the search index is being written\n", error, false)) {
    Say(mark, error);
    ++run.problems;
  }
  if (patch) {
    std::set<std::string> splits;
    for (const auto& [path, hash] : run.old_manifest.files)
      if (path.compare(0, 9, "search/u/") == 0) splits.insert(path.substr(9, path.size() - 12));
    run.manifest.files = run.old_manifest.files;
    if (!PatchIndex(out, splits, changes, emit, remove, error)) {
      Say(out, error + "; the search index is built whole again");
      patch = false;
      run.manifest.files.clear();
    }
  }
  if (!patch) {
    LibraryIndex index;
    for (const IssueEntry& e : run.manifest.issues) {
      const std::unique_ptr<IssueWords> words = saved_words(e.folder);
      if (!words) {
        Say(out + "issues/" + e.folder + "/.words", "cannot be read; the issue is not in the search");
        ++run.problems;
        continue;
      }
      index.Add(e.slot, e.name, "issues/" + e.folder + "/index.html", *words);
    }
    index.Write(emit);
  }
  Publish(run, "library.css", StyleSheet());
  Publish(run, "favicon.png", IconPng());
  Publish(run, "library-search.js", LibrarySearchScript());
  Publish(run, "search.html", SearchPage(title));
  Publish(run, "index.html", IndexPage(title, run.manifest.issues));
  for (const auto& [path, hash] : run.old_manifest.files)
    if (run.manifest.files.count(path) == 0) remove(path);
  if (!WriteOutput(out + kManifest, ManifestText(run.manifest), error, false)) {
    Say(out + kManifest, error);
    ++run.problems;
  }
  if (!SyncFiles(out, error)) {
    Say(out, error);
    ++run.problems;
  }
  if (run.problems == problems_before) ::unlink(mark.c_str());
  std::printf("%s: %s (%d published, %d unchanged, %d not published); %s of the site rewritten, "
              "%d unchanged, %d removed%s\n",
              Printable(out).c_str(), CountOf(run.manifest.issues.size(), "issue").c_str(), changed, unchanged, failed,
              CountOf(static_cast<std::size_t>(run.rewritten), "file").c_str(), run.kept, removed,
              run.reader.empty() ? "; no web reader is installed, so the issues have none" : "");
  return failed > 0 || run.problems > 0 ? kExitFailed : kExitOk;
}

}  // namespace tool
