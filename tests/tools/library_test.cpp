// kelvarondis-tool library, run as a program on three small issues made with new and
// build: the index with its covers, the search across the issues in headless Chromium from
// file://, publishing again after one issue changed, and broken issues in the list.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/tool_tree.h"
#include "tools/library_index.h"

namespace fs = std::filesystem;
using tooltest::kTool;

namespace {

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The word only the second issue's story holds, and how a reader types it.
const std::string kRareWord = "Sárkányvölgyzúgó";
const std::string kRareTyped = "SARKANYVOLGYZUGO";

// Three issues made with new and build, each under its own title; the second issue's story
// holds kRareWord. The first title holds the characters a page must escape.
struct Library {
  std::string dir;
  std::vector<std::string> sources, issues;
  std::vector<std::string> titles{"Els\xC5\x91 <b>sz\xC3\xA1m</b> & \"id\xC3\xA9zet\"", "M\xC3\xA1sodik sz\xC3\xA1m",
                                  "Harmadik sz\xC3\xA1m"};
};

void Build(const Library& lib, std::size_t i) {
  const auto built = kvtest::RunProgram(kTool, {"build", lib.sources[i], lib.issues[i]}, 60000);
  ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
}

Library MakeLibrary(const std::string& scratch) {
  Library lib;
  lib.dir = kvtest::ScratchDir(scratch);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string src = lib.dir + "/src" + std::to_string(i + 1);
    lib.sources.push_back(src);
    lib.issues.push_back(lib.dir + "/issue" + std::to_string(i + 1));
    EXPECT_EQ(kvtest::RunProgram(kTool, {"new", src}).exit_code, 0);
    std::string toml = kvtest::ReadFile(src + "/issue.toml");
    std::string escaped;  // a TOML basic string
    for (char c : lib.titles[i]) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    toml = Replaced(toml, "title_line = \"Kelvarondis X.\"", "title_line = \"" + escaped + "\"");
    kvtest::WriteFile(src + "/issue.toml", toml);
    if (i == 1)
      kvtest::WriteFile(src + "/texts/fogado.txt",
                        kvtest::ReadFile(src + "/texts/fogado.txt") + "\nA " + kRareWord + " partj\xC3\xA1n.\n");
    Build(lib, i);
  }
  return lib;
}

kvtest::ProgramResult Publish(const std::string& out, const std::vector<std::string>& dirs,
                              const std::vector<std::string>& options = {}) {
  std::vector<std::string> args{"library"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(out);
  args.insert(args.end(), dirs.begin(), dirs.end());
  return kvtest::RunProgram(kTool, args, 120000);
}

// The PNG's width and height, "" when it is not one.
std::string PngSize(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return "";
  png_image_free(&image);
  return std::to_string(image.width) + "x" + std::to_string(image.height);
}

TEST(ToolLibrary, IndexListsTheIssuesInOrderWithTheirCovers) {
  const Library lib = MakeLibrary("library-index");
  const std::string out = lib.dir + "/site";
  const auto r = Publish(out, lib.issues);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const char* name : {"issue1", "issue2", "issue3"})
    // ", the web reader" follows where the build tree has one (after scripts/build-web.sh).
    EXPECT_TRUE(Contains(r.out, "published in " + out + "/issues/" + name + " (3 articles, 1 picture")) << r.out;

  const std::string index = kvtest::ReadFile(out + "/index.html");
  EXPECT_TRUE(Contains(index, "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'self'"));
  EXPECT_TRUE(Contains(index, "<form action=\"search.html\""));
  // The site's icon beside its pages, so no browser asks for a favicon that is not there.
  EXPECT_TRUE(Contains(index, "<link rel=\"icon\" type=\"image/png\" href=\"favicon.png\">"));
  EXPECT_TRUE(fs::is_regular_file(out + "/favicon.png"));
  // The titles in the order given, escaped; each with its cover, a PNG of the 4:3 screen.
  EXPECT_TRUE(Contains(index, "Els\xC5\x91 &lt;b&gt;sz\xC3\xA1m&lt;/b&gt; &amp; &quot;id\xC3\xA9zet&quot;"));
  EXPECT_FALSE(Contains(index, "<b>"));
  std::size_t at = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string folder = "issues/issue" + std::to_string(i + 1) + "/";
    const std::size_t item = index.find("<li><a href=\"" + folder + "index.html\">", at);
    ASSERT_NE(item, std::string::npos) << folder;
    at = item + 1;
    const std::string cover = "<img class=\"cover\" src=\"" + folder + "pictures/cimkep.png\" width=\"640\" height=\"480\"";
    EXPECT_EQ(index.find(cover, item), index.find("<img", item)) << folder;
    EXPECT_EQ(PngSize(out + "/" + folder + "pictures/cimkep.png"), "1600x1200");  // export's 4:3 shape
    EXPECT_EQ(index.find("3 cikk, 1 k\xC3\xA9p", item), index.find("<span class=\"counts\">", item) + 21);
    // The issue's pages as export makes them.
    EXPECT_TRUE(fs::is_regular_file(out + "/" + folder + "articles/fogado.html"));
  }
  const std::string css = kvtest::ReadFile(out + "/library.css");
  EXPECT_TRUE(Contains(css, ".cover { display: block; width: 100%; height: auto; aspect-ratio: 4 / 3;"));
  // The issue's title in the search's table of it: a JSON string that no "</script>" ends.
  EXPECT_TRUE(Contains(kvtest::ReadFile(out + "/search/d/0.js"), "\"t\":\"Els\xC5\x91 \\u003cb\\u003esz\xC3\xA1m\\u003c/b\\u003e \\u0026 \\\"id"));
  // Without a web reader no reader link; with one, each issue's reader beside its pages.
  EXPECT_EQ(Contains(index, "web/index.html"), Contains(r.out, ", the web reader)")) << r.out;
}

TEST(ToolLibrary, WithTheWebReaderEachIssueHasItsReaderBesideItsPages) {
  const Library lib = MakeLibrary("library-web");
  const std::string reader = lib.dir + "/reader";
  fs::create_directories(reader);
  kvtest::WriteFile(reader + "/reader.html", "<title>@TITLE@</title><script>window.KELVARONDIS = @CONFIG@;</script>");
  kvtest::WriteFile(reader + "/reader.css", "");
  for (const char* ext : {".js", ".wasm"}) kvtest::WriteFile(reader + "/kelvarondis" + ext, ext);
  const std::string out = lib.dir + "/site";
  const auto r = Publish(out, {lib.issues[0], lib.issues[1]}, {"--web-reader=" + reader});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string index = kvtest::ReadFile(out + "/index.html");
  for (const char* name : {"issue1", "issue2"}) {
    const std::string web = out + "/issues/" + name + "/web/";
    EXPECT_TRUE(Contains(index, "<a class=\"reader\" href=\"issues/" + std::string(name) + "/web/index.html\">"));
    EXPECT_EQ(kvtest::ReadFile(web + "kelvarondis.wasm"), ".wasm");
    EXPECT_TRUE(fs::is_regular_file(web + "issue/TARTALOM.TOC"));
  }
}

// A word found only in the second issue's story, typed in capitals without its accents, in
// headless Chromium from file://: the results name the second issue and its story, and the
// link opens that story.
std::string FindChromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

std::string DumpDom(const std::string& chromium, const std::string& profile, const std::string& url) {
  std::vector<std::string> args{"--headless", "--disable-gpu", "--user-data-dir=" + profile, "--no-first-run",
                                "--disable-extensions", "--virtual-time-budget=5000", "--dump-dom", url};
  if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
  const auto r = kvtest::RunProgram(chromium, args, 60000);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

TEST(ToolLibraryBrowser, AWordOfTheSecondIssueIsFoundFromFileUrls) {
  const std::string chromium = FindChromium();
  ASSERT_FALSE(chromium.empty()) << "chromium is in deps/apt-packages.txt";
  const Library lib = MakeLibrary("library-browser");
  const std::string out = lib.dir + "/site";
  ASSERT_EQ(Publish(out, lib.issues).exit_code, 0);
  const std::string profile = lib.dir + "/profile";

  const std::string dom = DumpDom(chromium, profile, "file://" + out + "/search.html?q=" + kRareTyped);
  EXPECT_TRUE(Contains(dom, "<p id=\"status\" role=\"status\" aria-live=\"polite\">1 tal\xC3\xA1lat 1 sz\xC3\xA1mban</p>"))
      << dom;
  const std::string results = dom.substr(dom.find("<div id=\"results\">"));
  EXPECT_TRUE(Contains(results, "<h2><a href=\"issues/issue2/index.html\">M\xC3\xA1sodik sz\xC3\xA1m</a></h2>")) << results;
  const std::string link = "<a href=\"issues/issue2/articles/fogado.html\">";
  ASSERT_TRUE(Contains(results, link)) << results;
  EXPECT_FALSE(Contains(results, "issues/issue1/")) << results;
  EXPECT_FALSE(Contains(results, "issues/issue3/")) << results;
  const std::string article = DumpDom(chromium, profile, "file://" + out + "/issues/issue2/articles/fogado.html");
  EXPECT_TRUE(Contains(article, "rk\xC3\xA1nyv\xC3\xB6lgyz\xC3\xBAg\xC3\xB3")) << "the story with the word";

  // Two words, one a beginning: the issues where both are, grouped by issue, in order.
  const std::string both = DumpDom(chromium, profile, "file://" + out + "/search.html?q=fogad%C3%B3+utols");
  std::vector<std::size_t> at;
  for (const char* name : {"issue1", "issue2", "issue3"}) at.push_back(both.find("<h2><a href=\"issues/" + std::string(name)));
  EXPECT_TRUE(Contains(both, "3 tal\xC3\xA1lat 3 sz\xC3\xA1mban")) << both;
  EXPECT_TRUE(at[0] < at[1] && at[1] < at[2] && at[2] != std::string::npos) << both;
  EXPECT_TRUE(Contains(DumpDom(chromium, profile, "file://" + out + "/search.html?q=zzzqqq"), "Nincs tal\xC3\xA1lat."));
}

// The page's code reads both forms of a document list (gaps and a bitmap), and a part split
// into longer beginnings, as the library writes them whole and as it patches them when one
// issue changes and another leaves.
struct Counted {
  std::string query;
  std::size_t hits, issues;
};

void ExpectHits(const std::string& chromium, const std::string& site, const std::vector<Counted>& cases) {
  for (const Counted& c : cases) {
    const std::string dom = DumpDom(chromium, site + "/profile", "file://" + site + "/search.html?q=" + c.query);
    const std::string want = c.hits == 0 ? "Nincs tal\xC3\xA1lat."
                                         : std::to_string(c.hits) + " tal\xC3\xA1lat " + std::to_string(c.issues) + " sz\xC3\xA1mban";
    EXPECT_TRUE(Contains(dom, want)) << c.query << ": " << dom.substr(dom.find("<body>"), 300);
  }
}

// An issue of 100 documents: "alma" in every one (a bitmap) or, changed, in ten; "alom"
// in a few; enough words beginning with "b" that their part is split; changed, as many
// beginning with "q".
tool::IssueWords PartsIssue(std::uint32_t slot, bool changed) {
  std::vector<tool::DocumentText> docs;
  for (int d = 0; d < 100; ++d) {
    std::string text = !changed || d < 10 ? "alma" : "";
    if (d % 37 == 5 && !changed) text += " alom";
    for (int k = 0; k < 30; ++k) text += " b" + std::to_string(d * 31 + k * 7 + static_cast<int>(slot));
    if (changed)
      for (int k = 0; k < 30; ++k) text += " q" + std::to_string(d * 31 + k * 7);
    if (d == 42) text += " bbzz";
    docs.push_back({"Doc " + std::to_string(d), "issues/i" + std::to_string(slot) + "/d" + std::to_string(d) + ".html", text});
  }
  return tool::CollectWords(docs);
}

TEST(ToolLibraryBrowser, ThePageReadsEveryFormOfAPart) {
  const std::string chromium = FindChromium();
  ASSERT_FALSE(chromium.empty()) << "chromium is in deps/apt-packages.txt";
  const std::string site = kvtest::ScratchDir("library-parts");
  std::set<std::string> paths;
  const tool::EmitPart emit = [&](const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(site + "/" + path).parent_path());
    kvtest::WriteFile(site + "/" + path, bytes);
    paths.insert(path);
  };
  tool::LibraryIndex index;
  std::vector<tool::IssueWords> issues;
  for (std::uint32_t slot = 0; slot < 3; ++slot) issues.push_back(PartsIssue(slot, false));
  for (std::uint32_t slot = 0; slot < 3; ++slot)
    index.Add(slot, "Issue " + std::to_string(slot), "issues/i" + std::to_string(slot) + "/index.html", issues[slot]);
  index.Write(emit);
  std::vector<std::uint32_t> every, few;
  for (std::uint32_t d = 0; d < 100; ++d) every.push_back(d);
  for (std::uint32_t d = 5; d < 100; d += 37) few.push_back(d);
  EXPECT_EQ(tool::EncodeDocuments(every).substr(0, 1), "!");
  EXPECT_NE(tool::EncodeDocuments(few).substr(0, 1), "!");
  for (const auto& list : {every, few}) {
    std::vector<std::uint32_t> back;
    EXPECT_TRUE(tool::DecodeDocuments(tool::EncodeDocuments(list), back));
    EXPECT_EQ(back, list);
  }
  // Split, naming the split parts below it (none).
  EXPECT_EQ(kvtest::ReadFile(site + "/search/n/b.js"), "KV_LIB.node(\"b\",0,[]);\n");
  EXPECT_TRUE(paths.count("search/u/b.js"));
  for (const std::string& p : paths) EXPECT_LE(kvtest::ReadFile(site + "/" + p).size(), tool::kPartBytes + 200) << p;
  kvtest::WriteFile(site + "/library-search.js", tool::LibrarySearchScript());
  kvtest::WriteFile(site + "/search.html",
                    "<!DOCTYPE html><meta charset=\"utf-8\"><input id=\"q\"><p id=\"status\"></p><div id=\"results\">"
                    "</div><button id=\"more\" hidden></button><script src=\"library-search.js\"></script>");
  ExpectHits(chromium, site, {{"ALMA", 300, 3}, {"alo", 9, 3}, {"alma+alom", 9, 3}, {"bbz", 3, 3}, {"b", 300, 3},
                              {"alm", 300, 3}, {"q", 0, 0}});

  // The second issue changed and the third gone: patched part by part.
  std::set<std::string> splits;
  for (const std::string& p : paths)
    if (p.compare(0, 9, "search/u/") == 0) splits.insert(p.substr(9, p.size() - 12));
  const tool::IssueWords changed = PartsIssue(1, true);
  std::vector<tool::SlotChange> changes(2);
  changes[0] = {1, &issues[1], &changed, "Issue 1", "issues/i1/index.html"};
  changes[1] = {2, &issues[2], nullptr, "", ""};
  paths.clear();
  std::set<std::string> removed;
  std::string error;
  ASSERT_TRUE(tool::PatchIndex(site + "/", splits, changes, emit,
                               [&](const std::string& path) { removed.insert(path); fs::remove(site + "/" + path); },
                               error))
      << error;
  EXPECT_TRUE(removed.count("search/d/2.js"));
  EXPECT_TRUE(paths.count("search/u/q.js")) << "the new words' part, split";
  EXPECT_FALSE(paths.count("search/n/c.js"));
  std::size_t q3 = 0;  // the documents with a word "q3..."
  for (int d = 0; d < 100; ++d) {
    bool found = false;
    for (int k = 0; k < 30; ++k) found = found || std::to_string(d * 31 + k * 7)[0] == '3';
    q3 += found ? 1 : 0;
  }
  ExpectHits(chromium, site, {{"ALMA", 110, 2}, {"alo", 3, 1}, {"bbz", 2, 2}, {"b", 200, 2}, {"q", 100, 1},
                              {"alma+q", 10, 1}, {"q3", q3, 1}});
}

// Publishing again after the third issue changed: the other issues' pages are not written
// again, and of the search only the parts with the third issue's words.
TEST(ToolLibrary, PublishingAgainRewritesOnlyTheChangedIssue) {
  Library lib = MakeLibrary("library-again");
  const std::string out = lib.dir + "/site";
  ASSERT_EQ(Publish(out, lib.issues).exit_code, 0);
  // A run cut short between its renames: the new folder is dropped, the old one put back.
  fs::rename(out + "/issues/issue1", out + "/issues/.issue1.old");
  fs::create_directories(out + "/issues/.issue2.new/articles");
  const auto same = Publish(out, lib.issues);
  EXPECT_FALSE(fs::exists(out + "/issues/.issue2.new"));
  EXPECT_FALSE(fs::exists(out + "/issues/.issue1.old"));
  ASSERT_EQ(same.exit_code, 0) << same.out;
  EXPECT_TRUE(Contains(same.out, "3 issues (0 published, 3 unchanged, 0 not published); 0 files of the site rewritten"))
      << same.out;

  const auto before = tooltest::SnapshotTree(out);
  kvtest::WriteFile(lib.sources[2] + "/texts/vers.txt",
                    kvtest::ReadFile(lib.sources[2] + "/texts/vers.txt") + "\nKakukkf\xC5\xB1 \xC3\xA9s zsombor.\n");
  fs::remove_all(lib.issues[2]);
  Build(lib, 2);
  const auto again = Publish(out, lib.issues, {"--verbose"});
  ASSERT_EQ(again.exit_code, 0) << again.out << again.err;
  EXPECT_TRUE(Contains(again.out, lib.issues[0] + ": unchanged, in " + out + "/issues/issue1\n")) << again.out;
  EXPECT_TRUE(Contains(again.out, lib.issues[2] + ": published in " + out + "/issues/issue3 ")) << again.out;
  const auto after = tooltest::SnapshotTree(out);
  std::set<std::string> changed;
  for (const auto& [path, entry] : after) {
    const auto old = before.find(path);
    if (old == before.end() || !(old->second == entry)) changed.insert(path);
  }
  for (const std::string& path : changed) {
    SCOPED_TRACE(path);
    if (path.rfind("issues/issue3", 0) == 0 || path == "library/manifest.tsv" || path == "library" || path == "issues")
      continue;
    // The rest: the parts of the new words, which begin with k, e and z.
    EXPECT_TRUE(path == "search/n/k.js" || path == "search/n/z.js" || path == "search/n/e.js" || path == "search/n")
        << again.out;
    if (path.size() > 8) {
      EXPECT_TRUE(Contains(again.out, out + "/" + path + ": rewritten\n")) << again.out;
    }
  }
  EXPECT_TRUE(changed.count("search/n/z.js")) << "the part of \"zsombor\"";
  EXPECT_TRUE(Contains(kvtest::ReadFile(out + "/search/n/z.js"), "\"zsombor\":\""));
  EXPECT_TRUE(Contains(kvtest::ReadFile(out + "/library/manifest.tsv"), "issue\t" + fs::canonical(lib.issues[2]).string()));

  // A run cut short while writing the index: the next builds it whole.
  kvtest::WriteFile(out + "/library/writing-the-index", "");
  kvtest::WriteFile(out + "/search/n/z.js", "damaged");
  ASSERT_EQ(Publish(out, lib.issues).exit_code, 0);
  EXPECT_TRUE(Contains(kvtest::ReadFile(out + "/search/n/z.js"), "\"zsombor\":\""));
  EXPECT_FALSE(fs::exists(out + "/library/writing-the-index"));

  // In another order, the search is built whole again: the documents are numbered anew.
  const auto turned = Publish(out, {lib.issues[1], lib.issues[0], lib.issues[2]});
  ASSERT_EQ(turned.exit_code, 0) << turned.out;
  EXPECT_TRUE(Contains(kvtest::ReadFile(out + "/search/d/0.js"), "\"t\":\"M\xC3\xA1sodik sz\xC3\xA1m\""));
  EXPECT_LT(kvtest::ReadFile(out + "/index.html").find("issues/issue2/"), kvtest::ReadFile(out + "/index.html").find("issues/issue1/"));

  // An issue left out of the list leaves the site; its words leave the search.
  const auto fewer = Publish(out, {lib.issues[1], lib.issues[0]});
  ASSERT_EQ(fewer.exit_code, 0) << fewer.out;
  EXPECT_FALSE(fs::exists(out + "/issues/issue3"));
  EXPECT_FALSE(Contains(kvtest::ReadFile(out + "/search/n/z.js"), "zsombor"));
  EXPECT_FALSE(Contains(kvtest::ReadFile(out + "/index.html"), "issues/issue3"));
}

// Broken issues in the list: each reported, the rest published, the exit status 1. A broken
// picture is left out as export leaves it out; an issue published before and broken now
// keeps its pages.
TEST(ToolLibrary, BrokenIssuesAreReportedAndTheRestIsPublished) {
  Library lib = MakeLibrary("library-broken");
  const std::string out = lib.dir + "/site";
  ASSERT_EQ(Publish(out, lib.issues).exit_code, 0);

  // The second issue's contents file damaged, the third's title picture cut short, and a
  // directory that is not there; the list file names them.
  const std::string toc = kvtest::ReadFile(lib.issues[1] + "/TARTALOM.TOC");
  kvtest::WriteFile(lib.issues[1] + "/TARTALOM.TOC", toc.substr(0, toc.size() / 2));
  const std::string cover = lib.issues[2] + "/GFX/CIMKEP.PCX";
  kvtest::WriteFile(cover, kvtest::ReadFile(cover).substr(0, 100));
  kvtest::WriteFile(lib.dir + "/list.txt", "# the collection\nissue1\nissue2\n\nissue3\n  nowhere  \n");
  const auto r = Publish(out, {}, {"--list=" + lib.dir + "/list.txt"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, lib.dir + "/issue1: unchanged")) << r.out;
  EXPECT_TRUE(Contains(r.out, lib.dir + "/issue2/TARTALOM.TOC: error: ")) << r.out;
  EXPECT_TRUE(Contains(r.out, lib.dir + "/issue2: not published again; the pages published before stay in " + out +
                                  "/issues/issue2\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, lib.dir + "/issue3/GFX/CIMKEP.PCX: error: ")) << r.out;
  EXPECT_TRUE(Contains(r.out, lib.dir + "/issue3: published in ")) << r.out;
  EXPECT_TRUE(Contains(r.out, lib.dir + "/nowhere: error: not a directory\n" + lib.dir + "/nowhere: not published\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "3 issues (1 published, 1 unchanged, 2 not published)")) << r.out;
  EXPECT_FALSE(fs::exists(out + "/issues/issue3/pictures/cimkep.png"));
  EXPECT_TRUE(fs::exists(out + "/issues/issue2/articles/fogado.html"));
  const std::string index = kvtest::ReadFile(out + "/index.html");
  EXPECT_TRUE(Contains(index, "issues/issue2/pictures/cimkep.png"));
  // The third issue's cover: its title picture is broken, so its first picture.
  EXPECT_TRUE(Contains(index, "<img class=\"cover\" src=\"issues/issue3/pictures/alkony.png\""));

  // An issue never published that cannot be read is not in the site at all.
  const std::string fresh = kvtest::ScratchDir("library-broken-new");
  const auto first = Publish(fresh + "/site", {lib.issues[1], lib.issues[0]});
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_TRUE(Contains(first.out, lib.issues[1] + ": not published\n")) << first.out;
  EXPECT_TRUE(Contains(first.out, "site/: 1 issue (1 published, 0 unchanged, 1 not published); ")) << first.out;
  EXPECT_FALSE(Contains(kvtest::ReadFile(fresh + "/site/index.html"), "issue2"));
  EXPECT_TRUE(Contains(kvtest::ReadFile(fresh + "/site/index.html"), "issues/issue1/index.html"));
}

TEST(ToolLibrary, WrongUsesAreRefusedBeforeAnythingIsWritten) {
  const std::string dir = kvtest::ScratchDir("library-usage");
  fs::create_directories(dir + "/site/issues/x");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  for (const Case& c : {Case{{"library"}, 2, "the site's directory OUT is needed"},
                        Case{{"library", dir + "/out"}, 2, "no issue directory"},
                        Case{{"library", "--list=" + dir + "/none.txt", dir + "/out"}, 1, "none.txt: "},
                        Case{{"library", "--bogus", dir + "/out", dir}, 2, "unknown option --bogus"}}) {
    const auto r = kvtest::RunProgram(kTool, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/out"));
  }
  // A name with control codes is shown with "?" in their place.
  const auto hostile = kvtest::RunProgram(kTool, {"library", dir + "/out2", dir + "/bad\x1b]0;X\x07\nFAKE: error: y"});
  EXPECT_EQ(hostile.exit_code, 1);
  EXPECT_TRUE(Contains(hostile.out, dir + "/bad?]0;X??FAKE: error: y: error: not a directory\n")) << hostile.out;
  EXPECT_EQ(hostile.out.find('\x1b'), std::string::npos);

  // An issue inside the site, or the site inside an issue: refused, nothing removed.
  const auto inside = kvtest::RunProgram(kTool, {"library", dir + "/site", dir + "/site/issues/x"});
  EXPECT_EQ(inside.exit_code, 1);
  EXPECT_TRUE(Contains(inside.out, "must not hold each other")) << inside.out;
  EXPECT_TRUE(fs::is_directory(dir + "/site/issues/x"));
}

}  // namespace
