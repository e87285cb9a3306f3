// Terminal bytes to PC keys. The encodings covered: plain bytes and UTF-8, the control
// codes, CSI and SS3 sequences of xterm, VT220, rxvt and the Linux console (arrows,
// Home/End in their four forms, PgUp/PgDn, Insert/Delete, F1-F12, the keypad), Alt as
// ESC prefix, the kitty keyboard protocol (CSI ... u, event types), SGR (1006) and X10
// mouse reports, and the replies to the queries the host sends.
#include "hosts/tty/tty_input.h"

#include <algorithm>
#include <array>

#include "platform/cwi2.h"
#include "platform/keyboard.h"

namespace ttyhost {
namespace {

constexpr char kEsc = 0x1B;
// What the decoders below return while a sequence is still incomplete.
constexpr std::size_t kIncomplete = static_cast<std::size_t>(-1);
// A CSI sequence longer than this is garbage, not a key.
constexpr std::size_t kMaxSequence = 64;
// A command string (a reply in ESC _ ... ESC \) longer than this is dropped unread.
constexpr std::size_t kMaxReply = 512;
// What the decoder of device control strings returns for bytes that are none.
constexpr std::size_t kNotAReply = static_cast<std::size_t>(-2);

InputEvent Key(std::uint8_t scan, std::uint8_t ascii, bool from_sequence = false) {
  InputEvent e;
  e.kind = InputKind::Key;
  e.scan = scan;
  e.ascii = ascii;
  e.from_sequence = from_sequence;
  return e;
}

InputEvent Simple(InputKind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

// A key of the BIOS keyboard table as the event the host delivers; nothing when the key
// gives nothing in that state.
void PushKey(pc::Keystroke key, bool from_sequence, std::vector<InputEvent>& out) {
  if (key.word == 0) return;
  out.push_back(Key(static_cast<std::uint8_t>(key.word >> 8), static_cast<std::uint8_t>(key.word & 0xFF), from_sequence));
}

InputEvent EscKey(bool from_sequence = false) { return Key(pc::kScanEsc, 0x1B, from_sequence); }

// A typed CWI-2 character: its key's scan code and the byte.
InputEvent CharacterKey(std::uint8_t cwi) {
  const pc::Keystroke key = pc::KeyForCharacter(cwi);
  return Key(static_cast<std::uint8_t>(key.word >> 8), cwi);
}

// A control byte 00h-1Fh or 7Fh as the keyboard makes it.
InputEvent ControlKey(std::uint8_t c) {
  switch (c) {
    case 0x03: return Simple(InputKind::CtrlBreak);
    case 0x1A: return Simple(InputKind::Suspend);
    case 0x7F: c = 0x08; break;  // Backspace on most terminals
    default: break;
  }
  return CharacterKey(c);
}

// Modifier bits of xterm's modifier parameter (the parameter minus one).
struct Mods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};
Mods ModsFromParam(int param) {
  Mods m;
  if (param <= 1) return m;
  const int bits = param - 1;
  m.shift = (bits & 1) != 0;
  m.alt = (bits & 2) != 0;
  m.ctrl = (bits & 4) != 0;
  return m;
}

// The shift state a key's BIOS form is taken in (Ctrl before Alt before Shift).
pc::KeyShift ShiftOf(Mods m) {
  return m.ctrl ? pc::KeyShift::Ctrl : m.alt ? pc::KeyShift::Alt : m.shift ? pc::KeyShift::Shift : pc::KeyShift::Normal;
}

// The keys without an ASCII byte: the grey cursor block, and the keypad's 5.
enum class Nav : std::uint8_t { Up, Down, Left, Right, Home, End, PgUp, PgDn, Insert, Delete, Centre };
constexpr std::uint8_t kNavMake[] = {pc::kScanUp,   pc::kScanDown, pc::kScanLeft,   pc::kScanRight,
                                     pc::kScanHome, pc::kScanEnd,  pc::kScanPgUp,   pc::kScanPgDn,
                                     pc::kScanInsert, pc::kScanDelete, pc::kScanKeypad5};

void NavKey(Nav nav, Mods m, std::vector<InputEvent>& out) {
  PushKey(pc::BiosKey(kNavMake[static_cast<int>(nav)], ShiftOf(m), nav != Nav::Centre), true, out);
}

// F1-F12 (n 1-based).
void FunctionKey(int n, Mods m, std::vector<InputEvent>& out) {
  const int make = n <= 10 ? 0x3A + n : 0x56 + n - 10;  // F11 and F12 came later: 57h, 58h
  PushKey(pc::BiosKey(static_cast<std::uint8_t>(make), ShiftOf(m)), true, out);
}

// A character key pressed with modifiers (the keyboard protocol's CSI code u, or ESC
// before a character for Alt).
void ModifiedCharacter(char32_t cp, Mods m, bool from_sequence, std::vector<InputEvent>& out) {
  const bool letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  if (m.ctrl && letter) {
    const char32_t lower = cp | 0x20;
    if (lower == 'c') { out.push_back(Simple(InputKind::CtrlBreak)); return; }
    if (lower == 'z') { out.push_back(Simple(InputKind::Suspend)); return; }
    InputEvent e = ControlKey(static_cast<std::uint8_t>(lower - 'a' + 1));
    e.from_sequence = from_sequence;
    out.push_back(e);
    return;
  }
  if (m.alt && !m.ctrl && cp > 0x20 && cp < 0x7F) {
    const pc::Keystroke key = pc::KeyForCharacter(static_cast<std::uint8_t>(cp));
    const pc::Keystroke alt = pc::BiosKey(key.make, pc::KeyShift::Alt);
    if (alt.word != 0) {
      PushKey(alt, from_sequence, out);
      return;
    }
  }
  if (cp < 0x20 || cp == 0x7F) {
    InputEvent e = ControlKey(static_cast<std::uint8_t>(cp));
    e.from_sequence = from_sequence;
    out.push_back(e);
    return;
  }
  if (auto cwi = cwi2::FromUnicode(cp); cwi && *cwi >= 0x20) {
    InputEvent e = CharacterKey(*cwi);
    e.from_sequence = from_sequence;
    out.push_back(e);
  }
}

// ---- parameters of a CSI sequence --------------------------------------------------

// One parameter and its colon-separated sub-parameters; an absent value is -1.
struct Param {
  std::array<int, 3> v{-1, -1, -1};
  int Get(int i, int fallback) const { return v[i] < 0 ? fallback : v[i]; }
};
struct CsiParts {
  char prefix = 0;  // '<', '=', '>' or '?' before the parameters, or 0
  std::vector<Param> params;
  char intermediate = 0;
  char final_byte = 0;
  int Get(std::size_t i, int sub, int fallback) const {
    return i < params.size() ? params[i].Get(sub, fallback) : fallback;
  }
};

void ParseParams(std::string_view text, CsiParts& parts) {
  Param p;
  int sub = 0;
  bool any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& v = p.v[sub];
      v = std::min(99999, (v < 0 ? 0 : v * 10) + (c - '0'));
      any = true;
    } else if (c == ':') {
      if (sub < 2) ++sub;
      any = true;
    } else if (c == ';') {
      parts.params.push_back(p);
      p = Param{};
      sub = 0;
      any = true;
    }
  }
  if (any) parts.params.push_back(p);
}

// The key of a legacy CSI/SS3 final letter, or false.
bool FinalLetterKey(char final_byte, Mods m, std::vector<InputEvent>& out) {
  switch (final_byte) {
    case 'A': NavKey(Nav::Up, m, out); return true;
    case 'B': NavKey(Nav::Down, m, out); return true;
    case 'C': NavKey(Nav::Right, m, out); return true;
    case 'D': NavKey(Nav::Left, m, out); return true;
    case 'H': NavKey(Nav::Home, m, out); return true;
    case 'F': NavKey(Nav::End, m, out); return true;
    case 'E': NavKey(Nav::Centre, m, out); return true;
    case 'P': FunctionKey(1, m, out); return true;
    case 'Q': FunctionKey(2, m, out); return true;
    case 'R': FunctionKey(3, m, out); return true;
    case 'S': FunctionKey(4, m, out); return true;
    default: return false;
  }
}

// CSI n ~ keys (VT220 and rxvt numbering).
bool TildeKey(int n, Mods m, std::vector<InputEvent>& out) {
  switch (n) {
    case 1: case 7: NavKey(Nav::Home, m, out); return true;
    case 2: NavKey(Nav::Insert, m, out); return true;
    case 3: NavKey(Nav::Delete, m, out); return true;
    case 4: case 8: NavKey(Nav::End, m, out); return true;
    case 5: NavKey(Nav::PgUp, m, out); return true;
    case 6: NavKey(Nav::PgDn, m, out); return true;
    case 11: case 12: case 13: case 14: case 15: FunctionKey(n - 10, m, out); return true;
    case 17: case 18: case 19: case 20: case 21: FunctionKey(n - 11, m, out); return true;
    case 23: case 24: FunctionKey(n - 12, m, out); return true;
    default: return false;
  }
}

// The keypad keys of the keyboard protocol (private-use code points 57399-57426) and the
// keypad with Num Lock on in application mode (SS3 p-y and friends): the digit or sign
// with the keypad key's scan code.
bool KeypadSymbol(char symbol, std::vector<InputEvent>& out) {
  const pc::Keystroke key = symbol == '=' ? pc::KeyForCharacter('=') : pc::KeypadKey(symbol);
  if (key.make == 0) return false;
  PushKey(key, true, out);
  return true;
}

bool KeyboardProtocolKey(int code, Mods m, std::vector<InputEvent>& out) {
  if (code >= 57399 && code <= 57408) return KeypadSymbol(static_cast<char>('0' + code - 57399), out);
  switch (code) {
    case 27: out.push_back(EscKey(true)); return true;
    case 13: PushKey(pc::BiosKey(pc::kScanEnter, ShiftOf(m)), true, out); return true;
    case 9: PushKey(pc::BiosKey(pc::kScanTab, ShiftOf(m)), true, out); return true;
    case 127: PushKey(pc::BiosKey(pc::kScanBackspace, ShiftOf(m)), true, out); return true;
    case 57409: return KeypadSymbol('.', out);
    case 57410: return KeypadSymbol('/', out);
    case 57411: return KeypadSymbol('*', out);
    case 57412: return KeypadSymbol('-', out);
    case 57413: return KeypadSymbol('+', out);
    case 57414: return KeypadSymbol('\r', out);
    case 57415: return KeypadSymbol('=', out);
    case 57417: NavKey(Nav::Left, m, out); return true;
    case 57418: NavKey(Nav::Right, m, out); return true;
    case 57419: NavKey(Nav::Up, m, out); return true;
    case 57420: NavKey(Nav::Down, m, out); return true;
    case 57421: NavKey(Nav::PgUp, m, out); return true;
    case 57422: NavKey(Nav::PgDn, m, out); return true;
    case 57423: NavKey(Nav::Home, m, out); return true;
    case 57424: NavKey(Nav::End, m, out); return true;
    case 57425: NavKey(Nav::Insert, m, out); return true;
    case 57426: NavKey(Nav::Delete, m, out); return true;
    case 57427: NavKey(Nav::Centre, m, out); return true;
    default: break;
  }
  if (code >= 0x20 && code < 0xE000) {
    const std::size_t before = out.size();
    ModifiedCharacter(static_cast<char32_t>(code), m, true, out);
    return out.size() > before;
  }
  return false;
}

// The keyboard protocol's event type (sub-parameter 2 of the modifiers): a release turns
// the key just decoded into its KeyUp; CtrlBreak and Suspend act on the press only.
void ApplyEventType(int event_type, std::size_t first, std::vector<InputEvent>& out) {
  if (event_type != 3) return;
  for (std::size_t i = first; i < out.size(); ++i) {
    if (out[i].kind == InputKind::Key) {
      out[i].kind = InputKind::KeyUp;
      out[i].ascii = 0;
    }
  }
  out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                           [](const InputEvent& e) { return e.kind != InputKind::KeyUp; }),
            out.end());
}

InputEvent MouseReport(int code, int col, int row, bool pressed) {
  InputEvent e;
  e.kind = InputKind::Mouse;
  e.col = col;
  e.row = row;
  e.motion = (code & 32) != 0;
  if (code & 64) {
    e.button = (code & 1) ? MouseButton::WheelDown : MouseButton::WheelUp;
  } else {
    switch (code & 3) {
      case 0: e.button = MouseButton::Left; break;
      case 1: e.button = MouseButton::Middle; break;
      case 2: e.button = MouseButton::Right; break;
      default: e.button = MouseButton::None; break;
    }
  }
  e.pressed = pressed && e.button != MouseButton::None;
  return e;
}

// ESC [ < has just been read, and `parts` holds the parameters and the final M or m.
void SgrMouse(const CsiParts& parts, std::vector<InputEvent>& out) {
  if (parts.params.size() < 3) return;
  out.push_back(MouseReport(parts.Get(0, 0, 0), parts.Get(1, 0, 1), parts.Get(2, 0, 1), parts.final_byte == 'M'));
}

// ESC [ has just been read, and `parts` is the whole sequence.
void CsiSequence(const CsiParts& parts, std::vector<InputEvent>& out) {
  if (parts.intermediate != 0) return;
  switch (parts.prefix) {
    case '<':
      if (parts.final_byte == 'M' || parts.final_byte == 'm') SgrMouse(parts, out);
      return;
    case '?':
      if (parts.final_byte == 'u') {
        InputEvent e = Simple(InputKind::KeyboardFlags);
        e.flags = parts.Get(0, 0, 0);
        out.push_back(e);
      } else if (parts.final_byte == 'c') {
        InputEvent e = Simple(InputKind::DeviceAttributes);
        // The first parameter is the terminal's class; the others name what it has.
        for (std::size_t i = 1; i < parts.params.size(); ++i)
          if (parts.Get(i, 0, 0) == 4) e.flags = kSixelAttribute;
        out.push_back(e);
      }
      return;
    case 0: break;
    default: return;  // other private replies are of no interest
  }
  // CSI 4 ; height ; width t and CSI 6 ; height ; width t: sizes in pixels.
  if (parts.final_byte == 't') {
    const int what = parts.Get(0, 0, 0);
    if ((what == 4 || what == 6) && parts.params.size() == 3) {
      InputEvent e = Simple(InputKind::PixelSize);
      e.flags = what;
      e.row = parts.Get(1, 0, 0);
      e.col = parts.Get(2, 0, 0);
      out.push_back(e);
    }
    return;
  }
  const Mods m = ModsFromParam(parts.Get(1, 0, 1));
  const int event_type = parts.Get(1, 1, 1);
  const std::size_t first = out.size();
  if (parts.final_byte == '~') {
    TildeKey(parts.Get(0, 0, 0), m, out);
  } else if (parts.final_byte == 'u') {
    KeyboardProtocolKey(parts.Get(0, 0, 0), m, out);
  } else if (parts.final_byte == 'Z') {
    PushKey(pc::BiosKey(pc::kScanTab, pc::KeyShift::Shift), true, out);
  } else {
    FinalLetterKey(parts.final_byte, m, out);
  }
  ApplyEventType(event_type, first, out);
}

// ESC [ has just been read; `rest` is what follows. Returns the bytes used after the
// CSI introducer, or kIncomplete.
std::size_t DecodeCsiBody(std::string_view rest, std::vector<InputEvent>& out) {
  if (rest.empty()) return kIncomplete;
  // ESC [ [ A-E: the Linux console's F1-F5.
  if (rest[0] == '[') {
    if (rest.size() < 2) return kIncomplete;
    if (rest[1] >= 'A' && rest[1] <= 'E') FunctionKey(rest[1] - 'A' + 1, Mods{}, out);
    return 2;
  }
  // ESC [ M b x y: an X10 mouse report, three bytes of value + 32.
  if (rest[0] == 'M') {
    if (rest.size() < 4) return kIncomplete;
    const int code = static_cast<unsigned char>(rest[1]) - 32;
    const int col = static_cast<unsigned char>(rest[2]) - 32;
    const int row = static_cast<unsigned char>(rest[3]) - 32;
    out.push_back(MouseReport(code, col, row, (code & 3) != 3 || (code & 64) != 0));
    return 4;
  }
  CsiParts parts;
  std::size_t i = 0;
  if (rest[0] == '<' || rest[0] == '=' || rest[0] == '>' || rest[0] == '?') {
    parts.prefix = rest[0];
    i = 1;
  }
  const std::size_t params_start = i;
  while (i < rest.size() && rest[i] >= 0x30 && rest[i] <= 0x3F) ++i;
  const std::size_t params_end = i;
  while (i < rest.size() && rest[i] >= 0x20 && rest[i] <= 0x2F) {
    parts.intermediate = rest[i];
    ++i;
  }
  if (i >= rest.size()) return i >= kMaxSequence ? i : kIncomplete;
  const char c = rest[i];
  if (c < 0x40 || c > 0x7E) return i;  // broken off: drop what came so far
  parts.final_byte = c;
  ParseParams(rest.substr(params_start, params_end - params_start), parts);
  CsiSequence(parts, out);
  return i + 1;
}

// ESC O has just been read; `rest` is what follows. Returns the bytes used after ESC O,
// or kIncomplete.
std::size_t DecodeSs3Body(std::string_view rest, std::vector<InputEvent>& out) {
  std::size_t i = 0;
  while (i < rest.size() && i < kMaxSequence && ((rest[i] >= '0' && rest[i] <= '9') || rest[i] == ';')) ++i;
  if (i >= rest.size()) return kIncomplete;
  const char c = rest[i];
  if (c < 0x40 || c > 0x7E) return i;  // broken off: drop what came so far
  CsiParts parts;
  ParseParams(rest.substr(0, i), parts);
  const Mods m = ModsFromParam(parts.params.empty() ? 1 : parts.params.back().Get(0, 1));
  if (!FinalLetterKey(c, m, out)) {
    switch (c) {
      case 'p': case 'q': case 'r': case 's': case 't':
      case 'u': case 'v': case 'w': case 'x': case 'y': KeypadSymbol(static_cast<char>('0' + c - 'p'), out); break;
      case 'n': KeypadSymbol('.', out); break;
      case 'o': KeypadSymbol('/', out); break;
      case 'j': KeypadSymbol('*', out); break;
      case 'm': KeypadSymbol('-', out); break;
      case 'k': KeypadSymbol('+', out); break;
      case 'X': KeypadSymbol('=', out); break;
      case 'M': KeypadSymbol('\r', out); break;
      default: break;
    }
  }
  return i + 1;
}

// A character typed with Alt (the terminal sent ESC before it).
void AltCharacter(char c, std::vector<InputEvent>& out) {
  Mods m;
  m.alt = true;
  ModifiedCharacter(static_cast<char32_t>(c), m, false, out);
}

// The colours a termcap answer names: "hexname=hexvalue" items separated by ";".
int ColoursInTermcap(std::string_view items) {
  auto unhex = [](std::string_view hex) {
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      auto digit = [](char d) { return d >= 'a' ? d - 'a' + 10 : d >= 'A' ? d - 'A' + 10 : d - '0'; };
      text += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    }
    return text;
  };
  int colours = 0;
  while (!items.empty()) {
    const std::size_t semi = items.find(';');
    const std::string_view item = items.substr(0, semi);
    items = semi == std::string_view::npos ? std::string_view() : items.substr(semi + 1);
    const std::size_t eq = item.find('=');
    const std::string name = unhex(item.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : unhex(item.substr(eq + 1));
    if (name == "RGB" || name == "Tc") {
      colours = std::max(colours, kDirectColours);
    } else if (name == "Co" || name == "colors") {
      int n = 0;
      for (char d : value) {
        if (d < '0' || d > '9' || n > kDirectColours) break;
        n = n * 10 + (d - '0');
      }
      colours = std::max(colours, std::min(n, kDirectColours));
    }
  }
  return colours;
}

// An SGR state answer ("0;38:2::1:2:3" and the like) that holds a foreground colour of
// the 24-bit form, or the palette colour the terminal turned it into: the terminal takes
// 24-bit colours.
int ColoursInSgr(std::string_view sgr) {
  std::vector<std::string_view> params;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= sgr.size(); ++i) {
    if (i == sgr.size() || sgr[i] == ';' || sgr[i] == ':') {
      params.push_back(sgr.substr(start, i - start));
      start = i + 1;
    }
  }
  for (std::size_t i = 0; i + 1 < params.size(); ++i)
    if (params[i] == "38" && (params[i + 1] == "2" || params[i + 1] == "5")) return kDirectColours;
  return 0;
}

// ESC P has just been read; `rest` is what follows. A reply to a termcap query
// (ESC P 1 + r ... ESC \) or an SGR state query (ESC P 1 $ r ... m ESC \), 0 in place of
// the 1 when the terminal has no answer. Returns the bytes used after ESC P, kIncomplete,
// or kNotAReply when the bytes cannot begin such a reply (then ESC P is Alt+P).
std::size_t DecodeDeviceControlReply(std::string_view rest, std::vector<InputEvent>& out) {
  static constexpr std::string_view kShapes[] = {"1+r", "0+r", "1$r", "0$r"};
  bool fits = false;
  for (std::string_view shape : kShapes)
    fits |= rest.substr(0, std::min(rest.size(), shape.size())) == shape.substr(0, std::min(rest.size(), shape.size()));
  if (!fits) return kNotAReply;
  if (rest.size() < 3) return kIncomplete;
  // The terminator is looked for within the limit only, as for the graphics reply.
  const std::size_t end = rest.substr(0, kMaxReply - 2).find("\x1b\\", 3);
  if (end == std::string_view::npos) return rest.size() + 2 >= kMaxReply ? kMaxReply - 2 : kIncomplete;
  const std::string_view body = rest.substr(3, end - 3);
  InputEvent e = Simple(InputKind::ColourReply);
  if (rest[0] == '1') e.flags = rest[1] == '+' ? ColoursInTermcap(body) : ColoursInSgr(body);
  out.push_back(e);
  return end + 2;
}

// ESC has just been read; `rest` is what follows. Returns the bytes used including the
// ESC, or kIncomplete.
std::size_t DecodeEscape(std::string_view rest, std::vector<InputEvent>& out) {
  if (rest.empty()) return kIncomplete;
  const char c = rest[0];
  if (c == '[') {
    const std::size_t used = DecodeCsiBody(rest.substr(1), out);
    return used == kIncomplete ? kIncomplete : used + 2;
  }
  if (c == 'O') {
    const std::size_t used = DecodeSs3Body(rest.substr(1), out);
    return used == kIncomplete ? kIncomplete : used + 2;
  }
  // ESC _ ... ESC \: an application program command, of which only the graphics
  // protocol's reply ("G" keys ";" message) means something here.
  if (c == '_') {
    // The terminator is looked for within the limit only, so the same bytes give the same
    // events however the reads split them.
    const std::size_t end = rest.substr(0, kMaxReply - 1).find("\x1b\\", 1);
    if (end == std::string_view::npos) return rest.size() + 1 >= kMaxReply ? kMaxReply : kIncomplete;
    const std::string_view body = rest.substr(1, end - 1);
    if (!body.empty() && body[0] == 'G') {
      InputEvent e = Simple(InputKind::GraphicsReply);
      const std::size_t semicolon = body.find(';');
      e.flags = semicolon != std::string_view::npos && body.substr(semicolon + 1) == "OK" ? 1 : 0;
      out.push_back(e);
    }
    return end + 3;
  }
  if (c == 'P') {
    const std::size_t used = DecodeDeviceControlReply(rest.substr(1), out);
    if (used != kNotAReply) return used == kIncomplete ? kIncomplete : used + 2;
  }
  // Alt+key: the terminal sends ESC before the character.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '=') {
    AltCharacter(c, out);
    return 2;
  }
  // Anything else (another ESC, a control byte, punctuation): a lone Esc, and the next
  // byte stands on its own.
  out.push_back(EscKey());
  return 1;
}

// A byte of 80h or more has just been seen at the front of `bytes`: a UTF-8 character.
// Returns the bytes used, or kIncomplete.
std::size_t DecodeUtf8(std::string_view bytes, std::vector<InputEvent>& out) {
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  std::size_t n;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; }
  else return 1;  // a stray continuation byte or a bad lead: dropped
  for (std::size_t k = 1; k < n; ++k) {
    if (k >= bytes.size()) return kIncomplete;
    const auto b = static_cast<unsigned char>(bytes[k]);
    if ((b & 0xC0) != 0x80) return k;  // broken off: drop the part that came
    cp = (cp << 6) | (b & 0x3F);
  }
  if (auto cwi = cwi2::FromUnicode(cp); cwi && *cwi >= 0x80) out.push_back(CharacterKey(*cwi));
  return n;
}

// One piece of input at the front of `bytes` (not empty). Returns the bytes used, or
// kIncomplete.
std::size_t DecodeOne(std::string_view bytes, std::vector<InputEvent>& out) {
  const auto c = static_cast<unsigned char>(bytes[0]);
  if (c == kEsc) return DecodeEscape(bytes.substr(1), out);
  if (c < 0x20 || c == 0x7F) {
    out.push_back(ControlKey(c));
    return 1;
  }
  if (c < 0x80) {
    out.push_back(CharacterKey(c));
    return 1;
  }
  return DecodeUtf8(bytes, out);
}

}  // namespace

std::size_t DecodeInput(std::string_view bytes, bool timed_out, std::vector<InputEvent>& out) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t used = DecodeOne(bytes.substr(pos), out);
    if (used != kIncomplete) {
      pos += used;
      continue;
    }
    if (!timed_out) break;
    // Nothing more is coming: ESC P is Alt+P (with Shift), as when no reply could follow;
    // another leading ESC is the Esc key, a truncated character is lost.
    if (bytes.substr(pos, 2) == "\x1bP") {
      AltCharacter('P', out);
      pos += 2;
      continue;
    }
    if (bytes[pos] == kEsc) out.push_back(EscKey());
    pos += 1;
  }
  return pos;
}

void FeedInput(InputQueue& queue, std::string_view bytes, std::int64_t now_ns) {
  if (bytes.empty()) return;
  queue.pending.append(bytes);
  queue.last_byte_ns = now_ns;
}

void TakeInput(InputQueue& queue, std::int64_t now_ns, std::vector<InputEvent>& out) {
  const bool timed_out = now_ns - queue.last_byte_ns >= kEscTimeoutNs;
  const std::size_t used = DecodeInput(queue.pending, timed_out, out);
  queue.pending.erase(0, used);
}

std::int64_t InputDeadline(const InputQueue& queue) {
  return queue.pending.empty() ? -1 : queue.last_byte_ns + kEscTimeoutNs;
}

void NoteKeyPress(ReleaseSchedule& schedule, const InputEvent& key, bool protocol_on, std::int64_t now_ns) {
  if (key.kind != InputKind::Key || key.scan == 0) return;
  auto same_key = [&](const PendingRelease& r) { return r.scan == key.scan; };
  auto& pending = schedule.pending;
  // A press after a held-back release of the same key: the key is down again.
  pending.erase(std::remove_if(pending.begin(), pending.end(), same_key), pending.end());
  if (protocol_on && key.from_sequence) {
    auto& pressed = schedule.pressed;
    pressed.erase(std::remove_if(pressed.begin(), pressed.end(), same_key), pressed.end());
    pressed.push_back({key.scan, now_ns});
    return;
  }
  pending.push_back({key.scan, now_ns + kSynthesisedReleaseNs});
}

bool TakeReportedRelease(ReleaseSchedule& schedule, std::uint8_t scan, std::int64_t now_ns) {
  auto& pressed = schedule.pressed;
  const auto it = std::find_if(pressed.begin(), pressed.end(), [&](const PendingRelease& r) { return r.scan == scan; });
  if (it == pressed.end()) return true;
  const std::int64_t due = it->due_ns + kMinimumPressNs;
  pressed.erase(it);
  if (due <= now_ns) return true;
  schedule.pending.push_back({scan, due});
  return false;
}

void TakeDueReleases(ReleaseSchedule& schedule, std::int64_t now_ns, std::vector<std::uint8_t>& out) {
  auto& pending = schedule.pending;
  for (const auto& r : pending)
    if (r.due_ns <= now_ns) out.push_back(r.scan);
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [&](const PendingRelease& r) { return r.due_ns <= now_ns; }),
                pending.end());
}

std::int64_t NextReleaseDue(const ReleaseSchedule& schedule) {
  std::int64_t next = -1;
  for (const auto& r : schedule.pending)
    if (next < 0 || r.due_ns < next) next = r.due_ns;
  return next;
}

namespace {
int ButtonIndex(MouseButton b) { return b == MouseButton::Left ? 0 : b == MouseButton::Right ? 1 : -1; }
}  // namespace

void QueueMouseReport(MouseReportQueue& queue, const InputEvent& report, std::int64_t now_ns,
                      std::vector<InputEvent>& out) {
  const int b = ButtonIndex(report.button);
  std::int64_t due = now_ns;
  if (!queue.held.empty()) due = std::max(due, queue.held.back().second);
  if (b >= 0 && !report.pressed && !report.motion) due = std::max(due, queue.pressed_ns[b] + kMinimumClickNs);
  if (due <= now_ns && queue.held.empty()) {
    out.push_back(report);
  } else {
    queue.held.emplace_back(report, due);
  }
  if (b >= 0 && report.pressed && !report.motion) queue.pressed_ns[b] = due;
}

void TakeDueMouseReports(MouseReportQueue& queue, std::int64_t now_ns, std::vector<InputEvent>& out) {
  std::size_t n = 0;
  while (n < queue.held.size() && queue.held[n].second <= now_ns) out.push_back(queue.held[n++].first);
  queue.held.erase(queue.held.begin(), queue.held.begin() + static_cast<std::ptrdiff_t>(n));
}

std::int64_t NextMouseReportDue(const MouseReportQueue& queue) {
  return queue.held.empty() ? -1 : queue.held.front().second;
}

bool ApplyMouseReport(MouseTracker& mouse, const InputEvent& report, const ScreenArea& area) {
  if (report.kind != InputKind::Mouse) return false;
  if (report.button == MouseButton::WheelUp || report.button == MouseButton::WheelDown) return false;
  const MouseTracker before = mouse;
  // The driver's 640x200 units over the screen's cells: 8x8 units a text cell.
  const int cols = std::max(1, area.cols);
  const int rows = std::max(1, area.rows);
  const int c = std::clamp(report.col - area.col, 0, cols - 1);
  const int r = std::clamp(report.row - area.row, 0, rows - 1);
  mouse.x = c * 640 / cols;
  mouse.y = r * 200 / rows;
  std::uint8_t bit = 0;
  if (report.button == MouseButton::Left) bit = 1;
  if (report.button == MouseButton::Right) bit = 2;
  if (bit != 0 && !report.motion) {
    if (report.pressed) mouse.buttons |= bit;
    else mouse.buttons &= static_cast<std::uint8_t>(~bit);
  }
  // An X10 release names no button: every button is up.
  if (report.button == MouseButton::None && !report.motion && !report.pressed) mouse.buttons = 0;
  return mouse.x != before.x || mouse.y != before.y || mouse.buttons != before.buttons;
}

}  // namespace ttyhost
