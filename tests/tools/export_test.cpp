// kelvarondis-tool export, run as a program; the site read back as files and, when
// Debian's chromium is installed, opened in headless Chromium.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hosts/render/render.h"
#include "issues/catalog.h"
#include "issues/contents.h"
#include "pictures/pcx_decoder.h"
#include "platform/cwi2.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/tool_tree.h"

namespace fs = std::filesystem;
using tooltest::kTool;

namespace {

const std::string kSampleIx = std::string(KV_BUILD_DIR) + "/issue-ix";
const std::string kSampleViii = std::string(KV_BUILD_DIR) + "/issue-viii";

kvtest::ProgramResult Export(const std::string& dir, const std::string& out, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{"export", dir, out};
  args.insert(args.end(), extra.begin(), extra.end());
  return kvtest::RunProgram(kTool, args);
}

std::string HtmlText(std::string_view cwi) {
  std::string out;
  for (char c : cwi2::ToUtf8Glyphs(cwi)) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(ToolExport, IndexListsEveryEntryWithItsExactTitle) {
  for (const auto id : {issues::IssueId::Ix, issues::IssueId::Viii}) {
    const issues::IssueCatalog& c = issues::Catalog(id);
    SCOPED_TRACE(std::string(c.id));
    const std::string out = kvtest::ScratchDir("export-index") + "/site-" + std::string(c.id);
    const auto r = Export(id == issues::IssueId::Ix ? kSampleIx : kSampleViii, out, {"--issue=" + std::string(c.id)});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string index = kvtest::ReadFile(out + "/index.html");
    EXPECT_TRUE(Contains(index, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(Contains(index, "<title>" + cwi2::ToUtf8(c.name) + "</title>"));
    for (const issues::IssueRow& row : c.rows)
      EXPECT_TRUE(Contains(index, ">" + HtmlText(row.title.view()) + "<")) << cwi2::ToUtf8(row.title.view());
    // The title with its two double quotes, and Hungarian letters as UTF-8.
    EXPECT_TRUE(Contains(index, "Egy &quot;kis&quot; olvasnivaló"));
    EXPECT_TRUE(Contains(index, "Állítsd föl! (Set up!)"));
    EXPECT_EQ(Contains(index, "Graffitik, fresók meg hasonlók"), c.has_pictures);
    // Submenus nest inside the entry that opens them; "Vissza" leads back to the root menu.
    EXPECT_TRUE(Contains(index, "<li><span>Vitafórum (M.A.G.U.S.)</span>\n    <ul id=\"menu-4\">"));
    EXPECT_TRUE(Contains(index, "<a href=\"#menu-1\">Vissza</a>"));
  }
}

TEST(ToolExport, EveryArticleHasAPageAndTheDecodedText) {
  const std::string out = kvtest::ScratchDir("export-articles") + "/site";
  ASSERT_EQ(Export(kSampleIx, out).exit_code, 0);
  const std::string index = kvtest::ReadFile(out + "/index.html");
  int articles = 0;
  for (const auto& e : fs::directory_iterator(kSampleIx + "/DAT")) {
    std::string stem = e.path().stem().string();
    for (char& ch : stem) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : stem)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    SCOPED_TRACE(stem);
    const std::string page = out + "/articles/" + stem + ".html";
    ASSERT_TRUE(fs::exists(page));
    EXPECT_TRUE(Contains(index, "href=\"articles/" + stem + ".html\""));
    // The plain text is the decoded article (the sample's lines all fit the screen).
    const auto decoded = kvtest::RunProgram(kTool, {"decode", e.path().string()});
    ASSERT_EQ(decoded.exit_code, 0);
    std::string text = decoded.out;
    if (!text.empty() && text.back() != '\n') text += '\n';
    EXPECT_EQ(kvtest::ReadFile(out + "/articles/" + stem + ".txt"), text);
    ++articles;
  }
  EXPECT_GT(articles, 30);
}

// An issue whose first article is `text` (CWI-2), with the settings file `settings`
// (none when empty) under the name `settings_name`; the page of that article, and the site.
std::string ExportedPage(const std::string& text, const std::string& settings, const std::string& settings_name,
                         const std::string& issue = "issue-ix", std::string* site = nullptr) {
  const std::string dir = tooltest::CopySampleIssue(issue, "export-page");
  kvtest::WriteFile(dir + "/DAT/BEVEZ.DAT", tooltest::StoredLine(text) + "\r\n");
  if (!settings.empty()) kvtest::WriteFile(dir + "/" + settings_name, settings);
  const std::string out = fs::path(dir).parent_path().string() + "/site";
  const auto r = Export(dir, out, {issue == "issue-ix" ? "--issue=ix" : "--issue=viii"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  if (site != nullptr) *site = out;
  return kvtest::ReadFile(out + "/articles/bevez.html");
}

// A whole settings file: every character attribute `attr`, "A" in `a_attr`, the mode flag.
std::string SettingsFile(std::uint8_t attr, std::uint8_t a_attr, std::uint8_t mode) {
  std::string s(262, static_cast<char>(attr));
  s['A'] = static_cast<char>(a_attr);
  s += static_cast<char>(mode);
  s += "\x05\x01\x01";
  return s;
}

struct ColourCase {
  const char* name;
  std::string settings;       // "" for none
  const char* settings_name;
  const char* issue;
  std::string expected;       // the spans of the line "Aa1"
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class ToolExportColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ToolExportColours, EachCharacterInItsAttribute) {
  const ColourCase& c = GetParam();
  const std::string page = ExportedPage("Aa1", c.settings, c.settings_name, c.issue);
  // The line is the row after the title line, a paragraph of one row.
  EXPECT_TRUE(Contains(page, "</span></span><p class=\"p\"><span class=\"r\">" + c.expected))
      << c.expected << "\n" << page.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolExportColours,
    ::testing::Values(
        // The colour defaults: capitals 10, small letters 2, digits 6, the blank 13.
        ColourCase{"NoSettingsFile", "", "", "issue-ix",
                   "<span class=\"f10 b0\">A</span><span class=\"f2 b0\">a</span><span class=\"f6 b0\">1</span>"},
        // A file in any case of its name gives its own table, blink and background too.
        ColourCase{"OwnTable", SettingsFile(0x1E, 0x9C, 0), "rodo9.cfg", "issue-ix",
                   "<span class=\"f12 b1 k\">A</span><span class=\"f14 b1\">a1"},
        // A short file that says monochrome: the monochrome defaults (capitals 15, the rest 7).
        ColourCase{"ShortMonochromeFile", std::string(262, '\x1E') + "\x01", "RODO9.CFG", "issue-ix",
                   "<span class=\"f15 b0\">A</span><span class=\"f7 b0\">a1"},
        // Issue VIII reads its own file name; issue IX's is not looked at.
        ColourCase{"IssueViiiFile", SettingsFile(0x4F, 0x4F, 0), "RADO8.CFG", "issue-viii",
                   "<span class=\"f15 b4\">Aa1"},
        ColourCase{"IssueViiiIgnoresTheOtherName", SettingsFile(0x4F, 0x4F, 0), "RODO9.CFG", "issue-viii",
                   "<span class=\"f10 b0\">A</span><span class=\"f2 b0\">a</span><span class=\"f6 b0\">1</span>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToolExport, TextIsEscapedInThePageAndPlainInTheCopy) {
  std::string site;
  const std::string page = ExportedPage("<b>&\"'", "", "", "issue-ix", &site);
  EXPECT_TRUE(Contains(page, "<span class=\"f3 b0\">&lt;</span><span class=\"f2 b0\">b</span>"
                             "<span class=\"f3 b0\">&gt;&amp;&quot;&#39;</span>")) << page.substr(0, 1500);
  EXPECT_FALSE(Contains(page, "<b>"));
  EXPECT_EQ(kvtest::ReadFile(site + "/articles/bevez.txt"), "<b>&\"'\n");
}

TEST(ToolExport, PicturesArePngsOfWhatTheShowShows) {
  const std::string out = kvtest::ScratchDir("export-pictures") + "/site";
  ASSERT_EQ(Export(kSampleIx, out).exit_code, 0);
  for (const char* name : {"GFX4", "GFX6", "GFX1"}) {
    SCOPED_TRACE(name);
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (out + "/pictures/" + lower + ".png").c_str()));
    image.format = PNG_FORMAT_RGB;
    // The 4:3 screen's shape: every pixel a 5 x 6 block.
    ASSERT_EQ(image.width, 1600u);
    ASSERT_EQ(image.height, 1200u);
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));

    const std::string pcx = kvtest::ReadFile(kSampleIx + "/GFX/" + name + ".PCX");
    std::vector<std::uint8_t> file(pcx.begin(), pcx.end()), screen(pictures::kScreenBytes);
    pictures::Palette palette{};
    ASSERT_TRUE(pictures::DecodePcxFile(file, screen, palette));
    std::size_t differing = 0;
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i < screen.size(); ++i) {
      std::uint32_t rgb_value = 0;
      const std::size_t block = ((i / 320) * 6 * 1600 + (i % 320) * 5) * 3;
      for (int c = 0; c < 3; ++c) {
        const std::uint8_t want = render::DacTo8Bit(palette[screen[i] * 3u + c] / 4);
        differing += rgb[block + c] != want || rgb[block + (5 * 1600 + 4) * 3 + c] != want;
        rgb_value = rgb_value << 8 | rgb[block + c];
      }
      colours.insert(rgb_value);
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(colours.size(), 16u);
  }
  const std::string series = kvtest::ReadFile(out + "/pictures/entry24.html");
  for (const char* png : {"gfx5.png", "gfx6.png", "gfx7.png"}) EXPECT_TRUE(Contains(series, png)) << png;
}

// A damaged issue: every problem check would report is reported, in check's form, and
// nothing broken is published: its page shows a placeholder instead.
TEST(ToolExport, DamagedIssueIsReportedAndBrokenFilesAreNotPublished) {
  const std::string dir = tooltest::CopySampleIssue("issue-ix", "export-damaged");
  fs::remove(dir + "/DAT/WANTED.DAT");
  fs::remove(dir + "/GFX/GFX2.PCX");
  fs::resize_file(dir + "/GFX/GFX4.PCX", 5000);
  kvtest::WriteFile(dir + "/GFX/GFX8.PCX", std::string("\x0A\x05\x01\x08", 4));
  kvtest::WriteFile(dir + "/ZELMORI.MOD", std::string(500, 'm'));
  kvtest::WriteFile(dir + "/TARTALOM.TOC", "KVTOC damaged");
  const std::string out = fs::path(dir).parent_path().string() + "/site";
  const auto r = Export(dir, out);
  EXPECT_EQ(r.exit_code, 1);
  const std::string check = kvtest::RunProgram(kTool, {"check", dir}).out;
  for (const std::string line : {"/DAT/WANTED.DAT: error: article missing", "/GFX/GFX2.PCX: error: title picture missing",
                                 "/GFX/GFX4.PCX: error: the picture data ends after", "/GFX/GFX8.PCX: error: 4 bytes",
                                 "/ZELMORI.MOD: error: not a music module", "/TARTALOM.TOC: error: "}) {
    EXPECT_TRUE(Contains(r.out, dir + line)) << line << "\n" << r.out;
    EXPECT_TRUE(Contains(check, dir + line)) << line << "\n" << check;
  }
  EXPECT_TRUE(Contains(kvtest::ReadFile(out + "/articles/wanted.html"), "class=\"placeholder\""));
  const std::string picture = kvtest::ReadFile(out + "/pictures/entry21.html");
  EXPECT_TRUE(Contains(picture, "class=\"placeholder\">GFX\\GFX4.PCX: a kép nem látható")) << picture;
  EXPECT_FALSE(fs::exists(out + "/pictures/gfx4.png"));
  EXPECT_FALSE(fs::exists(out + "/pictures/gfx8.png"));
  EXPECT_FALSE(fs::exists(out + "/zelmori.mod"));
  EXPECT_FALSE(fs::exists(out + "/zelmori.ogg"));
  EXPECT_TRUE(Contains(kvtest::ReadFile(out + "/index.html"), "ZELMORI.MOD: az intró zenéje nem játszható le"));
  EXPECT_TRUE(fs::exists(out + "/articles/bevez.html"));
}

TEST(ToolExport, LeavesTheIssueDirectoryUnchanged) {
  const std::string dir = tooltest::CopySampleIssue("issue-ix", "export-unchanged");
  kvtest::WriteFile(dir + "/RODO9.CFG", SettingsFile(0x07, 0x07, 1));
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& e : fs::recursive_directory_iterator(dir)) fs::last_write_time(e.path(), past);
  const auto before = tooltest::SnapshotTree(dir);
  ASSERT_EQ(Export(dir, fs::path(dir).parent_path().string() + "/site").exit_code, 0);
  EXPECT_TRUE(tooltest::SnapshotTree(dir) == before);
}

TEST(ToolExport, Usage) {
  const std::string out = kvtest::ScratchDir("export-usage");
  const std::vector<std::vector<std::string>> cases = {
      {"export"},
      {"export", kSampleIx},
      {"export", kSampleIx, out, "--issue=ten"},
      {"export", kSampleIx, kSampleIx},  // never into the issue itself
  };
  for (const auto& args : cases) {
    const auto r = kvtest::RunProgram(kTool, args);
    EXPECT_EQ(r.exit_code, 2) << testing::PrintToString(args) << r.err;
  }
  const auto missing = kvtest::RunProgram(kTool, {"export", kSampleIx + "/nothing", out});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "kelvarondis-tool export: " + kSampleIx + "/nothing: not a directory\n");
  EXPECT_FALSE(fs::exists(kSampleIx + "/index.html"));
}

// ---- hostile issues ----------------------------------------------------------------------

// A copy of issue IX with its contents file changed by `change`; its site exported.
struct HostileSite {
  std::string dir, out;
  kvtest::ProgramResult result;
};
HostileSite ExportChanged(const std::string& scratch, const std::function<void(issues::IssueContents&)>& change,
                          const std::vector<std::string>& remove = {}) {
  HostileSite h;
  h.dir = tooltest::CopySampleIssue("issue-ix", scratch);
  for (const std::string& name : remove) fs::remove(h.dir + "/" + name);
  issues::IssueContents contents = issues::CatalogContents(issues::IssueId::Ix);
  change(contents);
  const std::vector<std::uint8_t> bytes = issues::WriteContents(contents);
  kvtest::WriteFile(h.dir + "/TARTALOM.TOC", std::string(bytes.begin(), bytes.end()));
  h.out = fs::path(h.dir).parent_path().string() + "/site";
  h.result = kvtest::RunProgram(kTool, {"export", h.dir, h.out}, 60000);
  return h;
}

// Every page of a site, by its path in the site.
std::map<std::string, std::string> SitePages(const std::string& out) {
  std::map<std::string, std::string> pages;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.path().extension() == ".html" || e.path().extension() == ".js")
      pages[fs::relative(e.path(), out).string()] = kvtest::ReadFile(e.path().string());
  return pages;
}

// Names, titles and file names made to break out of where they land: each is shown as the
// text it is, on every page, in the search index and on the terminal.
TEST(ToolExport, HostileTitlesAndNamesStayText) {
  struct Row {
    const char* name;
    std::string cwi;       // put into the issue's name and into the first entry's title
    std::string html;      // how the page shows it
  };
  const std::vector<Row> rows = {
      {"quotes", "\"+alert(document.domain)+\"'", "&quot;+alert(document.domain)+&quot;&#39;"},
      {"end_of_script", "</script><script>alert(1)</script>", "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"attribute", "\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"placeholders", "@TITLE@@BODY@@POLICY@@@x", "@TITLE@@BODY@@POLICY@@@x"},
      {"control_codes", "A\x1B]0;PWN\x07\x1B[2J\nFAKE: error: x", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HostileSite h = ExportChanged(std::string("export-hostile-") + row.name, [&](issues::IssueContents& c) {
      c.name = row.cwi;
      c.entries[0].title = row.cwi;
      // An article whose file is missing: its placeholder names it (a DOS name may hold
      // "&", "'" and "@"; the reader refuses a table with "<", ">" or '"' in one).
      c.entries[1].target = "DAT\\&'@BODY@.DAT";
    });
    ASSERT_FALSE(h.result.timed_out);
    EXPECT_EQ(h.result.exit_code, 1) << h.result.out << h.result.err;  // the missing article
    // The terminal: one line each, control codes as "?".
    for (const std::string& stream : {h.result.out, h.result.err})
      for (char c : stream) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
    const std::string last = h.result.out.substr(h.result.out.rfind('\n', h.result.out.size() - 2) + 1);
    EXPECT_EQ(last.rfind(h.dir + ": ", 0), 0u) << last;
    const std::map<std::string, std::string> pages = SitePages(h.out);
    ASSERT_TRUE(pages.count("index.html"));
    for (const auto& [path, page] : pages) {
      SCOPED_TRACE(path);
      if (path == "search.js") {
        EXPECT_FALSE(Contains(page, "</script")) << "the index ends no script";
        EXPECT_FALSE(Contains(page, "<script")) << "nor starts one";
        continue;
      }
      // The only script is the site's search; every page has its policy.
      std::size_t scripts = 0;
      for (std::size_t at = page.find("<script"); at != std::string::npos; at = page.find("<script", at + 1)) ++scripts;
      EXPECT_EQ(scripts, path == "index.html" ? 1u : 0u);
      EXPECT_TRUE(Contains(page, "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src &#39;none&#39;; "
                                 "script-src &#39;self&#39;;"));
      EXPECT_FALSE(Contains(page, "<img src=x"));
      EXPECT_FALSE(Contains(page, "\x1B"));
      for (const char* filled : {"<main>", "</main>"}) {
        std::size_t n = 0;
        for (std::size_t at = page.find(filled); at != std::string::npos; at = page.find(filled, at + 1)) ++n;
        EXPECT_EQ(n, 1u) << filled << ": a placeholder in a value was filled again";
      }
    }
    const std::string& index = pages.at("index.html");
    if (!row.html.empty()) {
      EXPECT_TRUE(Contains(index, "<h1>" + row.html + "</h1>")) << index.substr(0, 3000);
      EXPECT_TRUE(Contains(index, ">" + row.html + "<span class=\"kind\">")) << index.substr(0, 3000);
      EXPECT_TRUE(Contains(index, "<title>" + row.html + "</title>"));
    }
    // The missing article's placeholder names its file as text.
    EXPECT_TRUE(Contains(SitePages(h.out).at("articles/___body_.html"), "DAT\\&amp;&#39;@BODY@.DAT: "))
        << testing::PrintToString(SitePages(h.out).size());
  }
}

// An issue without an intro: its files are not looked for, and the index has no intro.
TEST(ToolExport, AnIssueWithoutAnIntroHasNoIntroSection) {
  const HostileSite h = ExportChanged("export-no-intro", [](issues::IssueContents& c) { c.has_intro = false; },
                                      {"ZELMORI.PCX", "ZELMORI.MOD"});
  ASSERT_EQ(h.result.exit_code, 0) << h.result.out << h.result.err;
  const std::string index = kvtest::ReadFile(h.out + "/index.html");
  EXPECT_FALSE(Contains(index, "Intr\xC3\xB3</h2>"));
  EXPECT_FALSE(Contains(index, "zelmori"));
  EXPECT_TRUE(Contains(index, "</nav>"));
  EXPECT_FALSE(fs::exists(h.out + "/zelmori.ogg"));
}

// 49 menus, each with two submenu entries to the next: 2^48 ways to the last menu. Each
// menu and entry is published once: the run is quick and the site small.
TEST(ToolExport, MenusReachedManyWaysArePublishedOnce) {
  const HostileSite h = ExportChanged("export-lattice", [](issues::IssueContents& c) {
    c.entries.clear();
    int index = 1;
    for (int menu = 1; menu <= 49; ++menu)
      for (int k = 0; k < 2; ++k)
        c.entries.push_back({index++, 8, static_cast<std::uint8_t>(menu), "Tov\xA0" "bb " + std::to_string(menu),
                             std::to_string(menu + 1)});
    c.entries.push_back({index++, 1, 50, "Az alja", "DAT\\BEVEZ.DAT"});
    c.entries.push_back({100, 2, 1, "Kil\x82p\x82s", ""});
  });
  ASSERT_FALSE(h.result.timed_out) << "the export did not end in a minute";
  ASSERT_EQ(h.result.exit_code, 0) << h.result.out << h.result.err;
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(h.out))
    if (e.is_regular_file()) bytes += e.file_size();
  EXPECT_LT(bytes, 4u << 20) << "the site is a few hundred KB (the music and pictures most of it)";
  const std::string index = kvtest::ReadFile(h.out + "/index.html");
  for (int menu = 2; menu <= 50; ++menu) {
    const std::string id = "id=\"menu-" + std::to_string(menu) + "\"";
    const std::size_t first = index.find(id);
    EXPECT_NE(first, std::string::npos) << menu;
    EXPECT_EQ(index.find(id, first + 1), std::string::npos) << menu << " is listed twice";
    // The second way there links to the menu listed by the first.
    EXPECT_TRUE(Contains(index, "<a href=\"#menu-" + std::to_string(menu) + "\">")) << menu;
  }
  const std::string bottom = kvtest::ReadFile(h.out + "/articles/bevez.html");
  EXPECT_TRUE(Contains(bottom, "Vissza: Tovább 49")) << "the menu is named by the entry that first leads to it";
}

// ---- in a browser ------------------------------------------------------------------------

std::string FindChromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(path, X_OK) == 0) return path;
  return "";
}

// Runs headless Chromium on a page; `mode` is "--dump-dom" or "--screenshot=PATH".
kvtest::ProgramResult Chromium(const std::string& chromium, const std::string& profile, const std::string& mode,
                               const std::string& page) {
  std::vector<std::string> args{"--headless", "--disable-gpu", "--user-data-dir=" + profile, "--window-size=800,600",
                                "--no-first-run", "--disable-extensions", "--allow-file-access-from-files",
                                "--virtual-time-budget=5000", mode, "file://" + page};
  if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
  return kvtest::RunProgram(chromium, args, 60000);
}

TEST(ToolExportBrowser, IndexArticleAndPictureRenderInChromium) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed";
  const std::string scratch = kvtest::ScratchDir("export-browser");
  const std::string out = scratch + "/site";
  ASSERT_EQ(Export(kSampleIx, out).exit_code, 0);
  const std::string profile = scratch + "/profile";

  const auto index = Chromium(chromium, profile, "--dump-dom", out + "/index.html");
  ASSERT_EQ(index.exit_code, 0) << index.err;
  EXPECT_TRUE(Contains(index.out, "Állítsd föl! (Set up!)"));
  EXPECT_TRUE(Contains(index.out, "Középre igazítás"));
  EXPECT_TRUE(Contains(index.out, "href=\"articles/bevez.html\""));

  // Two articles: a line of each text is in the rendered document.
  for (const char* stem : {"bevez", "kritika"}) {
    SCOPED_TRACE(stem);
    const std::string text = kvtest::ReadFile(out + "/articles/" + stem + ".txt");
    std::string line;
    for (std::size_t start = 0; start < text.size() && line.size() < 20;) {
      const std::size_t end = text.find('\n', start);
      line = text.substr(start, end - start);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      while (!line.empty() && line.front() == ' ') line.erase(line.begin());
      if (line.find_first_of("<>&\"") != std::string::npos) line.clear();
      start = end == std::string::npos ? text.size() : end + 1;
    }
    ASSERT_GE(line.size(), 20u);
    const auto page = Chromium(chromium, profile, "--dump-dom", out + "/articles/" + stem + ".html");
    ASSERT_EQ(page.exit_code, 0) << page.err;
    // Spans split the text by colour; the DOM without its tags holds the line.
    std::string plain;
    bool in_tag = false;
    for (char ch : page.out) {
      if (ch == '<') in_tag = true;
      else if (ch == '>') in_tag = false;
      else if (!in_tag) plain += ch;
    }
    EXPECT_TRUE(Contains(plain, line)) << line;
  }

  // A picture page: its image is there, and the screenshot shows the picture's colours.
  const auto dom = Chromium(chromium, profile, "--dump-dom", out + "/pictures/entry21.html");
  ASSERT_EQ(dom.exit_code, 0) << dom.err;
  EXPECT_TRUE(Contains(dom.out, "<img class=\"picture\" src=\"../pictures/gfx4.png\""));
  const std::string shot = scratch + "/shot.png";
  const auto screenshot = Chromium(chromium, profile, "--screenshot=" + shot, out + "/pictures/entry21.html");
  ASSERT_EQ(screenshot.exit_code, 0) << screenshot.err;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  EXPECT_GT(colours.size(), 32u) << "the picture did not render";
}

// A page of the site measured in Chromium: `page` is loaded in a frame `width` pixels wide
// (a phone is 390), `script` (a function body given the frame's document `d` and window
// `w`) returns what to measure; the result comes back as text.
std::string Measure(const std::string& chromium, const std::string& scratch, const std::string& page, int width,
                    const std::string& script) {
  static int n = 0;
  const std::string wrapper = scratch + "/measure" + std::to_string(++n) + ".html";
  kvtest::WriteFile(wrapper,
                    "<!DOCTYPE html><html><body style=\"margin:0\">\n<iframe id=\"f\" src=\"file://" + page +
                        "\" style=\"border:0;width:" + std::to_string(width) +
                        "px;height:800px\"></iframe>\n<pre id=\"out\"></pre>\n<script>\n"
                        "document.getElementById('f').addEventListener('load', function () {\n"
                        "  var w = this.contentWindow, d = this.contentDocument;\n"
                        "  var result = (function (d, w) {" + script + "})(d, w);\n"
                        "  setTimeout(function () { document.getElementById('out').textContent = 'RESULT[' + "
                        "(typeof result === 'function' ? result() : result) + ']'; }, 200);\n"
                        "});\n</script></body></html>\n");
  const auto r = Chromium(chromium, scratch + "/profile", "--dump-dom", wrapper);
  const std::size_t at = r.out.find("RESULT[");
  if (at == std::string::npos) return "no result: " + r.err;
  return r.out.substr(at + 7, r.out.find("]", at) - at - 7);
}

// The site as a reader sees it: pictures at 4:3, 80 columns on a phone without sideways
// scrolling, the search finding a word of one article.
TEST(ToolExportBrowser, PicturesPhoneWidthAndSearch) {
  const std::string chromium = FindChromium();
  ASSERT_FALSE(chromium.empty()) << "chromium is in deps/apt-packages.txt";
  const std::string scratch = kvtest::ScratchDir("export-browser-measure");
  const std::string out = scratch + "/site";
  ASSERT_EQ(Export(kSampleIx, out).exit_code, 0);

  // A picture: 640 x 480 on a wide page, 4:3 within a phone's 390 pixels.
  const std::string picture =
      "var r = d.querySelector('img.picture').getBoundingClientRect(); return Math.round(r.width) + 'x' + "
      "Math.round(r.height) + ' ' + d.documentElement.scrollWidth;";
  EXPECT_EQ(Measure(chromium, scratch, out + "/pictures/entry21.html", 800, picture), "640x480 800");
  const std::string phone = Measure(chromium, scratch, out + "/pictures/entry21.html", 390, picture);
  int w = 0, h = 0, scroll = 0;
  ASSERT_EQ(std::sscanf(phone.c_str(), "%dx%d %d", &w, &h, &scroll), 3) << phone;
  EXPECT_LE(w, 390);
  EXPECT_NEAR(w * 3.0 / 4.0, h, 1.0) << phone;
  EXPECT_LE(scroll, 390) << phone;

  // An article at 390 pixels: no sideways scrolling, the prose at 14 pixels or more, no
  // row of the exact screen cut; the exact 80 columns (the page's #kepernyo) fit too.
  const std::string layout =
      "var t = d.querySelector('div.text'), small = 0, cut = 0;"
      "t.querySelectorAll('p.p span.r > span').forEach(function (s) {"
      "  if (parseFloat(w.getComputedStyle(s).fontSize) < 14) ++small; });"
      "t.querySelectorAll('div.a').forEach(function (a) { if (a.scrollWidth > a.clientWidth + 1) ++cut; });"
      "return d.documentElement.scrollWidth + ' ' + small + ' ' + cut + ' ' + "
      "Math.round(t.getBoundingClientRect().right);";
  for (const std::string page : {"bevez.html", "kritika.html", "kritika.html#kepernyo"}) {
    const std::string m = Measure(chromium, scratch, out + "/articles/" + page, 390, layout);
    int page_width = 0, small = -1, cut = -1, right = 0;
    ASSERT_EQ(std::sscanf(m.c_str(), "%d %d %d %d", &page_width, &small, &cut, &right), 4) << page << ": " << m;
    EXPECT_LE(page_width, 390) << page << ": " << m;
    if (page.find('#') == std::string::npos) {
      EXPECT_EQ(small, 0) << page << ": " << m;
    }
    EXPECT_EQ(cut, 0) << page << ": " << m;
    EXPECT_LE(right, 390) << page << ": " << m;
  }

  // A word found in one article only, typed without its accents in capitals.
  std::map<std::string, std::set<std::string>> where;
  std::vector<std::string> stems;
  for (const auto& e : fs::directory_iterator(out + "/articles"))
    if (e.path().extension() == ".txt") stems.push_back(e.path().stem().string());
  for (const std::string& stem : stems) {
    std::string word;
    for (char c : kvtest::ReadFile(out + "/articles/" + stem + ".txt") + " ") {
      if ((c >= 'a' && c <= 'z') || (c & 0x80)) {
        word += c;
      } else {
        if (word.size() >= 8) where[word].insert(stem);
        word.clear();
      }
    }
  }
  std::string word, stem;
  for (const auto& [w2, stems_of] : where)
    if (stems_of.size() == 1 && w2.find('\xC3') != std::string::npos && w2.find("\xC3\xA1") != std::string::npos) {
      word = w2;
      stem = *stems_of.begin();
      break;
    }
  ASSERT_FALSE(word.empty());
  std::string typed;  // "á" becomes "A", every other small letter its capital
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word.compare(i, 2, "\xC3\xA1") == 0) {
      typed += 'A';
      ++i;
    } else if (word[i] >= 'a' && word[i] <= 'z') {
      typed += static_cast<char>(word[i] - 'a' + 'A');
    } else {
      typed += word[i];
    }
  }
  const std::string search =
      "var box = d.getElementById('search'); box.value = '" + typed + "';"
      "box.dispatchEvent(new w.Event('input'));"
      "return function () { return Array.prototype.map.call(d.querySelectorAll('#search-results a'),"
      " function (a) { return a.getAttribute('href'); }).join(','); };";
  // The article, and no other (a picture entry whose title holds the word may be found too).
  std::string articles_found;
  const std::string found = Measure(chromium, scratch, out + "/index.html", 800, search);
  for (std::size_t start = 0; start < found.size();) {
    const std::size_t end = std::min(found.find(',', start), found.size());
    const std::string href = found.substr(start, end - start);
    if (href.rfind("articles/", 0) == 0) articles_found += (articles_found.empty() ? "" : ",") + href;
    start = end + 1;
  }
  EXPECT_EQ(articles_found, "articles/" + stem + ".html") << word << " typed as " << typed << ": " << found;
}

// An article with an attached picture (made with new and build): the picture's 640 x 500
// one-bit pixels are shown as the 640 x 200 mode of the 4:3 screen shows them, each 2.4
// times as tall as wide.
TEST(ToolExportBrowser, AttachedPictureInTheShapeOfItsMode) {
  const std::string chromium = FindChromium();
  ASSERT_FALSE(chromium.empty()) << "chromium is in deps/apt-packages.txt";
  const std::string scratch = kvtest::ScratchDir("export-attached");
  const std::string src = scratch + "/src", issue = scratch + "/issue", out = scratch + "/site";
  ASSERT_EQ(kvtest::RunProgram(kTool, {"new", src}).exit_code, 0);
  std::string toml = kvtest::ReadFile(src + "/issue.toml");
  toml += "\n[[entry]]\nindex = 30\nmenu = 1\nkind = \"article-with-picture\"\ntitle = \"K\xC3\xA9ppel\"\n"
          "target = 'DAT\\LAP'\nsource = \"texts/bekosz.txt\"\npicture_source = \"pictures/alkony.png\"\n";
  kvtest::WriteFile(src + "/issue.toml", toml);
  const auto built = kvtest::RunProgram(kTool, {"build", src, issue});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  const auto r = Export(issue, out);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(kvtest::ReadFile(out + "/articles/lap.html"), "<img class=\"attached\" src=\"lap-picture.png\""));
  EXPECT_EQ(Measure(chromium, scratch, out + "/articles/lap.html", 800,
                    "var r = d.querySelector('img.attached').getBoundingClientRect();"
                    "return Math.round(r.width) + 'x' + Math.round(r.height);"),
            "640x1200");
}

}  // namespace
