// BIOS video services: mode set, cursor shape and position, teletype output.
#include <algorithm>
#include <array>

#include "platform/bios.h"
#include "platform/fonts.h"
#include "platform/machine_internal.h"
#include "platform/video_memory.h"

namespace pc {

namespace {

using Palette = std::array<std::uint8_t, 768>;

constexpr void SetEntry(Palette& p, int index, int r, int g, int b) {
  p[index * 3] = static_cast<std::uint8_t>(r);
  p[index * 3 + 1] = static_cast<std::uint8_t>(g);
  p[index * 3 + 2] = static_cast<std::uint8_t>(b);
}

// The 64 colours of the EGA: index bits 0-2 are blue, green, red at 2/3 intensity, bits
// 3-5 the same at 1/3.
constexpr void SetEgaColour(Palette& p, int index, int ega) {
  auto level = [ega](int high_bit, int low_bit) {
    return ((ega >> high_bit) & 1) * 42 + ((ega >> low_bit) & 1) * 21;
  };
  SetEntry(p, index, level(2, 5), level(1, 4), level(0, 3));
}

// The sixteen text colours as the EGA numbers them (brown takes the dim green).
constexpr int kTextColourEga[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// One ramp of 24 hues, blue through magenta, red, yellow, green, cyan and back to blue;
// `level` runs from the ramp's low to its high component value in five steps.
constexpr void SetHueRamp(Palette& p, int first, const int (&level)[5]) {
  const int lo = level[0];
  const int hi = level[4];
  int i = first;
  for (int k = 0; k <= 4; ++k) SetEntry(p, i++, level[k], lo, hi);  // red rises
  for (int k = 3; k >= 1; --k) SetEntry(p, i++, hi, lo, level[k]);  // blue falls
  for (int k = 0; k <= 3; ++k) SetEntry(p, i++, hi, level[k], lo);  // green rises
  for (int k = 4; k >= 1; --k) SetEntry(p, i++, level[k], hi, lo);  // red falls
  for (int k = 0; k <= 3; ++k) SetEntry(p, i++, lo, hi, level[k]);  // blue rises
  for (int k = 4; k >= 1; --k) SetEntry(p, i++, lo, level[k], hi);  // green falls
}

// The VGA BIOS's 256-colour palette: the 16 text colours, 16 greys, then nine hue ramps
// (three intensities, each at high, moderate and low saturation), then 8 blacks.
constexpr Palette MakeVgaPalette() {
  Palette p{};
  for (int i = 0; i < 16; ++i) SetEgaColour(p, i, kTextColourEga[i]);
  constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) SetEntry(p, 16 + i, kGreys[i], kGreys[i], kGreys[i]);
  constexpr int kRamps[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  for (int r = 0; r < 9; ++r) SetHueRamp(p, 32 + 24 * r, kRamps[r]);
  return p;
}

// Text modes load the EGA's 64 colours into the first 64 registers, which the attribute
// controller's default mapping picks the 16 text colours from.
constexpr Palette MakeTextPalette() {
  Palette p{};
  for (int i = 0; i < 64; ++i) SetEgaColour(p, i, i);
  return p;
}

constexpr Palette kVgaPalette = MakeVgaPalette();
constexpr Palette kTextPalette = MakeTextPalette();

constexpr std::uint8_t kBlankAttr = 0x07;

bool IsTextMode() { return detail::State().video.mode == kModeText80; }

void ClearTextSegment(std::uint16_t segment) {
  auto mem = Segment(segment);
  for (std::size_t i = 0; i + 1 < mem.size(); i += 2) {
    mem[i] = ' ';
    mem[i + 1] = kBlankAttr;
  }
}

// Scrolls the text screen up one row, the new bottom row blank in `attr`.
void ScrollTextUp(std::uint16_t segment, std::uint8_t attr) {
  auto mem = Segment(segment);
  constexpr int kRowBytes = kTextColumns * 2;
  std::copy(mem.begin() + kRowBytes, mem.begin() + kTextScreenBytes, mem.begin());
  for (int i = kTextScreenBytes - kRowBytes; i < kTextScreenBytes; i += 2) {
    mem[i] = ' ';
    mem[i + 1] = attr;
  }
}

// Mode 13h: the 8x8 cell of text row r, column c starts at byte 320*8*r + 8*c, so columns
// from 40 on run into the pixel rows below (the BIOS does not clip them).
void DrawGlyphVga(int row, int column, std::uint8_t ch) {
  auto mem = Segment(kSegVga);
  const auto& glyph = kFont8x8[ch];
  const long base = 320L * 8 * row + 8L * column;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const long at = base + 320L * y + x;
      if (at < 0 || at >= static_cast<long>(mem.size())) continue;
      mem[static_cast<std::size_t>(at)] = (glyph[y] & (0x80 >> x)) ? 7 : 0;
    }
  }
}

// Mode 6: even pixel rows at B800h, odd ones 2000h further, 80 bytes a row, one bit a dot.
void DrawGlyphCga(int row, int column, std::uint8_t ch) {
  if (column >= kTextColumns || row >= kTextRows) return;
  auto mem = Segment(kSegColourText);
  const auto& glyph = kFont8x8[ch];
  for (int y = 0; y < 8; ++y) {
    const int line = row * 8 + y;
    mem[static_cast<std::size_t>((line & 1) * 0x2000 + (line >> 1) * 80 + column)] = glyph[y];
  }
}

// Columns per row of each mode, as the BIOS counts them for its wrap.
int ModeColumns(std::uint8_t mode) { return mode == kModeVga320 ? 40 : kTextColumns; }

void PutTeletypeChar(std::uint8_t ch) {
  BiosVideo& v = detail::State().video;
  switch (v.mode) {
    case kModeText80: {
      const int at = v.cursor_row * 160 + v.cursor_col * 2;
      std::uint16_t segs[2];
      const int n = detail::TextSegments(segs);
      for (int i = 0; i < n; ++i) {
        auto mem = Segment(segs[i]);
        if (at < static_cast<int>(mem.size())) mem[static_cast<std::size_t>(at)] = ch;
      }
      break;
    }
    case kModeVga320: DrawGlyphVga(v.cursor_row, v.cursor_col, ch); break;
    case kModeCga640: DrawGlyphCga(v.cursor_row, v.cursor_col, ch); break;
    default: break;
  }
}

// The attribute a text-mode scroll fills the new row with: the one under the cursor.
std::uint8_t ScrollFillAttr() {
  const BiosVideo& v = detail::State().video;
  const int col = std::min<int>(v.cursor_col, kTextColumns - 1);
  const int row = std::min<int>(v.cursor_row, kTextRows - 1);
  return Peek(detail::State().config.adapter == Adapter::Mono ? kSegMonoText : kSegColourText,
              static_cast<std::uint16_t>(row * 160 + col * 2 + 1));
}

void TeletypeLineFeed() {
  BiosVideo& v = detail::State().video;
  if (v.cursor_row + 1 < kTextRows) {
    ++v.cursor_row;
  } else if (IsTextMode()) {
    const std::uint8_t attr = ScrollFillAttr();
    std::uint16_t segs[2];
    const int n = detail::TextSegments(segs);
    for (int i = 0; i < n; ++i) ScrollTextUp(segs[i], attr);
    v.cursor_row = kTextRows - 1;
  }
}

}  // namespace

void BiosSetVideoMode(std::uint8_t mode) {
  MachineState& m = detail::State();
  switch (mode) {
    case kModeText80: {
      std::uint16_t segs[2];
      const int n = detail::TextSegments(segs);
      for (int i = 0; i < n; ++i) ClearTextSegment(segs[i]);
      m.dac.rgb = kTextPalette;
      break;
    }
    case kModeVga320:
      m.mem.a000.fill(0);
      m.dac.rgb = kVgaPalette;
      break;
    case kModeCga640: m.mem.b800.fill(0); break;
    default: return;
  }
  m.video.mode = mode;
  m.video.cursor_start = 0x06;
  m.video.cursor_end = 0x07;
  m.video.cursor_row = 0;
  m.video.cursor_col = 0;
  m.dac.write_index = 0;
  m.dac.component = 0;
  detail::MouseModeChanged();
}

std::uint8_t BiosVideoMode() { return detail::State().video.mode; }

CursorInfo BiosGetCursor() {
  const BiosVideo& v = detail::State().video;
  return CursorInfo{v.cursor_start, v.cursor_end, v.cursor_row, v.cursor_col};
}

void BiosSetCursorShape(std::uint8_t start_line, std::uint8_t end_line) {
  BiosVideo& v = detail::State().video;
  v.cursor_start = start_line;
  v.cursor_end = end_line;
}

void BiosSetCursorPosition(std::uint8_t row, std::uint8_t column) {
  BiosVideo& v = detail::State().video;
  v.cursor_row = row;
  v.cursor_col = column;
}

void BiosTeletype(std::uint8_t ch) {
  BiosVideo& v = detail::State().video;
  switch (ch) {
    case 7: detail::RingBell(); return;
    case 8:
      if (v.cursor_col > 0) --v.cursor_col;
      return;
    case 10: TeletypeLineFeed(); return;
    case 13: v.cursor_col = 0; return;
    default: break;
  }
  PutTeletypeChar(ch);
  // The BIOS wraps only when the column reaches the row's width exactly: a cursor put
  // further right by function 02h (the intro's column 79 in the 40-column mode 13h) runs
  // on along video memory.
  ++v.cursor_col;
  if (v.cursor_col == ModeColumns(v.mode)) {
    v.cursor_col = 0;
    TeletypeLineFeed();
  }
}

}  // namespace pc
