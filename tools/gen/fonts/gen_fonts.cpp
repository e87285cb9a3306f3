// Builds the machine's two fonts for the 256 CWI-2 codes, each code through its display
// glyph: the 8x16 text font from unifont's 8-dot glyphs, the 8x8 graphics font (the BIOS
// font of mode 13h teletype output) from console-setup's Lat2-VGA8, which has the IBM PC
// ROM's design (a gzipped PSF with a Unicode table). A glyph that the 8x8 font lacks
// comes from the hand-drawn table below; any other gap fails the build.
//
//   gen_fonts UNIFONT.HEX VGA8.PSF.GZ OUT.cpp
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cwi2.h"

namespace {

using Glyph16 = std::array<std::uint8_t, 16>;
using Glyph8 = std::array<std::uint8_t, 8>;

// Glyphs drawn by the project where the 8x8 font has none, in the design of the IBM PC's
// ROM 8x8 character set (the one Lat2-VGA8 carries); keyed by code point. The letters
// with a double acute follow the font's own acute letters (ó, ú, Ó, Ú) with two strokes.
// The 8x16 font needs none: unifont covers the whole code page with 8-dot glyphs.
struct HandGlyph8 {
  char32_t cp;
  Glyph8 rows;
};

const HandGlyph8 kHand8[] = {
    {0x25BA, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // ► at 10h
    {0x25C4, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // ◄ at 11h
    {0x25AC, {0x00, 0x00, 0x00, 0x00, 0x7E, 0x7E, 0x7E, 0x00}},  // ▬ at 16h
    {0x00E5, {0x30, 0x30, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x7E}},  // å at 86h
    {0x0151, {0x36, 0x6C, 0x00, 0x78, 0xCC, 0xCC, 0x78, 0x00}},  // ő at 93h
    {0x0171, {0x36, 0x6C, 0xCC, 0xCC, 0xCC, 0xCC, 0x76, 0x00}},  // ű at 96h
    {0x0170, {0x36, 0x6C, 0xCC, 0xCC, 0xCC, 0xCC, 0x78, 0x00}},  // Ű at 98h
    {0x20A7, {0xF8, 0xCC, 0xCC, 0xFA, 0xC6, 0xCF, 0xC6, 0xC7}},  // ₧ at 9Eh
    {0x0192, {0x0E, 0x1B, 0x18, 0x3C, 0x18, 0x18, 0xD8, 0x70}},  // ƒ at 9Fh
    {0x0150, {0x36, 0x6C, 0x78, 0xCC, 0xCC, 0xCC, 0x78, 0x00}},  // Ő at A7h
    {0x2310, {0x00, 0x00, 0x00, 0xFC, 0xC0, 0xC0, 0x00, 0x00}},  // ⌐ at A9h
    {0x2593, {0xDB, 0x77, 0xDB, 0xEE, 0xDB, 0x77, 0xDB, 0xEE}},  // ▓ at B2h
    {0x2584, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},  // ▄ at DCh
    {0x258C, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // ▌ at DDh
    {0x2590, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // ▐ at DEh
    {0x2580, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},  // ▀ at DFh
    {0x03B1, {0x00, 0x00, 0x76, 0xDC, 0xC8, 0xDC, 0x76, 0x00}},  // α at E0h
    {0x03B2, {0x00, 0x78, 0xCC, 0xF8, 0xCC, 0xF8, 0xC0, 0xC0}},  // β at E1h
    {0x0393, {0x00, 0xFC, 0xCC, 0xC0, 0xC0, 0xC0, 0xC0, 0x00}},  // Γ at E2h
    {0x03A3, {0xFC, 0xCC, 0x60, 0x30, 0x60, 0xCC, 0xFC, 0x00}},  // Σ at E4h
    {0x03C3, {0x00, 0x00, 0x7E, 0xD8, 0xD8, 0xD8, 0x70, 0x00}},  // σ at E5h
    {0x03C4, {0x00, 0x76, 0xDC, 0x18, 0x18, 0x18, 0x18, 0x00}},  // τ at E7h
    {0x03A6, {0xFC, 0x30, 0x78, 0xCC, 0xCC, 0x78, 0x30, 0xFC}},  // Φ at E8h
    {0x0398, {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0x6C, 0x38, 0x00}},  // Θ at E9h
    {0x03A9, {0x38, 0x6C, 0xC6, 0xC6, 0x6C, 0x6C, 0xEE, 0x00}},  // Ω at EAh
    {0x03B4, {0x1C, 0x30, 0x18, 0x7C, 0xCC, 0xCC, 0x78, 0x00}},  // δ at EBh
    {0x221E, {0x00, 0x00, 0x7E, 0xDB, 0xDB, 0x7E, 0x00, 0x00}},  // ∞ at ECh
    {0x2205, {0x06, 0x0C, 0x7E, 0xDB, 0xDB, 0x7E, 0x60, 0xC0}},  // ∅ at EDh
    {0x03B5, {0x38, 0x60, 0xC0, 0xF8, 0xC0, 0x60, 0x38, 0x00}},  // ε at EEh
    {0x2229, {0x78, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x00}},  // ∩ at EFh
    {0x2261, {0x00, 0xFC, 0x00, 0xFC, 0x00, 0xFC, 0x00, 0x00}},  // ≡ at F0h
    {0x2218, {0x38, 0x6C, 0x6C, 0x38, 0x00, 0x00, 0x00, 0x00}},  // ∘ at F8h
};

bool ReadUnifont(const std::string& path, std::map<char32_t, Glyph16>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string hex = line.substr(colon + 1);
    if (hex.size() != 32) continue;  // 16-dot wide glyphs do not fit a text cell
    char32_t cp = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    Glyph16 g{};
    for (int r = 0; r < 16; ++r) g[r] = static_cast<std::uint8_t>(std::stoul(hex.substr(r * 2, 2), nullptr, 16));
    out[cp] = g;
  }
  return true;
}

bool ReadGzip(const std::string& path, std::vector<std::uint8_t>& out) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t buf[4096];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  bool ok = n == 0;
  gzclose(f);
  return ok;
}

// PSF version 1: magic 36h 04h, a mode byte (bit 0: 512 glyphs, bits 1-2: a Unicode table
// follows), the glyph height; then the glyphs; then, per glyph, little-endian 16-bit code
// points ending in FFFFh (FFFEh starts a sequence, which a single cell cannot use).
bool ReadPsf8(const std::vector<std::uint8_t>& psf, std::map<char32_t, Glyph8>& out) {
  if (psf.size() < 4 || psf[0] != 0x36 || psf[1] != 0x04) return false;
  int mode = psf[2];
  int height = psf[3];
  int count = (mode & 1) ? 512 : 256;
  if (height != 8 || !(mode & 6)) return false;
  std::size_t pos = 4 + static_cast<std::size_t>(count) * height;
  if (psf.size() < pos) return false;
  for (int g = 0; g < count && pos + 1 < psf.size(); ++g) {
    bool in_sequence = false;
    while (pos + 1 < psf.size()) {
      unsigned v = psf[pos] | (psf[pos + 1] << 8);
      pos += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) { in_sequence = true; continue; }
      if (in_sequence) continue;
      Glyph8 rows{};
      for (int r = 0; r < 8; ++r) rows[r] = psf[4 + g * height + r];
      out.emplace(static_cast<char32_t>(v), rows);
    }
  }
  return true;
}

template <std::size_t N>
void WriteTable(std::ostream& os, const char* name, const std::array<std::array<std::uint8_t, N>, 256>& t) {
  os << "const std::array<std::array<std::uint8_t, " << N << ">, 256> " << name << " = {{\n";
  for (int c = 0; c < 256; ++c) {
    os << "    {{";
    for (std::size_t r = 0; r < N; ++r) {
      char b[8];
      std::snprintf(b, sizeof b, "0x%02X", t[c][r]);
      os << (r ? ", " : "") << b;
    }
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", c);
    os << "}},  // " << code << "\n";
  }
  os << "}};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: gen_fonts UNIFONT.HEX VGA8.PSF.GZ OUT.cpp\n";
    return 2;
  }
  std::map<char32_t, Glyph16> unifont;
  if (!ReadUnifont(argv[1], unifont)) {
    std::cerr << "gen_fonts: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<std::uint8_t> psf;
  std::map<char32_t, Glyph8> vga8;
  if (!ReadGzip(argv[2], psf) || !ReadPsf8(psf, vga8)) {
    std::cerr << "gen_fonts: cannot read the 8x8 PSF font " << argv[2] << "\n";
    return 1;
  }

  std::array<Glyph16, 256> font16{};
  std::array<Glyph8, 256> font8{};
  for (int c = 1; c < 256; ++c) {  // 00h stays blank in both fonts
    char32_t cp = cwi2::kGlyphs[c];
    bool found16 = false;
    auto it = unifont.find(cp);
    if (it != unifont.end()) { font16[c] = it->second; found16 = true; }
    bool found8 = false;
    auto it8 = vga8.find(cp);
    if (it8 != vga8.end()) { font8[c] = it8->second; found8 = true; }
    for (const auto& h : kHand8)
      if (!found8 && h.cp == cp) { font8[c] = h.rows; found8 = true; }
    if (!found16 || !found8) {
      std::fprintf(stderr, "gen_fonts: no glyph for %02Xh (U+%04X)\n", c, static_cast<unsigned>(cp));
      return 1;
    }
  }

  std::ostringstream os;
  os << "// Generated by tools/gen/fonts/gen_fonts.cpp from Debian's unifont and console-setup\n"
        "// font data. Do not edit.\n"
        "#include \"platform/fonts.h\"\n\nnamespace pc {\n\n";
  WriteTable(os, "kFont8x16", font16);
  WriteTable(os, "kFont8x8", font8);
  os << "}  // namespace pc\n";
  std::ofstream out(argv[3]);
  out << os.str();
  if (!out) {
    std::cerr << "gen_fonts: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
