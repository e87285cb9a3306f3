// The headless script: tokens to a timeline of machine input and dumps.
#include <cctype>
#include <charconv>

#include "hosts/headless/headless_host.h"
#include "platform/cwi2.h"
#include "platform/keyboard.h"

namespace headless {

namespace {

// The keys a token can name, by their make codes (the arrows and the block above them are
// the grey keys); their BIOS words come from the keyboard table.
struct NamedKey {
  const char* name;
  std::uint8_t make;
  // Goes to pc::BiosKey with the make code; set for the arrows and the block above them, clear for
  // the function keys.
  bool extended;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", pc::kScanEnter, false}, {"Esc", pc::kScanEsc, false},   {"Space", pc::kScanSpace, false},
    {"Up", pc::kScanUp, true},        {"Down", pc::kScanDown, true},  {"Left", pc::kScanLeft, true},
    {"Right", pc::kScanRight, true},  {"Home", pc::kScanHome, true},  {"End", pc::kScanEnd, true},
    {"PgUp", pc::kScanPgUp, true},    {"PgDn", pc::kScanPgDn, true},  {"Tab", pc::kScanTab, false},
    {"Backspace", pc::kScanBackspace, false},       {"F1", 0x3B, false},            {"F2", 0x3C, false},
    {"F3", 0x3D, false},              {"F4", 0x3E, false},            {"F5", 0x3F, false},
    {"F6", 0x40, false},              {"F7", 0x41, false},            {"F8", 0x42, false},
    {"F9", 0x43, false},              {"F10", 0x44, false},           {"F11", 0x57, false},
    {"F12", 0x58, false},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts keep bytes above 0x7F from reaching std::tolower as negative values, for which its
  // behaviour is undefined.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One character written in UTF-8 (the whole of `s`): the key that types it, from the
// keyboard table. Control characters are not written this way.
bool KeyForCharacter(std::string_view s, pc::Keystroke& key) {
  auto bytes = cwi2::FromUtf8(s);
  // A result of any other length is refused, so a word such as "ab" is no character and
  // ParseScript can report it as a bad token.
  if (!bytes || bytes->size() != 1) return false;
  const auto ch = static_cast<std::uint8_t>((*bytes)[0]);
  if (ch < 0x20 || ch == 0x7F) return false;
  key = pc::KeyForCharacter(ch);
  return true;
}

// Whole-string decimal parse with an inclusive range: "12x" fails because from_chars stops early,
// and a number too large for 64 bits fails through `ec`. `out` may already hold an out-of-range
// number when this returns false, so callers use it only on true.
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
  // A cell is 8 units each way and the result is its top left corner: "1,1" gives 0,0 and "80,25"
  // gives 632,192.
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
  // The tokens are views into `text`, so they are valid only as long as the caller's buffer;
  // ParseScript copies what it keeps.
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  // Stays true across leading blanks, so an indented '#' still opens a comment line. Once a token
  // has been seen on the line, '#' is an ordinary character and can be typed as a key.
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
    // Quotes count only at the start of a token: hold:' ':5 would be split at the blank, and
    // hold:Space:5 is the way to write it.
    if (c == '\'' && i + 2 < text.size()) {
      // The quoted character may be several UTF-8 bytes.
      std::size_t j = i + 2;
      while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
      // The closing quote must end the token. Otherwise the text falls through to the plain split
      // at white space below, and a lone ' remains usable as a single character.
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
  // The length test comes first because the subtraction is unsigned and would wrap for a path
  // shorter than the extension. The comparison is case-sensitive: ".PNG" is not accepted.
  for (std::string_view ext : {".txt", ".bin", ".png"})
    if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext) return true;
  return false;
}

bool KeyForToken(std::string_view token, pc::Keystroke& key) {
  // The quoted form is decided here and never falls back to the names: 'Up' in quotes is two
  // characters and fails. At least three bytes are needed, so that something stands between the
  // quotes.
  if (token.size() >= 3 && token.front() == '\'' && token.back() == '\'')
    return KeyForCharacter(token.substr(1, token.size() - 2), key);
  for (const NamedKey& k : kNamedKeys)
    if (EqualsIgnoringCase(token, k.name)) {
      key = pc::BiosKey(k.make, pc::KeyShift::Normal, k.extended);
      return true;
    }
  // Names match in any case, but a single character is passed on as written, so "a" and "A" stay
  // distinct.
  return KeyForCharacter(token, key);
}

bool ParseScript(std::string_view text, bool comment_lines, std::vector<ScriptEvent>& out, std::string& error,
                 std::int64_t* end_ns) {
  out.clear();
  // For "Esc wait:2 Up", Esc goes down at 0 and up at frame 1, the wait moves `due` from 1 to 3,
  // Up goes down at 3 and up at 4, and the script ends at 4.
  std::int64_t due = 0;  // when the next token is due
  // The button state carried across tokens, since each event holds the whole state: after press:R
  // (2), click:L gives 3 and then 2, leaving the right button down.
  std::uint8_t buttons = 0;
  const std::int64_t frame = pc::kFramePeriodNs;
  for (std::string_view token : SplitTokens(text, comment_lines)) {
    auto bad = [&](const char* why) {
      error = "bad script token '" + std::string(token) + "': " + why;
      return false;
    };
    ScriptEvent e;
    e.time_ns = due;
    pc::Keystroke key;
    auto starts = [&](std::string_view prefix) { return token.substr(0, prefix.size()) == prefix; };
    // A bare "wait:" fails the length test, as do the other bare prefixes, and ends at the general
    // message of the last branch.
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
      // The last colon separates the count, so the key itself may be a colon: hold:::5 holds ':'
      // for 5 frames. An index of 5 or less means that the key or the count is absent.
      auto colon = token.rfind(':');
      std::int64_t n;
      if (colon <= 5 || !ParseCount(token.substr(colon + 1), 1, kMaxFrames, n))
        return bad("hold:KEY:N needs a key and a number of frames from 1");
      if (!KeyForToken(token.substr(5, colon - 5), key)) return bad("no such key");
      e.kind = ScriptEvent::Kind::KeyDown;
      e.key = key;
      out.push_back(e);
      due += n * frame;
      // The release has the same time as the next token's first event; being pushed first, it
      // keeps its place before the next press.
      if (key.make != 0) out.push_back({ScriptEvent::Kind::KeyUp, due, {key.make, 0}, 0, 0, 0, {}});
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
      // The move and the press share one time, so their order in `out` is what puts the pointer on
      // the cell before the button goes down. Button events carry no position of their own.
      out.push_back({ScriptEvent::Kind::MouseButtons, due, {}, 0, 0, buttons, {}});
      due += frame;
      buttons &= static_cast<std::uint8_t>(~bit);
      out.push_back({ScriptEvent::Kind::MouseButtons, due, {}, 0, 0, buttons, {}});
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
    } else if (KeyForToken(token, key)) {
      e.kind = ScriptEvent::Kind::KeyDown;
      e.key = key;
      out.push_back(e);
      due += frame;
      // A character typed without a key sends no break code either.
      if (key.make != 0) out.push_back({ScriptEvent::Kind::KeyUp, due, {key.make, 0}, 0, 0, 0, {}});
    } else {
      return bad("not a key name, a single character, or one of wait: dump: hold: mouse: click: press: release:");
    }
  }
  // Written only on success; an empty script ends at 0.
  if (end_ns) *end_ns = due;
  return true;
}


bool TypeAhead::UnreadKeys(std::int64_t frame) {
  const pc::Keyboard& k = pc::Machine().keyboard;
  // Latches until the next KeyTyped: once the port byte has been taken, words still lying in the
  // BIOS buffer no longer count as unread.
  if (!port_seen_ && !k.port60_fresh) port_seen_ = true;
  const bool unread = (k.count > 0 || k.pending_scan) && !port_seen_;
  if (unread) {
    unread_ = true;
  } else if (unread_) {
    // The frame is noted only on the change from unread to read, as seen by successive calls, so
    // it is the frame of the call that notices the change.
    unread_ = false;
    keys_read_frame_ = frame;
  }
  return unread;
}

bool TypeAhead::Blocked(const ScriptEvent& e, bool for_input, std::int64_t start_frame, std::int64_t frame) {
  switch (e.kind) {
    case ScriptEvent::Kind::KeyDown:
      // Both conditions are needed: a full buffer does not hold back a key when the program has
      // already taken the last one from the port.
      return UnreadKeys(frame) && pc::Machine().keyboard.count >= pc::kKeyBufferSize;
    case ScriptEvent::Kind::MouseMove:
    case ScriptEvent::Kind::MouseButtons:
      // The order matters: UnreadKeys may update keys_read_frame_ just before it is compared. With
      // the last key read in frame 12, a call that began in frame 12 still waits and one that
      // began in 13 goes ahead; the initial -1 holds nothing back.
      return !for_input || UnreadKeys(frame) || start_frame <= keys_read_frame_;
    default:
      return false;
  }
}

}  // namespace headless
