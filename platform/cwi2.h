// CWI-2, the Hungarian DOS code page: CP437 with Í Á ő Ó ű Ú Ű Ő at 8Dh 8Fh 93h 95h 96h
// 97h 98h A7h. Every byte the system handles is CWI-2; this is the one table that maps it
// to Unicode, and the one converter that turns UTF-8 source text into CWI-2 at compile
// time (a character outside CWI-2 is a compile error).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cwi2 {

// The code page: byte -> Unicode code point (00h-1Fh and 7Fh are the control codes, as
// iconv's "CWI-2" has them; 9Fh, a private-use character there,
// is U+0192 ƒ here).
extern const std::array<char32_t, 256> kToUnicode;
// For display: the same, with 01h-1Fh and 7Fh as their CP437 glyphs (☺ ☻ ♥ ... ⌂) and 00h
// as a blank.
extern const std::array<char32_t, 256> kGlyphs;

// Unicode -> CWI-2 byte (display glyphs for 01h-1Fh accepted too).
std::optional<std::uint8_t> FromUnicode(char32_t cp);

// CWI-2 bytes -> UTF-8, by the code page, or by the display glyphs.
std::string ToUtf8(std::string_view cwi);
std::string ToUtf8Glyphs(std::string_view cwi);
void AppendUtf8(std::string& out, char32_t cp);

// UTF-8 -> CWI-2. On a character outside CWI-2 or bad UTF-8 returns nullopt and sets
// *bad_offset to the byte offset of the offending character.
std::optional<std::string> FromUtf8(std::string_view utf8, std::size_t* bad_offset = nullptr);
// One code point from `s` at byte `i`, which it moves past the character; nothing (and `i`
// unmoved) on bad UTF-8: a stray continuation, truncation, overlong form, surrogate or a
// value beyond U+10FFFF.
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i);

// The usual stand-in for a character of a word processor that CWI-2 lacks (typographic
// quotes, dashes, the ellipsis, special spaces): what an editor writes instead, and what
// `--replace` writes. "" when the character has none.
std::string_view StandIn(char32_t cp);
// A character named for a message: "U+201C ‘“’", the character itself only when it prints
// (never a control code or an invisible format character).
std::string DescribeCharacter(char32_t cp);
// Why `cp` cannot be written: "U+2026 ‘…’ is not a CWI-2 character; write ‘...’ instead
// (HINT does)", the stand-in and the hint only when it has a stand-in.
std::string NotInCodePage(char32_t cp, std::string_view replace_hint);

// ---- compile-time conversion -------------------------------------------------------

namespace detail {
// Code points of 80h-FFh, for the constexpr converter.
inline constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00CD, 0x00C4, 0x00C1,  // 88  Í at 8D, Á at 8F
    0x00C9, 0x00E6, 0x00C6, 0x0151, 0x00F6, 0x00D3, 0x0171, 0x00DA,  // 90  ő 93, Ó 95, ű 96, Ú 97
    0x0170, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98  Ű 98; 9F shown as ƒ
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x0150,  // A0  Ő at A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x03B2, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x03BC, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x2205, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x2218, 0x00B7, 0x2022, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

constexpr int ByteFor(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  constexpr Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

// Decodes UTF-8 and maps each code point; returns the CWI-2 length, or throws (a compile
// error in a constant expression) on a character outside the code page.
template <std::size_t N>
constexpr std::size_t Convert(const char (&in)[N], std::uint8_t* out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i + 1 < N;) {
    auto b = static_cast<unsigned char>(in[i]);
    char32_t cp;
    int extra;
    if (b < 0x80) { cp = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
    else throw "invalid UTF-8 in a CWI-2 literal";
    for (int k = 1; k <= extra; ++k) {
      if (i + k + 1 >= N) throw "truncated UTF-8 in a CWI-2 literal";
      cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
    }
    i += extra + 1;
    int byte = ByteFor(cp);
    if (byte < 0) throw "character outside CWI-2";
    if (out) out[n] = static_cast<std::uint8_t>(byte);
    ++n;
  }
  return n;
}
}  // namespace detail

// A CWI-2 text made at compile time.
template <std::size_t N>
struct Text {
  std::array<std::uint8_t, N> bytes{};
  static constexpr std::size_t size() { return N; }
  constexpr std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
  constexpr const std::uint8_t* data() const { return bytes.data(); }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes.data()), N}; }
};

}  // namespace cwi2

// "Beállítások"_cwi: the CWI-2 bytes of a UTF-8 literal, as a cwi2::Text of exact length.
template <cwi2::detail::Utf8Literal S>
consteval auto operator""_cwi() {
  constexpr std::size_t n = cwi2::detail::Convert(S.bytes, nullptr);
  cwi2::Text<n> t{};
  cwi2::detail::Convert(S.bytes, t.bytes.data());
  return t;
}
