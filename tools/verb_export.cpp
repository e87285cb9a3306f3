// export DIR OUT [--issue=ix|viii]: the whole issue as a static web site that a browser
// opens from disk: the menus as nested lists with their exact titles, every article as
// coloured text the way the viewer shows it (one colour-table attribute per character),
// with a plain-text copy beside it, every picture as PNG shown at the screen's 4:3, the
// intro's picture and music, previous and next links in the menus' reading order, and a
// search over every article.
//
// Every file is checked as check checks it first, and reported the same way; a file with
// errors is not published, its entry shows a placeholder. Only files inside DIR are read.
// Everything in OUT is written as every output of the tool is: a link met there is
// replaced, never followed.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "hosts/render/render.h"
#include "issues/contents.h"
#include "issues/issue_table.h"
#include "platform/cwi2.h"
#include "settings/settings.h"
#include "tools/conversions.h"
#include "tools/issue_files.h"
#include "tools/module_audio.h"
#include "tools/site_search.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {
namespace {

// The menu the reader starts in.
// Blinking characters show for 16 frames and hide for 16 of the 70 Hz display.
constexpr double kBlinkPeriodSeconds = 2.0 * render::kBlinkHalfPeriodFrames / pc::kRetraceHz;

struct Site {
  std::string out;  // with a trailing "/"
  const issues::IssueCatalog* catalog = nullptr;
  std::vector<issues::IssueRow> rows;
  std::string issue_name;  // UTF-8
  bool mono = false;
  std::set<std::string> used_names;
  std::set<std::string> broken;  // DOS names of files with errors, upper case
  Report* report = nullptr;
  bool write_failed = false;
  std::vector<SearchDocument> search;
};

std::string Upper(std::string_view dos_name) {
  std::string s(dos_name);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '/') c = '\\';
  }
  return s;
}

bool IsBroken(const Site& site, std::string_view dos_name) { return site.broken.count(Upper(dos_name)) != 0; }

std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string TitleText(const issues::IssueRow& row) { return cwi2::ToUtf8Glyphs(row.title.view()); }
std::string TitleHtml(const issues::IssueRow& row) { return Escape(TitleText(row)); }

void WriteSiteFile(Site& site, const std::string& name, std::string_view bytes) {
  std::string error;
  if (!WriteOutput(site.out + name, bytes, error, false)) {
    Say(site.out + name, error);
    site.write_failed = true;
  }
}

// A folder of the site: made when missing; a link or a file in its place is replaced by
// a new folder, so nothing is written through it.
bool MakeSiteFolder(const std::string& path, std::string& error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    if (S_ISLNK(st.st_mode) && ::unlink(path.c_str()) != 0) {
      error = std::string("cannot replace the link: ") + std::strerror(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      error = "not a directory";
      return false;
    }
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    error = std::string("cannot make the directory: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// A file name for the site from a DOS name: its last part without the extension, in
// small letters, anything but letters and digits as "_", made unique.
std::string SiteName(Site& site, std::string_view dos_name) {
  std::string_view base = dos_name;
  if (const auto slash = base.find_last_of("\\/"); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (const auto dot = base.rfind('.'); dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  std::string name;
  for (char c : base) {
    if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    else name += '_';
  }
  if (name.empty()) name = "_";
  std::string unique = name;
  for (int n = 2; site.used_names.count(unique) != 0; ++n) unique = name + "-" + std::to_string(n);
  site.used_names.insert(unique);
  return unique;
}

// ---- the display settings ------------------------------------------------------------

// The settings file of DIR read field by field as the reader reads it: a whole file gives
// its colour table; a short one fails, and the defaults are built for the screen mode it
// reached. Without a file the colour scheme's defaults.
void TakeDisplaySettings(Site& site, const std::string& bytes) {
  settings::DisplaySettings& s = settings::Settings();
  s = settings::DisplaySettings{};
  s.screen_mode = settings::kModeColour;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < s.colours.size() && i < n; ++i) s.colours[i] = static_cast<std::uint8_t>(bytes[i]);
  if (n > 262) s.screen_mode = static_cast<std::uint8_t>(bytes[262]);
  if (n > 263) s.highlight_mask = static_cast<std::uint8_t>(bytes[263]);
  if (n > 264) s.menu_alignment = static_cast<std::uint8_t>(bytes[264]);
  if (n > 265) s.backdrop_style = static_cast<std::uint8_t>(bytes[265]);
  if (n < kSettingsBytes) settings::BuildDefaultColours();
  site.mono = s.screen_mode != settings::kModeColour;
}

// ---- pages ---------------------------------------------------------------------------

std::string PageHead(const Site& site, const std::string& title_html, const char* root) {
  return "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         title_html + (title_html.empty() ? "" : " \xE2\x80\x93 ") + Escape(site.issue_name) +
         "</title>\n<link rel=\"stylesheet\" href=\"" + root + "kelvarondis.css\">\n</head>\n<body>\n";
}

std::string StyleSheet() {
  std::string css =
      "body { background: #000; color: #aaa; font-family: sans-serif; margin: 12px; }\n"
      "a { color: #5ff; }\n"
      "nav ul { list-style: none; padding-left: 1.2em; }\n"
      "nav li { margin: 0.2em 0; }\n"
      "nav.pages { display: flex; flex-wrap: wrap; gap: 0.5em 1.5em; margin: 0.5em 0; }\n"
      ".off { color: #888; }\n"
      ".missing { color: #f55; }\n"
      "p.placeholder { color: #f55; border: 1px dashed #f55; padding: 1em; max-width: 640px;\n"
      "  aspect-ratio: 4 / 3; box-sizing: border-box; }\n"
      "input#search { font-size: 1em; width: 100%; max-width: 30em; box-sizing: border-box; }\n"
      // 80 columns fill the width of their box, up to 16 pixels a character: a monospace
      // character is about 0.6 of the font size wide, so 80 of them take 48 font sizes.
      "div.screen { container-type: inline-size; max-width: 800px; }\n"
      "pre.screen { display: block; margin: 0; padding: 0; background: #000; overflow: hidden;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; line-height: 1.15;\n"
      "  font-size: min(16px, calc((100vw - 40px) / 49)); font-size: min(16px, calc(100cqw / 49)); }\n"
      // The screen is 4:3, so a picture's 320 x 200 pixels are shown 4:3 too.
      "img.picture { display: block; width: 100%; max-width: 640px; height: auto; aspect-ratio: 4 / 3;\n"
      "  image-rendering: pixelated; }\n"
      // The attached picture's 640 x 500 pixels are shown 200 rows at a time in the 640 x 200
      // mode of the same 4:3 screen: each pixel 2.4 times as tall as wide.
      "img.attached { display: block; width: 100%; max-width: 640px; height: auto; aspect-ratio: 640 / 1200;\n"
      "  image-rendering: pixelated; }\n"
      "audio { width: 100%; max-width: 30em; }\n";
  char rule[96];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(rule, sizeof rule, ".f%d { color: #%06X; }\n", i, static_cast<unsigned>(render::kTextPalette[i]));
    css += rule;
  }
  for (int i = 0; i < 8; ++i) {
    std::snprintf(rule, sizeof rule, ".b%d { background-color: #%06X; }\n", i,
                  static_cast<unsigned>(render::kTextPalette[i]));
    css += rule;
  }
  std::snprintf(rule, sizeof rule, ".k { animation: kv-blink %.3fs step-end infinite; }\n", kBlinkPeriodSeconds);
  css += rule;
  css += "@keyframes kv-blink { 50% { color: transparent; } }\n";
  return css;
}

std::string AttrClasses(std::uint8_t attr) {
  std::string c = "f" + std::to_string(attr & 0x0F) + " b" + std::to_string((attr >> 4) & 0x07);
  if (attr & 0x80) c += " k";
  return c;
}

// One screen row: 80 cells, a span for each run of one attribute.
void AppendRow(std::string& html, const std::array<std::uint8_t, 80>& chars, const std::array<std::uint8_t, 80>& attrs) {
  std::size_t k = 0;
  while (k < chars.size()) {
    const std::uint8_t attr = attrs[k];
    std::string run;
    for (; k < chars.size() && attrs[k] == attr; ++k)
      run += cwi2::ToUtf8Glyphs(std::string_view(reinterpret_cast<const char*>(&chars[k]), 1));
    html += "<span class=\"" + AttrClasses(attr) + "\">" + Escape(run) + "</span>";
  }
  html += '\n';
}

// The title line with the entry's title at its right end, in the header attribute.
void AppendTitleRow(std::string& html, const issues::IssueRow& row) {
  std::array<std::uint8_t, 80> chars{}, attrs{};
  chars.fill(' ');
  attrs.fill(settings::Settings().colours[settings::kHeaderAttr]);
  const std::string_view title = row.title.view();
  for (std::size_t i = 0; i < title.size() && i < 79; ++i)
    chars[79 - title.size() + i] = static_cast<std::uint8_t>(title[i]);
  AppendRow(html, chars, attrs);
}

// ---- the entries -----------------------------------------------------------------------

struct EntryPage {
  const issues::IssueRow* row = nullptr;
  std::string file;  // "articles/bevez.html"
};

// The entries with pages, in the menus' reading order: each menu's entries as it lists
// them, a submenu's entries where the submenu stands.
void ReadingOrder(const Site& site, std::uint8_t menu, std::vector<std::uint8_t>& open,
                  std::vector<const issues::IssueRow*>& order) {
  open.push_back(menu);
  for (const issues::IssueRow& listed : MenuRows(site.rows, menu)) {
    const issues::IssueRow* row = nullptr;
    for (const issues::IssueRow& r : site.rows)
      if (r.index == listed.index) row = &r;
    if (row->kind == issues::kKindSubmenu) {
      const std::optional<std::uint8_t> target = issues::ReadDecimalTarget(row->target.view());
      bool seen = !target;
      for (std::uint8_t m : open) seen = seen || m == *target;
      if (!seen) ReadingOrder(site, *target, open, order);
    } else if (row->kind == issues::kKindArticle || row->kind == issues::kKindUnprintableArticle ||
               row->kind == issues::kKindArticleWithPicture || row->kind == issues::kKindPicture ||
               row->kind == issues::kKindPictureSeries) {
      bool listed_before = false;
      for (const issues::IssueRow* r : order) listed_before = listed_before || r->index == row->index;
      if (!listed_before) order.push_back(row);
    }
  }
  open.pop_back();
}

std::string PageNav(const std::vector<EntryPage>& pages, std::size_t at) {
  const issues::IssueRow& row = *pages[at].row;
  std::string nav = "<nav class=\"pages\">";
  if (at > 0)
    nav += "<a rel=\"prev\" href=\"../" + pages[at - 1].file + "\">\xE2\x86\x90 " + TitleHtml(*pages[at - 1].row) + "</a>";
  // "Vissza", as the reader's status line says: back to the entry's own menu.
  nav += "<a rel=\"up\" href=\"../index.html#menu-" + std::to_string(row.menu) + "\">Vissza</a>";
  if (at + 1 < pages.size())
    nav += "<a rel=\"next\" href=\"../" + pages[at + 1].file + "\">" + TitleHtml(*pages[at + 1].row) + " \xE2\x86\x92</a>";
  nav += "</nav>\n";
  return nav;
}

std::string Placeholder(const std::string& what) {
  return "<p class=\"placeholder\">" + Escape(what) + "</p>\n";
}

// Each picture file becomes one PNG, made the first time it is asked for; "" when it is
// broken or cannot be made.
struct PictureFile {
  std::string dos_name;
  std::string png;  // "pictures/gfx4.png"
};

std::string PicturePng(Site& site, std::vector<PictureFile>& done, std::string_view dos_name) {
  for (const PictureFile& p : done)
    if (Upper(p.dos_name) == Upper(dos_name)) return p.png;
  PictureFile entry{std::string(dos_name), ""};
  const Located where = FindIssueFile(dos_name);
  if (!IsBroken(site, dos_name) && where.found && !where.outside) {
    PictureScan scan;
    std::string error, png;
    const std::string name = SiteName(site, dos_name) + ".png";
    if (!ScanPictureFile(where.path, scan, error)) {
      site.report->Error(where.path, "picture: " + error);
    } else if (!EncodePngBytes(pictures::kScreenWidth, pictures::kScreenHeight, ShownRgb(scan, site.mono), png, error)) {
      Say(site.out + "pictures/" + name, error);
      site.write_failed = true;
    } else {
      WriteSiteFile(site, "pictures/" + name, png);
      entry.png = "pictures/" + name;
    }
  }
  done.push_back(entry);
  return entry.png;
}

std::string PictureHtml(Site& site, std::vector<PictureFile>& done, std::string_view dos_name, const std::string& alt,
                        const char* root) {
  const std::string png = PicturePng(site, done, dos_name);
  if (png.empty()) return Placeholder(cwi2::ToUtf8(dos_name) + ": the picture cannot be shown (see the export's report)");
  return "<p><img class=\"picture\" src=\"" + std::string(root) + png + "\" width=\"640\" height=\"480\" alt=\"" +
         Escape(alt) + "\"></p>\n";
}

void ExportArticle(Site& site, const std::vector<EntryPage>& pages, std::size_t at) {
  const issues::IssueRow& row = *pages[at].row;
  const bool with_picture = row.kind == issues::kKindArticleWithPicture;
  const std::string dos_name = std::string(row.target.view()) + (with_picture ? "1" : "");
  const std::string title = TitleHtml(row);
  std::string html = PageHead(site, title, "../") + PageNav(pages, at) + "<h1>" + title + "</h1>\n";
  const Located where = FindIssueFile(dos_name);
  std::string text;
  if (IsBroken(site, dos_name) || !where.found || where.outside) {
    html += Placeholder(cwi2::ToUtf8(dos_name) + ": the article cannot be shown (see the export's report)");
  } else {
    std::string screen = "<div class=\"screen\"><pre class=\"screen\">";
    AppendTitleRow(screen, row);
    std::vector<Finding> ignored;  // reported by the check before
    std::string error;
    const bool read = ScanArticleFile(where.path, ignored, error, [&](const pc::PString<80>& shown) {
      std::array<std::uint8_t, 80> chars{}, attrs{};
      chars.fill(' ');
      for (std::size_t i = 0; i < shown.size(); ++i) chars[i] = shown.chars[i];
      for (std::size_t i = 0; i < chars.size(); ++i) attrs[i] = settings::AttrOf(chars[i]);
      AppendRow(screen, chars, attrs);
      text += cwi2::ToUtf8Glyphs(shown.view());
      text += '\n';
    });
    if (!read) {
      site.report->Error(where.path, "article: " + error);
      html += Placeholder(cwi2::ToUtf8(dos_name) + ": the article cannot be shown");
      text.clear();
    } else {
      html += screen + "</pre></div>\n";
      const std::string txt = pages[at].file.substr(9, pages[at].file.size() - 9 - 5) + ".txt";
      html += "<p><a href=\"" + txt + "\">Sz\xC3\xB6veg</a> (UTF-8)</p>\n";
      WriteSiteFile(site, "articles/" + txt, text);
      site.search.push_back({TitleText(row), pages[at].file, text});
    }
  }
  if (with_picture) {
    const std::string picture = std::string(row.target.view()) + "2";
    const Located p = FindIssueFile(picture);
    std::vector<std::uint8_t> bytes;
    std::vector<Finding> ignored;
    std::string error, png;
    if (IsBroken(site, picture) || !p.found || p.outside || !ReadAttachedPicture(p.path, bytes, ignored, error)) {
      html += Placeholder(cwi2::ToUtf8(picture) + ": the attached picture cannot be shown (see the export's report)");
    } else {
      // 640 x 500 one-bit pixels, white on black, the leftmost pixel in bit 7.
      const int w = articles::kPictureRowBytes * 8, h = articles::kPictureRows;
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3, 0);
      for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h; ++i)
        if (i / 8 < bytes.size() && (bytes[i / 8] & (0x80 >> (i % 8))) != 0) rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = 255;
      const std::string name = pages[at].file.substr(9, pages[at].file.size() - 9 - 5) + "-picture.png";
      if (EncodePngBytes(w, h, rgb, png, error)) {
        WriteSiteFile(site, "articles/" + name, png);
        html += "<p><img class=\"attached\" src=\"" + name + "\" alt=\"" + title + "\"></p>\n";
      } else {
        Say(site.out + "articles/" + name, error);
        site.write_failed = true;
      }
    }
  }
  html += PageNav(pages, at) + "</body>\n</html>\n";
  WriteSiteFile(site, pages[at].file, html);
}

void ExportPictureEntry(Site& site, std::vector<PictureFile>& done, const std::vector<EntryPage>& pages,
                        std::size_t at) {
  const issues::IssueRow& row = *pages[at].row;
  std::vector<std::string> names{std::string(row.target.view())};
  if (row.kind == issues::kKindPictureSeries)
    for (const std::string& n : SeriesPictures()) names.push_back(n);
  const std::string title = TitleHtml(row);
  std::string html = PageHead(site, title, "../") + PageNav(pages, at) + "<h1>" + title + "</h1>\n";
  for (const std::string& n : names) html += PictureHtml(site, done, n, TitleText(row), "../");
  html += PageNav(pages, at) + "</body>\n</html>\n";
  WriteSiteFile(site, pages[at].file, html);
  site.search.push_back({TitleText(row), pages[at].file, ""});  // found by its title
}

// ---- the menus -------------------------------------------------------------------------

void AppendMenu(const Site& site, const std::vector<EntryPage>& pages, std::uint8_t menu,
                std::vector<std::uint8_t>& open_menus, std::string& html, int depth) {
  const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
  html += indent + "<ul id=\"menu-" + std::to_string(menu) + "\">\n";
  open_menus.push_back(menu);
  for (const issues::IssueRow& row : MenuRows(site.rows, menu)) {
    std::string href;
    for (const EntryPage& p : pages)
      if (p.row->index == row.index) href = p.file;
    const std::string title = TitleHtml(row);
    html += indent + "  <li>";
    if (row.kind == issues::kKindSubmenu) {
      // A target that is no menu number leaves the reader where it is.
      const std::optional<std::uint8_t> target = issues::ReadDecimalTarget(row.target.view());
      bool open = false;
      for (std::uint8_t m : open_menus) open = open || (target && m == *target);
      if (open) {
        // "Vissza" and the like: back to a menu on the way here.
        html += "<a href=\"#menu-" + std::to_string(*target) + "\">" + title + "</a></li>\n";
      } else if (!target || MenuRows(site.rows, *target).empty()) {
        html += "<span class=\"off\">" + title + "</span></li>\n";
      } else {
        html += "<span>" + title + "</span>\n";
        AppendMenu(site, pages, *target, open_menus, html, depth + 2);
        html += indent + "  </li>\n";
      }
      continue;
    }
    if (!href.empty())
      html += "<a href=\"" + href + "\">" + title + "</a>";
    else
      html += "<span class=\"off\">" + title + "</span>";  // exit and settings entries
    html += "</li>\n";
  }
  open_menus.pop_back();
  html += indent + "</ul>\n";
}

}  // namespace

int VerbExport(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  std::string issue_option;
  args.TakeValue("--issue", issue_option);
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 2) return UsageError("the issue directory DIR and the site's directory OUT are needed");
  const std::string dir = args.operands[0];
  std::string out = args.operands[1];
  if (!IsDirectory(dir)) return Fail(dir, "not a directory");
  IssueChoice choice;
  std::string error;
  if (!ChooseIssue(dir, issue_option, choice, error)) return UsageError(error);
  {
    struct stat a {}, b {};
    if (::stat(out.c_str(), &a) == 0 && ::stat(dir.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      return UsageError("OUT must not be the issue directory itself");
  }
  if (out.back() != '/') out += '/';
  Site site;
  site.out = out;
  // OUT itself is the user's to name (a link there is followed); its folders are the tool's.
  if (!IsDirectory(out) && ::mkdir(out.c_str(), 0777) != 0)
    return Fail(out, std::string("cannot make the directory: ") + std::strerror(errno));
  for (const char* sub : {"articles", "pictures"})
    if (!MakeSiteFolder(out + sub, error)) return Fail(out + sub, error);
  site.catalog = &ChosenCatalog(choice);
  site.rows = IssueRows(*site.catalog);
  site.issue_name = cwi2::ToUtf8(site.catalog->name);
  SayIssue(dir, *site.catalog, choice);

  // What check would say, said first; broken files are left out.
  Report report;
  site.report = &report;
  if (!choice.contents_error.empty()) report.Error(choice.contents_path, choice.contents_error);
  const std::vector<NamedFile> files = IssueFiles(site.catalog);
  for (const std::string& name : CheckIssueFiles(report, files, true)) site.broken.insert(Upper(name));
  TakeDisplaySettings(site, CheckSettings(report, *site.catalog, true));
  articles::PrepareLineDecodingTable();

  std::vector<const issues::IssueRow*> order;
  std::vector<std::uint8_t> open;
  ReadingOrder(site, issues::kRootMenu, open, order);
  std::vector<EntryPage> pages;
  for (const issues::IssueRow* row : order) {
    const bool article = row->kind == issues::kKindArticle || row->kind == issues::kKindUnprintableArticle ||
                         row->kind == issues::kKindArticleWithPicture;
    const std::string stem = article ? std::string(row->target.view()) : "entry" + std::to_string(row->index);
    pages.push_back({row, std::string(article ? "articles/" : "pictures/") + SiteName(site, stem) + ".html"});
  }
  std::vector<PictureFile> pictures_done;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].file.compare(0, 9, "articles/") == 0)
      ExportArticle(site, pages, i);
    else
      ExportPictureEntry(site, pictures_done, pages, i);
  }

  std::string index = PageHead(site, "", "");
  index += "<h1>" + Escape(site.issue_name) + "</h1>\n";
  index +=
      "<p><label for=\"search\">Keres\xC3\xA9s</label><br>\n<input id=\"search\" type=\"search\" "
      "placeholder=\"sz\xC3\xB3 a cikkekben\" autocomplete=\"off\"></p>\n"
      "<p id=\"search-status\"></p>\n<ul id=\"search-results\"></ul>\n";
  index += "<nav>\n";
  std::vector<std::uint8_t> open_menus;
  AppendMenu(site, pages, issues::kRootMenu, open_menus, index, 0);
  index += "</nav>\n";
  if (site.catalog->has_pictures) {
    index += "<h2>C\xC3\xADmk\xC3\xA9pek</h2>\n";  // the title pictures
    for (const issues::TitlePictureRow& picture : site.catalog->title_pictures) {
      const std::string n(picture.file);
      index += PictureHtml(site, pictures_done, n, cwi2::ToUtf8(n), "");
    }
  }
  index += "<h2>Intr\xC3\xB3</h2>\n";
  index += PictureHtml(site, pictures_done, kIntroPicture, std::string(kIntroPicture), "");
  const Located mod = FindIssueFile(kIntroModule);
  std::string module, ogg;
  std::vector<Finding> ignored;
  if (!IsBroken(site, kIntroModule) && mod.found && !mod.outside && ReadModule(mod.path, module, ignored, error) &&
      RenderModuleToOgg(module, ogg, error)) {
    WriteSiteFile(site, "zelmori.ogg", ogg);
    WriteSiteFile(site, "zelmori.mod", module);
    index += "<p><audio controls preload=\"none\" src=\"zelmori.ogg\"></audio></p>\n"
             "<p><a href=\"zelmori.mod\">ZELMORI.MOD</a> (the module itself)</p>\n";
  } else {
    if (!IsBroken(site, kIntroModule) && mod.found && !mod.outside) report.Error(mod.path, "the intro's music: " + error);
    index += Placeholder("ZELMORI.MOD: the intro's music cannot be played (see the export's report)");
  }
  index += "<script src=\"search.js\"></script>\n</body>\n</html>\n";
  WriteSiteFile(site, "search.js", SearchScript(site.search));
  WriteSiteFile(site, "kelvarondis.css", StyleSheet());
  WriteSiteFile(site, "index.html", index);
  // The site's files flushed to the disk once, all together.
  if (!SyncFiles(out, error)) {
    Say(out, error);
    site.write_failed = true;
  }

  if (report.errors > 0)
    std::printf("%s: %s: %d errors, %d warnings; the site in %s leaves out what is broken\n", dir.c_str(),
                site.issue_name.c_str(), report.errors, report.warnings, out.c_str());
  else
    std::printf("%s: %s: exported to %s (%d warnings)\n", dir.c_str(), site.issue_name.c_str(), out.c_str(),
                report.warnings);
  return report.errors > 0 || site.write_failed ? kExitFailed : kExitOk;
}

}  // namespace tool
