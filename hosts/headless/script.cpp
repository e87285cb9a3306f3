// The headless script: tokens to a timeline of machine input and dumps.
#include <cctype>
#include <charconv>

#include "hosts/headless/headless_host.h"
#include "platform/cwi2.h"
#include "platform/keyboard.h"

namespace headless {

namespace {

struct NamedKey {
  const char* name;
  std::uint8_t scan;
  std::uint8_t ascii;
};

// Set-1 make codes and the BIOS ASCII byte (0 for extended keys). F11 and F12 give their
// make codes, 57h and 58h.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", pc::kScanEnter, 0x0D}, {"Esc", pc::kScanEsc, 0x1B},   {"Space", pc::kScanSpace, 0x20},
    {"Up", pc::kScanUp, 0},          {"Down", pc::kScanDown, 0},    {"Left", pc::kScanLeft, 0},
    {"Right", pc::kScanRight, 0},    {"Home", pc::kScanHome, 0},    {"End", pc::kScanEnd, 0},
    {"PgUp", pc::kScanPgUp, 0},      {"PgDn", pc::kScanPgDn, 0},    {"Tab", 0x0F, 0x09},
    {"Backspace", 0x0E, 0x08},       {"F1", 0x3B, 0},               {"F2", 0x3C, 0},
    {"F3", 0x3D, 0},                 {"F4", 0x3E, 0},               {"F5", 0x3F, 0},
    {"F6", 0x40, 0},                 {"F7", 0x41, 0},               {"F8", 0x42, 0},
    {"F9", 0x43, 0},                 {"F10", 0x44, 0},              {"F11", 0x57, 0},
    {"F12", 0x58, 0},
};

// The US keyboard: for each key position its unshifted and shifted characters.
struct KeyCap {
  std::uint8_t scan;
  char plain;
  char shifted;
};
constexpr KeyCap kKeyCaps[] = {
    {0x02, '1', '!'},  {0x03, '2', '@'},  {0x04, '3', '#'},  {0x05, '4', '$'},  {0x06, '5', '%'},
    {0x07, '6', '^'},  {0x08, '7', '&'},  {0x09, '8', '*'},  {0x0A, '9', '('},  {0x0B, '0', ')'},
    {0x0C, '-', '_'},  {0x0D, '=', '+'},  {0x10, 'q', 'Q'},  {0x11, 'w', 'W'},  {0x12, 'e', 'E'},
    {0x13, 'r', 'R'},  {0x14, 't', 'T'},  {0x15, 'y', 'Y'},  {0x16, 'u', 'U'},  {0x17, 'i', 'I'},
    {0x18, 'o', 'O'},  {0x19, 'p', 'P'},  {0x1A, '[', '{'},  {0x1B, ']', '}'},  {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'},  {0x20, 'd', 'D'},  {0x21, 'f', 'F'},  {0x22, 'g', 'G'},  {0x23, 'h', 'H'},
    {0x24, 'j', 'J'},  {0x25, 'k', 'K'},  {0x26, 'l', 'L'},  {0x27, ';', ':'},  {0x28, '\'', '"'},
    {0x29, '`', '~'},  {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'},  {0x2D, 'x', 'X'},  {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'},  {0x30, 'b', 'B'},  {0x31, 'n', 'N'},  {0x32, 'm', 'M'},  {0x33, ',', '<'},
    {0x34, '.', '>'},  {0x35, '/', '?'},  {0x39, ' ', ' '},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One character written in UTF-8 (the whole of `s`): its key.
bool KeyForCharacter(std::string_view s, std::uint8_t& scan, std::uint8_t& ascii) {
  if (s.size() == 1) {
    char c = s[0];
    for (const KeyCap& k : kKeyCaps)
      if (k.plain == c || k.shifted == c) {
        scan = k.scan;
        ascii = static_cast<std::uint8_t>(c);
        return true;
      }
    return false;
  }
  // A character beyond ASCII: its CWI-2 byte, typed without a scan code (as a keyboard
  // driver's composed character arrives).
  auto bytes = cwi2::FromUtf8(s);
  if (!bytes || bytes->size() != 1 || static_cast<unsigned char>((*bytes)[0]) < 0x80) return false;
  scan = 0;
  ascii = static_cast<std::uint8_t>((*bytes)[0]);
  return true;
}

bool ParseCount(std::string_view s, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= min && out <= max;
}

// "COL,ROW" in text cells, 1-based, to driver units.
bool ParseCell(std::string_view s, int& x, int& y) {
  auto comma = s.find(',');
  if (comma == std::string_view::npos) return false;
  std::int64_t col, row;
  if (!ParseCount(s.substr(0, comma), 1, pc::kTextColumns, col) ||
      !ParseCount(s.substr(comma + 1), 1, pc::kTextRows, row))
    return false;
  x = static_cast<int>((col - 1) * 8);
  y = static_cast<int>((row - 1) * 8);
  return true;
}

bool ParseButton(std::string_view s, std::uint8_t& bit) {
  if (s == "L" || s == "l") { bit = 1; return true; }
  if (s == "R" || s == "r") { bit = 2; return true; }
  return false;
}

// Splits the script into tokens. A quoted character 'x' is one token even when x is a
// blank. Precondition: none; returns the tokens in order.
std::vector<std::string_view> SplitTokens(std::string_view text, bool comment_lines) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  bool line_start = true;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') { line_start = true; ++i; continue; }
    if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
    if (line_start && comment_lines && c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    line_start = false;
    std::size_t start = i;
    if (c == '\'' && i + 2 < text.size()) {
      // The quoted character may be several UTF-8 bytes.
      std::size_t j = i + 2;
      while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
      if (j < text.size() && text[j] == '\'' &&
          (j + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[j + 1])))) {
        tokens.push_back(text.substr(start, j + 1 - start));
        i = j + 1;
        continue;
      }
    }
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

// Frames in a wait or a hold: up to a day of virtual time.
constexpr std::int64_t kMaxFrames = 70 * 60 * 60 * 24;

}  // namespace

// Beside the parser, which checks dump: tokens with it, so that a host without dumps (the
// browser's) can parse scripts.
bool IsDumpPath(std::string_view path) {
  for (std::string_view ext : {".txt", ".bin", ".png"})
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return true;
  return false;
}

bool KeyForToken(std::string_view token, std::uint8_t& scan, std::uint8_t& ascii) {
  if (token.size() >= 3 && token.front() == '\'' && token.back() == '\'')
    return KeyForCharacter(token.substr(1, token.size() - 2), scan, ascii);
  for (const NamedKey& k : kNamedKeys)
    if (EqualsIgnoringCase(token, k.name)) {
      scan = k.scan;
      ascii = k.ascii;
      return true;
    }
  return KeyForCharacter(token, scan, ascii);
}

bool ParseScript(std::string_view text, bool comment_lines, std::vector<ScriptEvent>& out, std::string& error,
                 std::int64_t* end_ns) {
  out.clear();
  std::int64_t due = 0;  // when the next token is due
  std::uint8_t buttons = 0;
  const std::int64_t frame = pc::kFramePeriodNs;
  for (std::string_view token : SplitTokens(text, comment_lines)) {
    auto bad = [&](const char* why) {
      error = "bad script token '" + std::string(token) + "': " + why;
      return false;
    };
    ScriptEvent e;
    e.time_ns = due;
    std::uint8_t scan = 0, ascii = 0;
    auto starts = [&](std::string_view prefix) { return token.substr(0, prefix.size()) == prefix; };
    if (starts("wait:") && token.size() > 5) {
      std::int64_t n;
      if (!ParseCount(token.substr(5), 0, kMaxFrames, n)) return bad("wait:N needs a number of frames");
      due += n * frame;
    } else if (starts("dump:") && token.size() > 5) {
      e.kind = ScriptEvent::Kind::Dump;
      e.path = std::string(token.substr(5));
      if (!IsDumpPath(e.path)) return bad("a dump path ends in .txt, .bin or .png");
      out.push_back(e);
    } else if (starts("hold:") && token.size() > 5) {
      auto colon = token.rfind(':');
      std::int64_t n;
      if (colon <= 5 || !ParseCount(token.substr(colon + 1), 1, kMaxFrames, n))
        return bad("hold:KEY:N needs a key and a number of frames from 1");
      if (!KeyForToken(token.substr(5, colon - 5), scan, ascii)) return bad("no such key");
      e.kind = ScriptEvent::Kind::KeyDown;
      e.scan = scan;
      e.ascii = ascii;
      out.push_back(e);
      due += n * frame;
      if (scan != 0) out.push_back({ScriptEvent::Kind::KeyUp, due, scan, 0, 0, 0, 0, {}});
    } else if (starts("mouse:") && token.size() > 6) {
      if (!ParseCell(token.substr(6), e.x, e.y)) return bad("mouse:COL,ROW needs a column 1-80 and a row 1-25");
      e.kind = ScriptEvent::Kind::MouseMove;
      out.push_back(e);
      due += frame;
    } else if (starts("click:") && token.size() > 6) {
      auto at = token.find('@');
      std::uint8_t bit = 0;
      if (at == std::string_view::npos || !ParseButton(token.substr(6, at - 6), bit) ||
          !ParseCell(token.substr(at + 1), e.x, e.y))
        return bad("click:L@COL,ROW or click:R@COL,ROW, column 1-80, row 1-25");
      e.kind = ScriptEvent::Kind::MouseMove;
      out.push_back(e);
      buttons |= bit;
      out.push_back({ScriptEvent::Kind::MouseButtons, due, 0, 0, 0, 0, buttons, {}});
      due += frame;
      buttons &= static_cast<std::uint8_t>(~bit);
      out.push_back({ScriptEvent::Kind::MouseButtons, due, 0, 0, 0, 0, buttons, {}});
    } else if ((starts("press:") && token.size() > 6) || (starts("release:") && token.size() > 8)) {
      bool press = starts("press:");
      std::uint8_t bit = 0;
      if (!ParseButton(token.substr(press ? 6 : 8), bit)) return bad("the button is L or R");
      if (press) buttons |= bit;
      else buttons &= static_cast<std::uint8_t>(~bit);
      e.kind = ScriptEvent::Kind::MouseButtons;
      e.buttons = buttons;
      out.push_back(e);
      due += frame;
    } else if (EqualsIgnoringCase(token, "Ctrl-Break")) {
      e.kind = ScriptEvent::Kind::CtrlBreak;
      out.push_back(e);
      due += frame;
    } else if (KeyForToken(token, scan, ascii)) {
      e.kind = ScriptEvent::Kind::KeyDown;
      e.scan = scan;
      e.ascii = ascii;
      out.push_back(e);
      due += frame;
      // A character typed without a scan code sends no break code either.
      if (scan != 0) out.push_back({ScriptEvent::Kind::KeyUp, due, scan, 0, 0, 0, 0, {}});
    } else {
      return bad("not a key name, a single character, or one of wait: dump: hold: mouse: click: press: release:");
    }
  }
  if (end_ns) *end_ns = due;
  return true;
}

}  // namespace headless
