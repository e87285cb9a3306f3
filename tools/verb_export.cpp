// export DIR OUT [--issue=ix|viii]: the whole issue as a static web site that a browser
// opens from disk: the menus as nested lists with their exact titles, every article as
// coloured text the way the viewer shows it (one colour-table attribute per character),
// with a plain-text copy beside it, every picture as PNG, and an index page.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "articles/articles.h"
#include "hosts/render/render.h"
#include "issues/issue_table.h"
#include "platform/cwi2.h"
#include "platform/pstring.h"
#include "settings/settings.h"
#include "tools/issue_files.h"
#include "tools/verbs.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSettingsBytes = 266;
// Blinking characters show for 16 frames and hide for 16 of the 70 Hz display.
constexpr double kBlinkPeriodSeconds = 2.0 * render::kBlinkHalfPeriodFrames / pc::kRetraceHz;

struct Site {
  fs::path out;
  const issues::IssueCatalog* catalog = nullptr;
  std::vector<issues::IssueRow> rows;
  std::string issue_name;  // UTF-8
  bool mono = false;
  std::set<std::string> used_names;
  int missing = 0;
  bool write_failed = false;
};

void Complain(const std::string& what) { std::fprintf(stderr, "kelvarondis-tool: export: %s\n", what.c_str()); }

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

std::string TitleHtml(const issues::IssueRow& row) { return Escape(cwi2::ToUtf8Glyphs(row.title.view())); }

bool WriteBytes(Site& site, const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    Complain("cannot write " + path.string());
    site.write_failed = true;
    return false;
  }
  return true;
}

// A file name for the site from a DOS name: its last part without the extension, in
// small letters, anything but letters and digits as "_", made unique.
std::string SiteName(Site& site, std::string_view dos_name, const char* prefix) {
  std::string_view base = dos_name;
  if (const auto slash = base.find_last_of("\\/"); slash != std::string_view::npos) base.remove_prefix(slash + 1);
  if (const auto dot = base.rfind('.'); dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
  std::string name = prefix;
  for (char c : base) {
    if (c >= 'A' && c <= 'Z') name += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    else name += '_';
  }
  std::string unique = name;
  for (int n = 2; site.used_names.count(unique) != 0; ++n) unique = name + "-" + std::to_string(n);
  site.used_names.insert(unique);
  return unique;
}

// ---- the display settings ------------------------------------------------------------

// The settings file of DIR read field by field as the reader reads it: a whole file gives
// its colour table; a short one fails, and the defaults are built for the screen mode it
// reached. Without a file the colour scheme's defaults.
void TakeDisplaySettings(Site& site) {
  settings::DisplaySettings& s = settings::Settings();
  s = settings::DisplaySettings{};
  s.screen_mode = settings::kModeColour;
  bool complete = false;
  const std::string path = FindIssueFile(site.catalog->settings_file);
  if (!path.empty()) {
    if (const auto bytes = ReadHostFile(path)) {
      const std::size_t n = bytes->size();
      for (std::size_t i = 0; i < s.colours.size() && i < n; ++i) s.colours[i] = (*bytes)[i];
      if (n > 262) s.screen_mode = (*bytes)[262];
      if (n > 263) s.highlight_mask = (*bytes)[263];
      if (n > 264) s.menu_alignment = (*bytes)[264];
      if (n > 265) s.backdrop_style = (*bytes)[265];
      complete = n >= kSettingsBytes;
    }
  }
  if (!complete) settings::BuildDefaultColours();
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
      "body { background: #000; color: #aaa; font-family: sans-serif; margin: 1em; }\n"
      "a { color: #5ff; }\n"
      "nav ul { list-style: none; padding-left: 1.5em; }\n"
      "nav li { margin: 0.2em 0; }\n"
      ".off { color: #888; }\n"
      ".missing { color: #f55; }\n"
      "pre.screen { display: inline-block; margin: 0; padding: 0; background: #000;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace; line-height: 1.15; }\n"
      "img.picture { image-rendering: pixelated; width: 640px; height: 400px; }\n"
      "img.attached { image-rendering: pixelated; }\n";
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

// The article's rows as the viewer draws them: each line padded with blanks to 80
// columns, every character in its own attribute; above them the title line with the
// entry's title at its right end, in the header attribute.
std::string ArticleScreen(const issues::IssueRow& row) {
  std::string html = "<pre class=\"screen\">";
  std::array<std::uint8_t, 80> chars{}, attrs{};
  chars.fill(' ');
  attrs.fill(settings::Settings().colours[settings::kHeaderAttr]);
  const std::string_view title = row.title.view();
  for (std::size_t i = 0; i < title.size() && i < 79; ++i)
    chars[79 - title.size() + i] = static_cast<std::uint8_t>(title[i]);
  AppendRow(html, chars, attrs);
  for (const articles::LineNode* node = articles::ArticleLines().head; node != nullptr; node = node->next) {
    chars.fill(' ');
    for (std::size_t i = 0; i < node->text.size(); ++i) chars[i] = node->text.chars[i];
    for (std::size_t i = 0; i < chars.size(); ++i) attrs[i] = settings::AttrOf(chars[i]);
    AppendRow(html, chars, attrs);
  }
  html += "</pre>\n";
  return html;
}

std::string ArticleText() {
  std::string text;
  for (const articles::LineNode* node = articles::ArticleLines().head; node != nullptr; node = node->next) {
    text += cwi2::ToUtf8Glyphs(node->text.view());
    text += '\n';
  }
  return text;
}

// ---- pictures ------------------------------------------------------------------------

// The picture as the show puts it on the screen: the palette through the 6-bit DAC, in
// grey levels when the settings are monochrome. A picture without a palette is black.
render::Image PictureImage(const PictureScan& scan, bool mono) {
  render::Image image;
  image.width = pictures::kScreenWidth;
  image.height = pictures::kScreenHeight;
  image.rgba.assign(pictures::kScreenBytes * 4, 0);
  std::array<std::uint8_t, 768> shown{};
  if (scan.has_palette) {
    for (int n = 0; n < 256; ++n) {
      const std::uint8_t* p = &scan.palette[static_cast<std::size_t>(n) * 3];
      for (int c = 0; c < 3; ++c) {
        const unsigned v = mono ? (p[0] + p[1] + p[2] + 1u) / 3u : p[c];
        shown[static_cast<std::size_t>(n) * 3 + c] = render::DacTo8Bit(static_cast<std::uint8_t>(v / 4));
      }
    }
  }
  for (std::size_t i = 0; i < scan.screen.size(); ++i) {
    const std::size_t colour = scan.screen[i];
    for (int c = 0; c < 3; ++c) image.rgba[i * 4 + c] = shown[colour * 3 + c];
    image.rgba[i * 4 + 3] = 255;
  }
  return image;
}

// The 640 x 500 one-bit attached picture, white on black, the leftmost pixel in bit 7.
render::Image AttachedImage(const std::vector<std::uint8_t>& bytes) {
  render::Image image;
  image.width = articles::kPictureRowBytes * 8;
  image.height = articles::kPictureRows;
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
  for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * image.height; ++i) {
    const std::size_t byte = i / 8;
    const bool on = byte < bytes.size() && (bytes[byte] & (0x80 >> (i % 8))) != 0;
    for (int c = 0; c < 3; ++c) image.rgba[i * 4 + c] = on ? 255 : 0;
    image.rgba[i * 4 + 3] = 255;
  }
  return image;
}

struct PictureFile {
  std::string dos_name;
  std::string png;  // "pictures/gfx4.png", "" when it could not be made
};

// Each picture file becomes one PNG, made the first time it is asked for.
std::string PicturePng(Site& site, std::vector<PictureFile>& done, std::string_view dos_name) {
  for (const PictureFile& p : done)
    if (p.dos_name == dos_name) return p.png;
  PictureFile entry{std::string(dos_name), ""};
  const std::string path = FindIssueFile(dos_name);
  const auto bytes = path.empty() ? std::nullopt : ReadHostFile(path);
  if (!bytes) {
    Complain(cwi2::ToUtf8(dos_name) + ": picture missing");
    ++site.missing;
  } else {
    const std::string name = SiteName(site, dos_name, "") + ".png";
    std::string error;
    if (render::WritePng(PictureImage(ScanPicture(*bytes), site.mono), (site.out / "pictures" / name).string(), error))
      entry.png = "pictures/" + name;
    else {
      Complain(error);
      site.write_failed = true;
    }
  }
  done.push_back(entry);
  return entry.png;
}

std::string ImageTag(const std::string& src, const std::string& alt_html, const char* cls) {
  return "<img class=\"" + std::string(cls) + "\" src=\"" + src + "\" alt=\"" + alt_html + "\">";
}

// ---- the entries -----------------------------------------------------------------------

struct EntryPage {
  int index = 0;
  std::string href;  // relative to the site's root, "" when the entry has no page
};

std::string ExportArticle(Site& site, const issues::IssueRow& row) {
  const bool with_picture = row.kind == issues::kKindArticleWithPicture;
  std::string dos_name(row.target.view());
  if (with_picture) dos_name += "1";
  if (FindIssueFile(dos_name).empty()) {
    Complain(cwi2::ToUtf8(dos_name) + ": article missing");
    ++site.missing;
    return "";
  }
  const std::string name = SiteName(site, dos_name, "");
  pc::PString<255> file_name;
  file_name.assign(dos_name);
  articles::LoadArticleLines(file_name);
  const std::string title = TitleHtml(row);
  std::string html = PageHead(site, title, "../");
  html += "<nav><a href=\"../index.html\">Tartalom</a> \xC2\xB7 <a href=\"" + name +
          ".txt\">Sz\xC3\xB6veg</a></nav>\n<h1>" + title + "</h1>\n";
  html += ArticleScreen(row);
  const std::string text = ArticleText();
  articles::FreeArticleLines();
  if (with_picture) {
    const std::string stem_picture = std::string(row.target.view()) + "2";
    const std::string path = FindIssueFile(stem_picture);
    const auto bytes = path.empty() ? std::nullopt : ReadHostFile(path);
    if (!bytes) {
      Complain(cwi2::ToUtf8(stem_picture) + ": attached picture missing");
      ++site.missing;
    } else {
      const std::string png = name + "-picture.png";
      std::string error;
      if (render::WritePng(AttachedImage(*bytes), (site.out / "articles" / png).string(), error))
        html += "<p>" + ImageTag(png, title, "attached") + "</p>\n";
      else {
        Complain(error);
        site.write_failed = true;
      }
    }
  }
  html += "</body>\n</html>\n";
  WriteBytes(site, site.out / "articles" / (name + ".html"), html);
  WriteBytes(site, site.out / "articles" / (name + ".txt"), text);
  return "articles/" + name + ".html";
}

std::string ExportPictureEntry(Site& site, std::vector<PictureFile>& pictures_done, const issues::IssueRow& row) {
  std::vector<std::string> names{std::string(row.target.view())};
  if (row.kind == issues::kKindPictureSeries) {
    names.emplace_back("GFX\\GFX6.PCX");
    names.emplace_back("GFX\\GFX7.PCX");
  }
  const std::string title = TitleHtml(row);
  std::string html = PageHead(site, title, "../");
  html += "<nav><a href=\"../index.html\">Tartalom</a></nav>\n<h1>" + title + "</h1>\n";
  bool any = false;
  for (const std::string& n : names) {
    const std::string png = PicturePng(site, pictures_done, n);
    if (png.empty()) {
      html += "<p class=\"missing\">" + Escape(cwi2::ToUtf8(n)) + "</p>\n";
      continue;
    }
    any = true;
    html += "<p>" + ImageTag("../" + png, title, "picture") + "</p>\n";
  }
  html += "</body>\n</html>\n";
  if (!any) return "";
  const std::string name = "entry" + std::to_string(row.index);
  WriteBytes(site, site.out / "pictures" / (name + ".html"), html);
  return "pictures/" + name + ".html";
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
      if (p.index == row.index) href = p.href;
    const std::string title = TitleHtml(row);
    html += indent + "  <li>";
    if (row.kind == issues::kKindSubmenu) {
      const std::uint8_t target = DecimalTarget(row.target.view());
      bool open = false;
      for (std::uint8_t m : open_menus) open = open || m == target;
      if (open || MenuRows(site.rows, target).empty()) {
        // "Vissza" and the like: back to a menu on the way here.
        html += "<a href=\"#menu-" + std::to_string(target) + "\">" + title + "</a></li>\n";
      } else {
        html += "<span>" + title + "</span>\n";
        AppendMenu(site, pages, target, open_menus, html, depth + 2);
        html += indent + "  </li>\n";
      }
      continue;
    }
    if (!href.empty())
      html += "<a href=\"" + href + "\">" + title + "</a>";
    else if (row.kind == issues::kKindArticle || row.kind == issues::kKindUnprintableArticle ||
             row.kind == issues::kKindArticleWithPicture || row.kind == issues::kKindPicture ||
             row.kind == issues::kKindPictureSeries)
      html += "<span class=\"missing\">" + title + "</span>";
    else
      html += "<span class=\"off\">" + title + "</span>";  // exit and settings entries
    html += "</li>\n";
  }
  open_menus.pop_back();
  html += indent + "</ul>\n";
}

}  // namespace

int VerbExport(const Args& arguments) {
  constexpr const char* kUsage = "Usage: kelvarondis-tool export DIR OUT [--issue=ix|viii]\n";
  Args args = arguments;
  issues::IssueId id;
  std::string error;
  if (!TakeIssueOption(args, id, error)) {
    Complain(error);
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (args.size() != 2 || (args[0].size() > 1 && args[0][0] == '-') || (args[1].size() > 1 && args[1][0] == '-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::error_code ec;
  if (!fs::is_directory(args[0], ec)) {
    Complain(args[0] + " is not a directory");
    return 2;
  }
  Site site;
  site.out = args[1];
  if (fs::exists(site.out, ec) && fs::equivalent(site.out, args[0], ec)) {
    Complain("OUT must not be the issue directory itself");
    return 2;
  }
  for (const char* sub : {"", "articles", "pictures"}) {
    fs::create_directories(site.out / sub, ec);
    if (ec) {
      Complain("cannot make " + (site.out / sub).string() + ": " + ec.message());
      return 1;
    }
  }
  site.catalog = &issues::Catalog(id);
  site.rows = IssueRows(*site.catalog);
  site.issue_name = cwi2::ToUtf8(site.catalog->name);
  UseIssueDirectory(args[0]);
  articles::PrepareLineDecodingTable();
  TakeDisplaySettings(site);

  std::vector<EntryPage> pages;
  std::vector<PictureFile> pictures_done;
  for (const issues::IssueRow& row : site.rows) {
    switch (row.kind) {
      case issues::kKindArticle:
      case issues::kKindUnprintableArticle:
      case issues::kKindArticleWithPicture:
        pages.push_back({row.index, ExportArticle(site, row)});
        break;
      case issues::kKindPicture:
      case issues::kKindPictureSeries:
        pages.push_back({row.index, ExportPictureEntry(site, pictures_done, row)});
        break;
      default:
        break;
    }
  }

  std::string index = PageHead(site, "", "");
  index += "<h1>" + Escape(site.issue_name) + "</h1>\n<nav>\n";
  std::vector<std::uint8_t> open_menus;
  AppendMenu(site, pages, 1, open_menus, index, 0);
  index += "</nav>\n";
  if (site.catalog->has_pictures) {
    index += "<h2>C\xC3\xADmk\xC3\xA9pek</h2>\n";  // the title pictures
    for (const char* n : {"GFX\\GFX1.PCX", "GFX\\GFX2.PCX", "GFX\\GFX3.PCX"}) {
      const std::string png = PicturePng(site, pictures_done, n);
      if (!png.empty()) index += "<p>" + ImageTag(png, Escape(cwi2::ToUtf8(n)), "picture") + "</p>\n";
    }
  }
  index += "<h2>Intr\xC3\xB3</h2>\n";
  if (const std::string png = PicturePng(site, pictures_done, "ZELMORI.PCX"); !png.empty())
    index += "<p>" + ImageTag(png, "ZELMORI.PCX", "picture") + "</p>\n";
  if (const std::string mod = FindIssueFile("ZELMORI.MOD"); !mod.empty()) {
    fs::copy_file(mod, site.out / "zelmori.mod", fs::copy_options::overwrite_existing, ec);
    if (ec) {
      Complain("cannot write " + (site.out / "zelmori.mod").string() + ": " + ec.message());
      site.write_failed = true;
    } else {
      index += "<p><a href=\"zelmori.mod\">ZELMORI.MOD</a></p>\n";
    }
  } else {
    Complain("ZELMORI.MOD: music module missing");
    ++site.missing;
  }
  index += "</body>\n</html>\n";
  WriteBytes(site, site.out / "kelvarondis.css", StyleSheet());
  WriteBytes(site, site.out / "index.html", index);

  if (site.write_failed) return 1;
  if (site.missing > 0) {
    Complain(std::to_string(site.missing) + " files missing; their entries have no page");
    return 1;
  }
  return 0;
}

}  // namespace tool
