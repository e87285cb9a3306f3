// The CWI-2 code page at run time: the byte -> Unicode tables and the UTF-8 converters.
#include "platform/cwi2.h"

#include <cstdio>

namespace cwi2 {

namespace {

// 00h-7Fh are ASCII and the C0 controls; 80h-FFh come from the compile-time table, so the
// two converters can never disagree.
constexpr std::array<char32_t, 256> MakeCodePage() {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 128; ++i) t[i] = static_cast<char32_t>(i);
  for (int i = 0; i < 128; ++i) t[128 + i] = detail::kHigh[i];
  return t;
}

// What the display adapter's character generator shows for the control codes.
constexpr char32_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00 blank ☺ ☻ ♥ ♦ ♣ ♠ •
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08 ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10 ► ◄ ↕ ‼ ¶ § ▬ ↨
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18 ↑ ↓ → ← ∟ ↔ ▲ ▼
};
constexpr char32_t kDeleteGlyph = 0x2302;  // ⌂ at 7Fh

// Starts from the code page and overwrites 33 entries (00h-1Fh and 7Fh), so printable ASCII and
// 80h-FFh read the same in both tables.
constexpr std::array<char32_t, 256> MakeGlyphs() {
  std::array<char32_t, 256> t = MakeCodePage();
  for (int i = 0; i < 32; ++i) t[i] = kControlGlyphs[i];
  t[0x7F] = kDeleteGlyph;
  return t;
}

}  // namespace

// Both tables have constant initializers, so they are filled before any dynamic initialization and
// other static objects may use them in their constructors.
const std::array<char32_t, 256> kToUnicode = MakeCodePage();
const std::array<char32_t, 256> kGlyphs = MakeGlyphs();

std::optional<std::uint8_t> FromUnicode(char32_t cp) {
  // The code page first: U+2022 is FAh there, although 07h is also shown as a bullet.
  int byte = detail::ByteFor(cp);
  if (byte >= 0) return static_cast<std::uint8_t>(byte);
  // Starts at 1 because entry 0 is a plain space, which ByteFor has already turned into 20h. Here
  // U+263A gives 01h and U+00A7 gives 15h.
  for (int i = 1; i < 32; ++i)
    if (kControlGlyphs[i] == cp) return static_cast<std::uint8_t>(i);
  if (cp == kDeleteGlyph) return std::uint8_t{0x7F};
  return std::nullopt;
}

// Does no range or surrogate check, so the caller must pass a valid code point. U+0151 takes the
// two-byte branch: C0h | 5, then 80h | 11h, giving C5 91.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {
std::string ToUtf8By(std::string_view cwi, const std::array<char32_t, 256>& table) {
  std::string out;
  out.reserve(cwi.size() * 2);
  // The cast matters where char is signed: a byte from 80h up would otherwise become a negative
  // index.
  for (char c : cwi) AppendUtf8(out, table[static_cast<unsigned char>(c)]);
  return out;
}
}  // namespace

// Needs i < s.size(), as the first byte is read unchecked. `i` is written only on the two success
// paths.
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  char32_t cp;
  int extra;
  // The smallest value that needs this sequence length; anything below it is an overlong form,
  // such as C0 80 for 0.
  char32_t min;
  if (b < 0x80) { ++i; return b; }
  if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; min = 0x80; }
  else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; min = 0x800; }
  else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; min = 0x10000; }
  else return std::nullopt;
  // i + extra is the index of the last byte needed. E2 80 at the end of the text has i + 2 equal
  // to the size and is refused before any read past it.
  if (i + extra >= s.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 80 A6 goes 2h, 80h, 2026h.
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return cp;
}

std::string ToUtf8(std::string_view cwi) { return ToUtf8By(cwi, kToUnicode); }
std::string ToUtf8Glyphs(std::string_view cwi) { return ToUtf8By(cwi, kGlyphs); }

std::optional<std::string> FromUtf8(std::string_view utf8, std::size_t* bad_offset) {
  std::string out;
  // Enough for any input: every character takes at least one UTF-8 byte and yields exactly one
  // CWI-2 byte.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // Kept because DecodeUtf8 has already moved i past a well-formed character that FromUnicode
    // then refuses.
    std::size_t at = i;
    auto cp = DecodeUtf8(utf8, i);
    std::optional<std::uint8_t> byte;
    if (cp) byte = FromUnicode(*cp);
    // Bad UTF-8 and a character without a byte both end here; the partial output is dropped. On
    // success *bad_offset is left untouched.
    if (!byte) {
      if (bad_offset) *bad_offset = at;
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

namespace {
struct StandInRow {
  char32_t cp;
  std::string_view instead;
};
constexpr StandInRow kStandIns[] = {
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""}, {0x00AB, "\""}, {0x00BB, "\""},
    {0x2018, "'"},  {0x2019, "'"},  {0x201A, "'"},  {0x201B, "'"},  {0x2032, "'"},  {0x2033, "\""},
    {0x2013, "-"},  {0x2014, "-"},  {0x2010, "-"},  {0x2011, "-"},  {0x2212, "-"},  {0x2026, "..."},
    {0x00A0, " "},  {0x202F, " "},  {0x2009, " "},  {0x2002, " "},  {0x2003, " "},
};
}  // namespace

std::string_view StandIn(char32_t cp) {
  for (const StandInRow& row : kStandIns)
    if (row.cp == cp) return row.instead;
  // No row has an empty replacement, so an empty result can only mean that there is none.
  return {};
}

std::string DescribeCharacter(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  std::string s = buf;
  // The lower bound also leaves out ASCII, so U+0041 is named by its number alone.
  if (cp >= 0xA0 && cp != 0x2028 && cp != 0x2029 && !(cp >= 0xFFF9 && cp <= 0xFFFB) && cp != 0xFEFF &&
      !(cp >= 0x200B && cp <= 0x200F) && !(cp >= 0x202A && cp <= 0x202E) && !(cp >= 0x2066 && cp <= 0x2069)) {
    s += " \xE2\x80\x98";
    AppendUtf8(s, cp);
    s += "\xE2\x80\x99";
  }
  return s;
}

std::string NotInCodePage(char32_t cp, std::string_view replace_hint) {
  std::string what = DescribeCharacter(cp) + " is not a CWI-2 character";
  const std::string_view instead = StandIn(cp);
  // Does not test whether cp is in the code page; call it only after FromUnicode has failed. A
  // space is spelled out in words since it would be hard to see between quotes.
  if (!instead.empty())
    what += "; write " + (instead == " " ? std::string("a space") : "\xE2\x80\x98" + std::string(instead) + "\xE2\x80\x99") +
            " instead (" + std::string(replace_hint) + " does)";
  return what;
}

}  // namespace cwi2
