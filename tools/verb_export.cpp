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
//
// Every page is filled from a template in one pass (page_template.h), each value escaped
// for where it lands, and carries a Content-Security-Policy that lets only the site's own
// files load. Each menu and each entry is published once, however many submenu entries
// lead to it, so the site grows with the table, not with the paths through it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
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
#include "tools/export_site.h"
#include "tools/issue_files.h"
#include "tools/module_audio.h"
#include "tools/page_template.h"
#include "tools/site_search.h"
#include "tools/tool_io.h"
#include "tools/verbs.h"

namespace tool {
namespace {

// Blinking characters show for 16 frames and hide for 16 of the 70 Hz display.
constexpr double kBlinkPeriodSeconds = 2.0 * render::kBlinkHalfPeriodFrames / pc::kRetraceHz;
constexpr std::size_t kColumns = 80;
// Below this width of its box an article is set for reading (the prose reflowed at 16 px);
// 80 columns of a monospace font at 14 px need about 680 px.
constexpr int kReflowBelowPx = 680;
// A row of an article this long or longer was wrapped by its author.
constexpr std::size_t kWrappedRowColumns = 60;
constexpr std::size_t kDescriptionBytes = 150;

constexpr const char* kPageTemplate =
    "<!DOCTYPE html>\n<html lang=\"hu\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"@POLICY@\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<meta name=\"description\" content=\"@DESCRIPTION@\">\n"
    "<title>@TITLE@</title>\n"
    "<link rel=\"icon\" type=\"image/png\" href=\"@ROOT@favicon.png\">\n"
    "<link rel=\"stylesheet\" href=\"@ROOT@kelvarondis.css\">\n"
    "</head>\n<body>\n@BODY@</body>\n</html>\n";

struct Site {
  std::string out;  // with a trailing "/"
  const issues::IssueCatalog* catalog = nullptr;
  std::vector<issues::IssueRow> rows;
  std::string issue_name;  // UTF-8, control codes as their glyphs
  bool mono = false;
  std::set<std::string> used_names;
  std::set<std::string> broken;  // DOS names of files with errors, upper case
  Report* report = nullptr;
  bool write_failed = false;
  std::vector<SearchDocument> search;
  std::set<std::size_t> art_widths;           // the widths of the character pictures shown
  std::array<std::string, 256> menu_titles;   // UTF-8; "" for a menu not published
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

std::string TitleText(const issues::IssueRow& row) { return cwi2::ToUtf8Glyphs(row.title.view()); }

bool IsArticleKind(std::uint8_t kind) {
  return kind == issues::kKindArticle || kind == issues::kKindUnprintableArticle ||
         kind == issues::kKindArticleWithPicture;
}
bool HasPage(std::uint8_t kind) {
  return IsArticleKind(kind) || kind == issues::kKindPicture || kind == issues::kKindPictureSeries;
}

// What an entry's link leads to, said after its title so that no link reads only "Start".
const char* KindWord(std::uint8_t kind) {
  if (kind == issues::kKindArticleWithPicture) return "cikk k\xC3\xA9ppel";
  if (IsArticleKind(kind)) return "cikk";
  if (kind == issues::kKindPicture) return "k\xC3\xA9p";
  if (kind == issues::kKindPictureSeries) return "k\xC3\xA9psorozat";
  return "";
}

void WriteSiteFile(Site& site, const std::string& name, std::string_view bytes) {
  std::string error;
  if (!WriteOutput(site.out + name, bytes, error, false)) {
    Say(site.out + name, error);
    site.write_failed = true;
  }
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

// The start of a text for a page's description: its words with single spaces, the box
// drawings and blocks (U+2500 to U+25FF) left out, cut at a word after kDescriptionBytes.
std::string Description(std::string_view utf8) {
  std::string out;
  bool space = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> cp = cwi2::DecodeUtf8(utf8, i);
    if (!cp) i = at + 1;
    if (!cp || *cp <= ' ' || (*cp >= 0x2500 && *cp <= 0x25FF)) {
      space = !out.empty();
      continue;
    }
    if (space) {
      if (out.size() >= kDescriptionBytes) break;
      out += ' ';
      space = false;
    }
    out.append(utf8.substr(at, i - at));
  }
  return out;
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

// ---- the style sheet -------------------------------------------------------------------

// WCAG's relative luminance of a 0xRRGGBB colour, and the contrast of two.
double Luminance(std::uint32_t rgb) {
  double l = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
    l += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return l;
}
double Contrast(std::uint32_t a, std::uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of text `fg` on `bg` for a reader who asks for more contrast: the DOS colour
// where it reaches 4.5:1, else the same hue made lighter (on a dark background) or darker
// until it does; white or black when no shade of it does.
std::uint32_t ContrastColour(std::uint32_t fg, std::uint32_t bg) {
  constexpr double kEnough = 4.5;
  if (Contrast(fg, bg) >= kEnough) return fg;
  const bool lighten = Luminance(bg) < 0.18;
  for (int step = 1; step <= 16; ++step) {
    std::uint32_t c = 0;
    for (int i = 0; i < 3; ++i) {
      const int v = static_cast<int>((fg >> (16 - 8 * i)) & 0xFF);
      const int to = lighten ? 255 : 0;
      c = c << 8 | static_cast<std::uint32_t>(v + (to - v) * step / 16);
    }
    if (Contrast(c, bg) >= kEnough) return c;
  }
  return Contrast(0xFFFFFF, bg) >= Contrast(0x000000, bg) ? 0xFFFFFF : 0x000000;
}

std::string Hex(std::uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buf;
}

std::string StyleSheet(const Site& site) {
  std::string css =
      ":root { color-scheme: dark; }\n"
      "body { background: #000; color: #aaa; font-family: sans-serif; line-height: 1.4; margin: 12px; }\n"
      "a { color: #5ff; }\n"
      "a:focus-visible { outline: 2px solid #ff5; outline-offset: 2px; }\n"
      "h1 { font-size: 1.6em; margin: 0.3em 0; }\n"
      "nav ul, #search-results { list-style: none; padding-left: 1.2em; margin: 0; }\n"
      "nav > ul, #search-results { padding-left: 0; }\n"
      // Every link of the site's navigation is at least 44 pixels tall, easy to tap.
      "li > a, li > span, nav.pages a, a.tap { display: inline-block; min-height: 44px; padding: 10px 0;\n"
      "  box-sizing: border-box; }\n"
      "nav.pages { display: flex; flex-wrap: wrap; gap: 0 1.5em; margin: 0.5em 0; }\n"
      // The kind beside an entry's title, not underlined with it.
      ".kind { display: inline-block; margin-left: 0.3em; color: #aaa; font-size: 0.85em; }\n"
      ".off { color: #888; }\n"
      "p.placeholder { color: #f55; border: 1px dashed #f55; padding: 1em; max-width: 640px;\n"
      "  aspect-ratio: 4 / 3; box-sizing: border-box; }\n"
      "input#search { font-size: 1em; width: 100%; max-width: 30em; min-height: 44px; box-sizing: border-box; }\n"
      // The screen: 80 columns fill the width of their box, up to 16 pixels a character: a
      // monospace character is about 0.6 of the font size wide, so 80 of them take 48.
      "div.screen { container-type: inline-size; max-width: 800px; }\n"
      "div.text { background: #000; overflow: hidden; white-space: pre; line-height: 1.15;\n"
      "  font-family: \"DejaVu Sans Mono\", \"Liberation Mono\", monospace;\n"
      "  font-size: min(16px, calc((100vw - 40px) / 49)); font-size: min(16px, calc(100cqw / 49)); }\n"
      "div.text p { margin: 0; }\n"
      "div.text .r { display: block; }\n"
      "p.view { display: none; }\n";
  // A narrow box (a phone): the prose reflows at 16 px between its words, a row at a time
  // joined to the next where its author wrapped it; a character picture keeps its rows
  // whole, scaled to the width of its widest row. The exact screen is the page's target.
  char rule[160];
  std::snprintf(rule, sizeof rule, "@container (max-width: %dpx) {\n", kReflowBelowPx - 1);
  css += rule;
  css +=
      "  div.screen:not(:target) div.text { font-size: 16px; white-space: normal; overflow-wrap: anywhere; }\n"
      "  div.screen:not(:target) .p .r { display: inline; }\n"
      "  div.screen:not(:target) .p .r + .r::before { content: \" \"; }\n"
      "  div.screen:not(:target) .e { min-height: 1.15em; }\n"
      "  div.screen:not(:target) .t { text-align: right; }\n"
      "  div.screen:not(:target) .c { text-align: center; }\n"
      "  div.screen:not(:target) .a { white-space: pre; }\n"
      // A framed box: its lines drawn by a border, its text reflowed inside.
      "  div.screen:not(:target) .bx { border: 1px solid; padding: 0.2em 0.5em; margin: 0.3em 0; }\n"
      "  div.screen:not(:target) .bx.d { border: 3px double; }\n"
      "  div.screen:not(:target) .ft, div.screen:not(:target) .fb { display: none; }\n"
      "  div.screen:not(:target) .fs { font-size: 0; border-top: 1px solid; margin: 6px 0; }\n";
  for (std::size_t w : site.art_widths) {
    std::snprintf(rule, sizeof rule, "  div.screen:not(:target) .w%zu { font-size: min(16px, calc(100cqw / %.1f)); }\n",
                  w, static_cast<double>(w) * 0.6 + 1.0);
    css += rule;
  }
  css += "}\n";
  std::snprintf(rule, sizeof rule, "@media (max-width: %dpx) { p.view { display: block; } }\n", kReflowBelowPx + 24);
  css += rule;
  css +=
      // The screen is 4:3, so a picture's 320 x 200 pixels are shown 4:3 too.
      "img.picture { display: block; width: 100%; max-width: 640px; height: auto; aspect-ratio: 4 / 3;\n"
      "  image-rendering: pixelated; }\n"
      // The attached picture's 640 x 500 pixels are shown 200 rows at a time in the 640 x 200
      // mode of the same 4:3 screen: each pixel 2.4 times as tall as wide.
      "img.attached { display: block; width: 100%; max-width: 640px; height: auto; aspect-ratio: 640 / 1200;\n"
      "  image-rendering: pixelated; }\n"
      "audio { width: 100%; max-width: 30em; }\n";
  // The DOS colours, exact.
  for (int i = 0; i < 16; ++i) {
    std::snprintf(rule, sizeof rule, ".f%d { color: %s; }\n", i, Hex(render::kTextPalette[i]).c_str());
    css += rule;
  }
  for (int i = 0; i < 8; ++i) {
    std::snprintf(rule, sizeof rule, ".b%d { background-color: %s; }\n", i, Hex(render::kTextPalette[i]).c_str());
    css += rule;
  }
  // A reader who asks for more contrast gets every pair of colours at 4.5:1 at least.
  css += "@media (prefers-contrast: more) {\n";
  for (int b = 0; b < 8; ++b)
    for (int f = 0; f < 16; ++f) {
      const std::uint32_t fg = render::kTextPalette[f], bg = render::kTextPalette[b];
      if (const std::uint32_t c = ContrastColour(fg, bg); c != fg) {
        std::snprintf(rule, sizeof rule, "  .f%d.b%d { color: %s; }\n", f, b, Hex(c).c_str());
        css += rule;
      }
    }
  css += "}\n";
  std::snprintf(rule, sizeof rule, ".k { animation: kv-blink %.3fs step-end infinite; }\n", kBlinkPeriodSeconds);
  css += rule;
  css += "@keyframes kv-blink { 50% { color: transparent; } }\n";
  css += "@media (prefers-reduced-motion: reduce) { .k { animation: none; } }\n";
  return css;
}

}  // namespace

// The site's icon: a DOS window, a cyan double frame on blue with a yellow title bar.
std::string IconPng() {
  constexpr int kSize = 32;
  std::vector<std::uint8_t> rgb(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      std::uint32_t c = render::kTextPalette[1];
      const int edge = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
      if (edge == 2 || edge == 5) c = render::kTextPalette[11];
      if (edge < 2) c = 0;
      if (y >= 8 && y < 12 && x >= 8 && x < 24) c = render::kTextPalette[14];
      for (int i = 0; i < 3; ++i) rgb[(y * kSize + x) * 3 + i] = static_cast<std::uint8_t>(c >> (16 - 8 * i));
    }
  std::string png, error;
  if (!EncodePngBytes(kSize, kSize, rgb, png, error)) return "";
  return png;
}

namespace {

// ---- the screen of an article ------------------------------------------------------------

struct ScreenRow {
  std::array<std::uint8_t, kColumns> chars{};
  std::array<std::uint8_t, kColumns> attrs{};
};

bool IsBlankCell(std::uint8_t ch) { return ch == ' ' || ch == 0; }

std::string AttrClasses(std::uint8_t attr) {
  std::string c = "f" + std::to_string(attr & 0x0F) + " b" + std::to_string((attr >> 4) & 0x07);
  if (attr & 0x80) c += " k";
  return c;
}

// A box drawn round text with lines (╔═╗ ║ ╚═╝, or ┌─┐ │ └─┘): its frame's columns and
// rows. On a phone it becomes a bordered box with its text reflowed inside.
struct Frame {
  std::size_t left = 0, right = 0;  // the columns of its sides
  std::size_t top = 0, bottom = 0;  // the rows of its top and bottom lines
  bool double_line = false;
};
constexpr std::size_t kNoFrame = kColumns;

// One screen row: a span for each run of one attribute. The blanks at its end on the black
// background are left out, as the screen's own black shows them. The cells of a frame's
// sides (columns `left` and `right`) get a span of their own, class "fb".
std::string RowHtml(const ScreenRow& row, const char* classes, std::size_t left = kNoFrame,
                    std::size_t right = kNoFrame) {
  std::size_t end = kColumns;
  while (end > 0 && IsBlankCell(row.chars[end - 1]) && (row.attrs[end - 1] & 0x70) == 0) --end;
  std::string cells;
  for (std::size_t k = 0; k < end;) {
    const std::uint8_t attr = row.attrs[k];
    const bool side = k == left || k == right;
    std::string run;
    do {
      run += cwi2::ToUtf8Glyphs(std::string_view(reinterpret_cast<const char*>(&row.chars[k]), 1));
      ++k;
    } while (!side && k < end && row.attrs[k] == attr && k != left && k != right);
    cells += FillPage("<span class=\"@C@\">@T@</span>",
                      {{"C", PageContext::Attribute, AttrClasses(attr) + (side ? " fb" : "")}, {"T", PageContext::Text, run}});
  }
  // An empty row still takes its line on the screen.
  if (cells.empty()) cells = " ";
  return FillPage("<span class=\"@C@\">@CELLS@</span>",
                  {{"C", PageContext::Attribute, classes}, {"CELLS", PageContext::Markup, cells}});
}

// What a row of an article is, for the reading layout.
struct RowShape {
  std::size_t indent = 0;  // blanks before its first character
  std::size_t length = 0;  // up to its last character
  bool picture = false;    // box drawing, blocks, a rule or columns: kept whole
  bool lines = false;      // box drawing or blocks among them
};

// The shape of a row's cells between columns `from` and `to` (the whole row, or the inside
// of a frame); indent and length count from column 0.
RowShape ShapeOf(const ScreenRow& row, std::size_t from = 0, std::size_t to = kColumns) {
  RowShape s;
  s.length = to;
  while (s.length > from && IsBlankCell(row.chars[s.length - 1])) --s.length;
  s.indent = from;
  while (s.indent < s.length && IsBlankCell(row.chars[s.indent])) ++s.indent;
  if (s.indent == s.length) s.length = 0;
  std::size_t same = 0, gap = 0;
  for (std::size_t i = s.indent; i < s.length; ++i) {
    const std::uint8_t c = row.chars[i];
    if (c >= 0xB0 && c <= 0xDF) s.picture = s.lines = true;  // shades, lines, blocks
    same = i > s.indent && c == row.chars[i - 1] && !IsBlankCell(c) && !std::isalnum(c) ? same + 1 : 0;
    gap = IsBlankCell(c) ? gap + 1 : 0;
    if (same >= 3 || gap >= 3) s.picture = true;  // "----", "====", or text in columns
  }
  return s;
}

// The marks that start the items of a list (•, ∙, ·, ■, ►, ♦, -, *): each item its own
// paragraph.
bool IsBullet(std::uint8_t ch) {
  return ch == 0x07 || ch == 0xFA || ch == 0xF9 || ch == 0xFE || ch == 0x10 || ch == 0x04 || ch == '-' || ch == '*';
}

// Whether the cells of `row` from `from` to `to` (excluded) are all the line `line`.
bool IsLine(const ScreenRow& row, std::size_t from, std::size_t to, std::uint8_t line) {
  for (std::size_t i = from; i < to; ++i)
    if (row.chars[i] != line) return false;
  return true;
}

// A frame whose top line is row `top`: its sides straight down to a bottom line, nothing
// outside them on its rows, nothing but text (and separator lines, ╟──╢) inside.
std::optional<Frame> FrameAt(const std::vector<ScreenRow>& rows, std::size_t top) {
  // The corners, sides, line and separator ends of the double and the single frame.
  struct Kind {
    std::uint8_t top_left, top_right, bottom_left, bottom_right, side, line, split_left, split_right;
  };
  static constexpr Kind kKinds[2] = {{0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xC7, 0xB6},
                                     {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4, 0xC3, 0xB4}};
  const RowShape t = ShapeOf(rows[top]);
  if (t.length < t.indent + 3) return std::nullopt;
  Frame f{t.indent, t.length - 1, top, 0, false};
  for (int k = 0; k < 2; ++k) {
    const Kind& kind = kKinds[k];
    const ScreenRow& first = rows[top];
    if (first.chars[f.left] != kind.top_left || first.chars[f.right] != kind.top_right ||
        !IsLine(first, f.left + 1, f.right, kind.line))
      continue;
    bool text = false;
    for (std::size_t j = top + 1; j < rows.size(); ++j) {
      const ScreenRow& r = rows[j];
      const RowShape whole = ShapeOf(r);
      if (whole.indent < f.left || whole.length > f.right + 1) return std::nullopt;
      const std::uint8_t a = r.chars[f.left], b = r.chars[f.right];
      if (a == kind.bottom_left && b == kind.bottom_right && IsLine(r, f.left + 1, f.right, kind.line)) {
        if (!text) return std::nullopt;
        f.bottom = j;
        f.double_line = k == 0;
        return f;
      }
      if (a == kind.split_left && b == kind.split_right && IsLine(r, f.left + 1, f.right, kind.line)) continue;
      if (a != kind.side || b != kind.side) return std::nullopt;
      // Inside a frame text may stand in columns; lines other than separators may not.
      const RowShape inside = ShapeOf(r, f.left + 1, f.right);
      if (inside.lines) return std::nullopt;
      text = text || inside.length > 0;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// The rows from `begin` to `end` grouped for the reading layout (see ScreenHtml), between
// the columns `from` and `to` (a frame's inside, or the whole row); `frame` for the rows of
// a frame, whose sides are marked.
void AppendBlocks(Site& site, const std::vector<ScreenRow>& rows, std::size_t begin, std::size_t end,
                  const Frame* frame, std::string& html) {
  const std::size_t from = frame ? frame->left + 1 : 0, to = frame ? frame->right : kColumns;
  const std::size_t left = frame ? frame->left : kNoFrame, right = frame ? frame->right : kNoFrame;
  // A row this long or longer was wrapped by its author: the next row goes on with the text.
  const std::size_t wrap_at = frame ? (to > 12 ? to - 12 : to) : kWrappedRowColumns;
  std::size_t width = from;  // the text's: its longest row
  for (std::size_t j = begin; j < end; ++j) width = std::max(width, ShapeOf(rows[j], from, to).length);
  std::size_t i = begin;
  while (i < end) {
    const RowShape shape = ShapeOf(rows[i], from, to);
    if (frame != nullptr && shape.lines) {
      // A separator line across the frame: FrameAt lets no other line inside.
      html += RowHtml(rows[i], "r fs");
      ++i;
      continue;
    }
    if (frame == nullptr && shape.picture) {
      if (const std::optional<Frame> f = FrameAt(rows, i)) {
        html += FillPage("<div class=\"@C@\">",
                         {{"C", PageContext::Attribute,
                           std::string(f->double_line ? "bx d " : "bx ") + "f" + std::to_string(rows[i].attrs[f->left] & 0x0F)}});
        html += RowHtml(rows[f->top], "r ft");
        AppendBlocks(site, rows, f->top + 1, f->bottom, &*f, html);
        html += RowHtml(rows[f->bottom], "r ft") + "</div>";
        i = f->bottom + 1;
        continue;
      }
      std::string block;
      std::size_t columns = 0;
      for (; i < end; ++i) {
        const RowShape s = ShapeOf(rows[i]);
        if (!s.picture || FrameAt(rows, i)) break;
        columns = std::max(columns, s.length);
        block += RowHtml(rows[i], "r");
      }
      site.art_widths.insert(columns);
      html += FillPage("<div class=\"a w@W@\">@ROWS@</div>",
                       {{"W", PageContext::Attribute, std::to_string(columns)}, {"ROWS", PageContext::Markup, block}});
      continue;
    }
    if (shape.length == 0) {
      html += "<p class=\"p e\">" + RowHtml(rows[i], "r", left, right) + "</p>";
      ++i;
      continue;
    }
    std::string block = RowHtml(rows[i++], "r", left, right);
    RowShape last = shape;
    std::size_t joined = 1;
    while (i < end && last.length >= wrap_at) {
      const RowShape next = ShapeOf(rows[i], from, to);
      if ((frame ? next.lines : next.picture) || next.length == 0 || next.indent > last.indent ||
          IsBullet(rows[i].chars[next.indent]))
        break;
      block += RowHtml(rows[i++], "r", left, right);
      last = next;
      ++joined;
    }
    // A row standing alone with about as many blanks on its left as on its right within
    // the text's width is a heading centred by its author, and stays centred when it
    // reflows.
    const std::size_t before = shape.indent - from, after = width > shape.length ? width - shape.length : 0;
    const bool centred = joined == 1 && before >= std::max<std::size_t>(2, (width - from) / 10) &&
                         (before > after ? before - after : after - before) <= 6;
    html += FillPage("<p class=\"@C@\">@ROWS@</p>",
                     {{"C", PageContext::Attribute, centred ? "p c" : "p"}, {"ROWS", PageContext::Markup, block}});
  }
}

// The article's rows as the screen shows them, grouped for the reading layout: paragraphs
// (<p class="p">, a row joined to the next where its author wrapped it), blank lines,
// boxes framed with lines round text (<div class="bx">, their text grouped the same way)
// and character pictures (<div class="a wN">, N its width in columns). On a wide screen
// all of them are simply the 80 columns, row under row. Nothing stands between the rows:
// the screen keeps its white space, and a line feed there would be a row of its own.
std::string ScreenHtml(Site& site, const issues::IssueRow& title, const std::vector<ScreenRow>& rows) {
  std::string html;
  ScreenRow t;
  t.chars.fill(' ');
  const std::uint8_t attr = settings::Settings().colours[settings::kHeaderAttr];
  t.attrs.fill(attr);
  const std::string_view text = title.title.view();
  for (std::size_t i = 0; i < text.size() && i < kColumns - 1; ++i)
    t.chars[kColumns - 1 - text.size() + i] = static_cast<std::uint8_t>(text[i]);
  html += RowHtml(t, ("r t b" + std::to_string((attr >> 4) & 7)).c_str());
  AppendBlocks(site, rows, 0, rows.size(), nullptr, html);
  return html;
}

// ---- the entries -----------------------------------------------------------------------

struct EntryPage {
  const issues::IssueRow* row = nullptr;
  std::string file;  // "articles/bevez.html"
};

// The entries with pages, in the menus' reading order: each menu's entries as it lists
// them, a submenu's entries where the submenu first stands. Each menu is gone through
// once, so the order is as long as the table however the menus lead to each other.
void ReadingOrder(Site& site, std::uint8_t root, std::vector<const issues::IssueRow*>& order) {
  std::vector<bool> seen(256, false);
  std::vector<const issues::IssueRow*> by_index(101, nullptr);
  for (const issues::IssueRow& r : site.rows) by_index[static_cast<std::size_t>(r.index)] = &r;
  // A stack of (menu, position in its rows) instead of recursion: a chain of 255 menus is
  // as deep as a table goes, and each level costs a few bytes.
  struct Level {
    std::vector<issues::IssueRow> rows;
    std::size_t at = 0;
  };
  std::vector<Level> stack;
  seen[root] = true;
  stack.push_back({MenuRows(site.rows, root), 0});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.at == level.rows.size()) {
      stack.pop_back();
      continue;
    }
    const issues::IssueRow* row = by_index[static_cast<std::size_t>(level.rows[level.at++].index)];
    if (row->kind == issues::kKindSubmenu) {
      const std::optional<std::uint8_t> target = issues::ReadDecimalTarget(row->target.view());
      if (target && !seen[*target]) {
        seen[*target] = true;
        site.menu_titles[*target] = TitleText(*row);
        stack.push_back({MenuRows(site.rows, *target), 0});
      }
    } else if (HasPage(row->kind)) {
      order.push_back(row);
    }
  }
}

std::string MenuName(const Site& site, std::uint8_t menu) {
  return site.menu_titles[menu].empty() ? "Tartalom" : site.menu_titles[menu];
}

std::string PageNav(const Site& site, const std::vector<EntryPage>& pages, std::size_t at, const char* where) {
  const issues::IssueRow& row = *pages[at].row;
  std::string links;
  if (at > 0)
    links += FillPage("<a rel=\"prev\" href=\"../@HREF@\">\xE2\x86\x90 @TITLE@</a>",
                      {{"HREF", PageContext::Url, pages[at - 1].file}, {"TITLE", PageContext::Text, TitleText(*pages[at - 1].row)}});
  // "Vissza", as the reader's status line says: back to the entry's own menu.
  links += FillPage("<a rel=\"up\" href=\"../index.html#menu-@MENU@\">Vissza: @NAME@</a>",
                    {{"MENU", PageContext::Url, std::to_string(row.menu)}, {"NAME", PageContext::Text, MenuName(site, row.menu)}});
  if (at + 1 < pages.size())
    links += FillPage("<a rel=\"next\" href=\"../@HREF@\">@TITLE@ \xE2\x86\x92</a>",
                      {{"HREF", PageContext::Url, pages[at + 1].file}, {"TITLE", PageContext::Text, TitleText(*pages[at + 1].row)}});
  return FillPage("<nav class=\"pages\" aria-label=\"@LABEL@\">@LINKS@</nav>\n",
                  {{"LABEL", PageContext::Attribute, std::string("Lapoz\xC3\xA1s, ") + where},
                   {"LINKS", PageContext::Markup, links}});
}

std::string WholePage(const Site& site, const std::string& title, const std::string& description, const char* root,
                      const std::string& body) {
  const std::string full_title = title.empty() ? site.issue_name : title + " \xE2\x80\x93 " + site.issue_name;
  return FillPage(kPageTemplate, {{"POLICY", PageContext::Attribute, PagePolicy()},
                                  {"DESCRIPTION", PageContext::Attribute, description},
                                  {"TITLE", PageContext::Text, full_title},
                                  {"ROOT", PageContext::Url, root},
                                  {"BODY", PageContext::Markup, body}});
}

// A page of one entry: the links to the entries around it above and below, its content
// in <main>.
std::string EntryHtml(const Site& site, const std::vector<EntryPage>& pages, std::size_t at,
                      const std::string& description, const std::string& content) {
  const issues::IssueRow& row = *pages[at].row;
  const std::string body = PageNav(site, pages, at, "fent") +
                           FillPage("<main>\n<h1 id=\"olvas\">@TITLE@</h1>\n@CONTENT@</main>\n",
                                    {{"TITLE", PageContext::Text, TitleText(row)}, {"CONTENT", PageContext::Markup, content}}) +
                           PageNav(site, pages, at, "lent");
  return WholePage(site, TitleText(row), description, "../", body);
}

std::string Placeholder(const std::string& what) {
  return FillPage("<p class=\"placeholder\">@WHAT@</p>\n", {{"WHAT", PageContext::Text, what}});
}
constexpr const char* kSeeTheReport = " (az export\xC3\xA1l\xC3\xA1s jelent\xC3\xA9se megmondja, mi\xC3\xA9rt)";

// Each picture file becomes one PNG, made the first time it is asked for, in the 4:3 shape
// the screen gives it (so that its pixels need no stretching); "" when it is broken or
// cannot be made.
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
    } else if (!EncodeAspectPngBytes(ShownRgb(scan, site.mono), png, error)) {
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
  if (png.empty()) return Placeholder(cwi2::ToUtf8(dos_name) + ": a k\xC3\xA9p nem l\xC3\xA1that\xC3\xB3" + kSeeTheReport);
  // On the index the pictures stand below the menus: loaded when scrolled to.
  const bool index = root[0] == '\0';
  return FillPage("<p><img class=\"picture\" src=\"@SRC@\" width=\"640\" height=\"480\" alt=\"@ALT@\"@LAZY@></p>\n",
                  {{"SRC", PageContext::Url, std::string(root) + png},
                   {"ALT", PageContext::Attribute, alt},
                   {"LAZY", PageContext::Markup, index ? " loading=\"lazy\"" : ""}});
}

void ExportArticle(Site& site, const std::vector<EntryPage>& pages, std::size_t at) {
  const issues::IssueRow& row = *pages[at].row;
  const bool with_picture = row.kind == issues::kKindArticleWithPicture;
  const std::string dos_name = std::string(row.target.view()) + (with_picture ? "1" : "");
  const std::string stem = pages[at].file.substr(9, pages[at].file.size() - 9 - 5);
  std::string content;
  const Located where = FindIssueFile(dos_name);
  std::string text;
  if (IsBroken(site, dos_name) || !where.found || where.outside) {
    content += Placeholder(cwi2::ToUtf8(dos_name) + ": a cikk nem olvashat\xC3\xB3" + kSeeTheReport);
  } else {
    std::vector<ScreenRow> rows;
    std::vector<Finding> ignored;  // reported by the check before
    std::string error;
    const bool read = ScanArticleFile(where.path, ignored, error, [&](const pc::PString<80>& shown) {
      ScreenRow r;
      r.chars.fill(' ');
      for (std::size_t i = 0; i < shown.size(); ++i) r.chars[i] = shown.chars[i];
      for (std::size_t i = 0; i < kColumns; ++i) r.attrs[i] = settings::AttrOf(r.chars[i]);
      rows.push_back(r);
      text += cwi2::ToUtf8Glyphs(shown.view());
      text += '\n';
    });
    if (!read) {
      site.report->Error(where.path, "article: " + error);
      content += Placeholder(cwi2::ToUtf8(dos_name) + ": a cikk nem olvashat\xC3\xB3");
      text.clear();
    } else {
      content +=
          "<p class=\"view\"><a class=\"tap\" href=\"#kepernyo\">A pontos 80 oszlopos k\xC3\xA9perny\xC5\x91</a> \xC2\xB7 "
          "<a class=\"tap\" href=\"#olvas\">Olvas\xC3\xB3n\xC3\xA9zet</a></p>\n";
      content += FillPage("<div class=\"screen\" id=\"kepernyo\"><div class=\"text\">@ROWS@</div></div>\n",
                          {{"ROWS", PageContext::Markup, ScreenHtml(site, row, rows)}});
      content += FillPage("<p><a class=\"tap\" href=\"@TXT@\">A cikk sz\xC3\xB6vege</a> (UTF-8)</p>\n",
                          {{"TXT", PageContext::Url, stem + ".txt"}});
      WriteSiteFile(site, "articles/" + stem + ".txt", text);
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
      content += Placeholder(cwi2::ToUtf8(picture) + ": a cikk k\xC3\xA9pe nem l\xC3\xA1that\xC3\xB3" + kSeeTheReport);
    } else {
      // 640 x 500 one-bit pixels, white on black, the leftmost pixel in bit 7, written as
      // the 640 x 1200 the page shows: each row 2.4 pixels tall, as the nearest row.
      const int w = articles::kPictureRowBytes * 8, h = articles::kPictureRows, shown_h = 1200;
      std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * shown_h * 3, 0);
      for (int y = 0; y < shown_h; ++y)
        for (int x = 0; x < w; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * h / shown_h) * w + x;
          if (i / 8 < bytes.size() && (bytes[i / 8] & (0x80 >> (i % 8))) != 0)
            for (int c = 0; c < 3; ++c) rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c] = 255;
        }
      const std::string name = stem + "-picture.png";
      if (EncodePngBytes(w, shown_h, rgb, png, error)) {
        WriteSiteFile(site, "articles/" + name, png);
        content += FillPage("<p><img class=\"attached\" src=\"@SRC@\" width=\"640\" height=\"1200\" alt=\"@ALT@\"></p>\n",
                            {{"SRC", PageContext::Url, name}, {"ALT", PageContext::Attribute, TitleText(row)}});
      } else {
        Say(site.out + "articles/" + name, error);
        site.write_failed = true;
      }
    }
  }
  const std::string description = text.empty() ? TitleText(row) : Description(text);
  WriteSiteFile(site, pages[at].file, EntryHtml(site, pages, at, description, content));
}

void ExportPictureEntry(Site& site, std::vector<PictureFile>& done, const std::vector<EntryPage>& pages,
                        std::size_t at) {
  const issues::IssueRow& row = *pages[at].row;
  std::vector<std::string> names{std::string(row.target.view())};
  if (row.kind == issues::kKindPictureSeries)
    for (const std::string& n : SeriesPictures()) names.push_back(n);
  std::string content;
  for (const std::string& n : names) content += PictureHtml(site, done, n, TitleText(row), "../");
  const std::string description = TitleText(row) + " \xE2\x80\x93 " + KindWord(row.kind) + ", " + site.issue_name;
  WriteSiteFile(site, pages[at].file, EntryHtml(site, pages, at, description, content));
  site.search.push_back({TitleText(row), pages[at].file, ""});  // found by its title
}

// ---- the menus -------------------------------------------------------------------------

// The menus as nested lists, each menu once: where a submenu entry leads to a menu already
// listed (back to a menu on the way here, or a second way to the same menu), it links to
// it instead of listing it again.
void AppendMenus(const Site& site, const std::vector<EntryPage>& pages, std::string& html) {
  std::vector<const EntryPage*> page_of(101, nullptr);
  for (const EntryPage& p : pages) page_of[static_cast<std::size_t>(p.row->index)] = &p;
  std::vector<bool> listed(256, false);
  struct Level {
    std::vector<issues::IssueRow> rows;
    std::size_t at = 0;
  };
  std::vector<Level> stack;
  // The source indented by the depth of the lists, up to eight levels: a chain of menus
  // as deep as a table goes would otherwise make the page grow with the square of it.
  auto indent_of = [](std::size_t depth) { return std::string(std::min<std::size_t>(depth, 8) * 4, ' '); };
  auto open = [&](std::uint8_t menu) {
    listed[menu] = true;
    const std::string indent = indent_of(stack.size());
    html += FillPage("@IN@<ul id=\"menu-@MENU@\">\n",
                     {{"IN", PageContext::Markup, indent}, {"MENU", PageContext::Attribute, std::to_string(menu)}});
    stack.push_back({MenuRows(site.rows, menu), 0});
  };
  open(issues::kRootMenu);
  while (!stack.empty()) {
    Level& level = stack.back();
    const std::string indent = indent_of(stack.size() - 1);
    if (level.at == level.rows.size()) {
      stack.pop_back();
      html += indent + "</ul>\n";
      if (!stack.empty()) html += indent_of(stack.size() - 1) + "  </li>\n";
      continue;
    }
    const issues::IssueRow& row = level.rows[level.at++];
    const std::string title = TitleText(row);
    if (row.kind == issues::kKindSubmenu) {
      // A target that is no menu number leaves the reader where it is.
      const std::optional<std::uint8_t> target = issues::ReadDecimalTarget(row.target.view());
      if (target && listed[*target]) {
        // "Vissza" and the like: to a menu listed already.
        html += FillPage("@IN@  <li><a href=\"#menu-@MENU@\">@TITLE@</a></li>\n",
                         {{"IN", PageContext::Markup, indent},
                          {"MENU", PageContext::Url, std::to_string(*target)},
                          {"TITLE", PageContext::Text, title}});
      } else if (!target || MenuRows(site.rows, *target).empty()) {
        html += FillPage("@IN@  <li><span class=\"off\">@TITLE@</span></li>\n",
                         {{"IN", PageContext::Markup, indent}, {"TITLE", PageContext::Text, title}});
      } else {
        html += FillPage("@IN@  <li><span>@TITLE@</span>\n",
                         {{"IN", PageContext::Markup, indent}, {"TITLE", PageContext::Text, title}});
        open(*target);
      }
      continue;
    }
    const EntryPage* page = page_of[static_cast<std::size_t>(row.index)];
    if (page != nullptr)
      html += FillPage("@IN@  <li><a href=\"@HREF@\">@TITLE@<span class=\"kind\"> (@KIND@)</span></a></li>\n",
                       {{"IN", PageContext::Markup, indent},
                        {"HREF", PageContext::Url, page->file},
                        {"TITLE", PageContext::Text, title},
                        {"KIND", PageContext::Text, KindWord(row.kind)}});
    else  // exit and settings entries
      html += FillPage("@IN@  <li><span class=\"off\">@TITLE@</span></li>\n",
                       {{"IN", PageContext::Markup, indent}, {"TITLE", PageContext::Text, title}});
  }
}

}  // namespace

// A folder of a site: made when missing; a link or a file in its place is replaced by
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

int ExportIssue(const std::string& dir, const std::string& out_dir, const std::string& issue_option,
                ExportedIssue* result) {
  if (!IsDirectory(dir)) return Fail(dir, "not a directory");
  IssueChoice choice;
  std::string error;
  if (!ChooseIssue(dir, issue_option, choice, error)) return UsageError(error);
  {
    struct stat a {}, b {};
    if (::stat(out_dir.c_str(), &a) == 0 && ::stat(dir.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      return UsageError("OUT must not be the issue directory itself");
  }
  std::string out = out_dir;
  if (out.empty() || out.back() != '/') out += '/';
  Site site;
  site.out = out;
  // OUT itself is the user's to name (a link there is followed); its folders are the tool's.
  if (!IsDirectory(out) && ::mkdir(out.c_str(), 0777) != 0)
    return Fail(out, std::string("cannot make the directory: ") + std::strerror(errno));
  for (const char* sub : {"articles", "pictures"})
    if (!MakeSiteFolder(out + sub, error)) return Fail(out + sub, error);
  site.catalog = &ChosenCatalog(choice);
  site.rows = IssueRows(*site.catalog);
  // On the pages the name is shown as the title line shows it, control codes as glyphs.
  site.issue_name = cwi2::ToUtf8Glyphs(site.catalog->name);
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
  ReadingOrder(site, issues::kRootMenu, order);
  std::vector<EntryPage> pages;
  for (const issues::IssueRow* row : order) {
    const bool article = IsArticleKind(row->kind);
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
  const std::size_t entry_pictures = pictures_done.size();

  std::string menus;
  AppendMenus(site, pages, menus);
  std::string body = FillPage(
      "<main>\n<h1>@NAME@</h1>\n"
      "<div role=\"search\"><p><label for=\"search\">Keres\xC3\xA9s a cikkekben</label><br>\n"
      "<input id=\"search\" type=\"search\" placeholder=\"sz\xC3\xB3 a cikkekben\" autocomplete=\"off\"></p>\n"
      "<p id=\"search-status\" role=\"status\"></p>\n<ul id=\"search-results\"></ul></div>\n"
      "<nav aria-label=\"Tartalom\">\n@MENUS@</nav>\n",
      {{"NAME", PageContext::Text, site.issue_name}, {"MENUS", PageContext::Markup, menus}});
  if (site.catalog->has_pictures) {
    body += "<h2>C\xC3\xADmk\xC3\xA9pek</h2>\n";  // the title pictures
    int n = 0;
    for (const issues::TitlePictureRow& picture : site.catalog->title_pictures)
      body += PictureHtml(site, pictures_done, std::string(picture.file), "C\xC3\xADmk\xC3\xA9p " + std::to_string(++n), "");
  }
  // An issue without an intro (its contents say so) has no intro section.
  if (site.catalog->has_intro) {
    body += "<h2>Intr\xC3\xB3</h2>\n";
    body += PictureHtml(site, pictures_done, kIntroPicture, "Az intr\xC3\xB3 k\xC3\xA9pe", "");
    const Located mod = FindIssueFile(kIntroModule);
    std::string module, ogg;
    std::vector<Finding> ignored;
    if (!IsBroken(site, kIntroModule) && mod.found && !mod.outside && ReadModule(mod.path, module, ignored, error) &&
        RenderModuleToOgg(module, ogg, error)) {
      WriteSiteFile(site, "zelmori.ogg", ogg);
      WriteSiteFile(site, "zelmori.mod", module);
      body += "<p><audio controls preload=\"none\" src=\"zelmori.ogg\" aria-label=\"Az intr\xC3\xB3 zen\xC3\xA9je\"></audio></p>\n"
              "<p><a class=\"tap\" href=\"zelmori.mod\">ZELMORI.MOD</a> (az eredeti zenemodul)</p>\n";
    } else {
      if (!IsBroken(site, kIntroModule) && mod.found && !mod.outside) report.Error(mod.path, "the intro's music: " + error);
      body += Placeholder("ZELMORI.MOD: az intr\xC3\xB3 zen\xC3\xA9je nem j\xC3\xA1tszhat\xC3\xB3 le" + std::string(kSeeTheReport));
    }
  }
  body += "</main>\n<script src=\"search.js\"></script>\n";
  const std::string description = site.issue_name + " \xE2\x80\x93 a lemez\xC3\xBAjs\xC3\xA1g arch\xC3\xADvuma: " +
                                  std::to_string(pages.size()) + " cikk \xC3\xA9s k\xC3\xA9p, keres\xC3\xA9ssel.";
  WriteSiteFile(site, "search.js", SearchScript(site.search));
  WriteSiteFile(site, "kelvarondis.css", StyleSheet(site));
  WriteSiteFile(site, "favicon.png", IconPng());
  WriteSiteFile(site, "index.html", WholePage(site, "", description, "", body));
  // The site's files flushed to the disk once, all together.
  if (!SyncFiles(out, error)) {
    Say(out, error);
    site.write_failed = true;
  }

  const std::string head = Printable(dir) + ": " + Printable(cwi2::ToUtf8(site.catalog->name)) + ": ";
  const std::string warnings = CountOf(static_cast<std::size_t>(report.warnings), "warning");
  if (site.write_failed)
    std::printf("%s%s, %s; the site in %s is not whole: some of its files could not be written\n", head.c_str(),
                CountOf(static_cast<std::size_t>(report.errors), "error").c_str(), warnings.c_str(),
                Printable(out).c_str());
  else if (report.errors > 0)
    std::printf("%s%s, %s; the site in %s leaves out what is broken\n", head.c_str(),
                CountOf(static_cast<std::size_t>(report.errors), "error").c_str(), warnings.c_str(),
                Printable(out).c_str());
  else
    std::printf("%sexported to %s (%s)\n", head.c_str(), Printable(out).c_str(), warnings.c_str());
  if (result != nullptr) {
    result->name = site.issue_name;
    result->documents = site.search;
    for (const EntryPage& p : pages) result->articles += p.file.compare(0, 9, "articles/") == 0 ? 1 : 0;
    result->pictures = static_cast<int>(entry_pictures);
    // The cover: the first title picture shown, else the first picture of the entries.
    if (site.catalog->has_pictures)
      for (const issues::TitlePictureRow& picture : site.catalog->title_pictures)
        if (result->cover.empty()) result->cover = PicturePng(site, pictures_done, std::string(picture.file));
    for (std::size_t i = 0; i < entry_pictures && result->cover.empty(); ++i) result->cover = pictures_done[i].png;
    result->errors = report.errors;
    result->warnings = report.warnings;
  }
  return report.errors > 0 || site.write_failed ? kExitFailed : kExitOk;
}

int VerbExport(const Args& arguments) {
  Arguments args = SplitArguments(arguments);
  std::string issue_option;
  args.TakeValue("--issue", issue_option);
  if (!args.Leftover().empty()) return UsageError("unknown option " + args.Leftover());
  if (args.operands.size() != 2) return UsageError("the issue directory DIR and the site's directory OUT are needed");
  return ExportIssue(args.operands[0], args.operands[1], issue_option, nullptr);
}

}  // namespace tool
