// Machine state to RGBA: the VGA text mode (9-dot cells), the monochrome adapter, mode 13h
// through the DAC and the CGA's 640x200 mode.
#include "hosts/render/render.h"

#include "platform/fonts.h"

namespace render {

// The standard VGA text palette: 00h, AAh and 55h/FFh levels; colour 6 is brown, its
// green halved to 55h.
const std::uint32_t kTextPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kTextWidth = pc::kTextColumns * kCellWidth;   // 720
constexpr int kTextHeight = pc::kTextRows * kCellHeight;    // 400

// The monochrome monitor is drawn as a white-phosphor one: normal and intense dots.
constexpr std::uint32_t kMonoBlack = 0x000000;
constexpr std::uint32_t kMonoNormal = 0xAAAAAA;
constexpr std::uint32_t kMonoIntense = 0xFFFFFF;
// The MDA's underline sits on the cell's second-to-last line.
constexpr int kUnderlineLine = kCellHeight - 2;

void Resize(Image& out, int width, int height) {
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0xFF);
}

inline void PutPixel(Image& out, int x, int y, std::uint32_t rgb) {
  std::uint8_t* p = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
  p[0] = static_cast<std::uint8_t>(rgb >> 16);
  p[1] = static_cast<std::uint8_t>(rgb >> 8);
  p[2] = static_cast<std::uint8_t>(rgb);
  p[3] = 0xFF;
}

bool IsMonoDisplay(const pc::MachineState& m) { return DisplayedTextSegment(m) == pc::kSegMonoText; }

// Line-graphics codes C0h-DFh extend their eighth dot into the ninth column, so frames
// join across cells; every other code leaves the ninth column in the background.
inline bool ExtendsNinthDot(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

void RenderText(const pc::MachineState& m, std::int64_t frame, Image& out) {
  Resize(out, kTextWidth, kTextHeight);
  const std::uint8_t* seg = IsMonoDisplay(m) ? m.mem.b000.data() : m.mem.b800.data();
  int cursor_first = 0, cursor_last = -1;
  bool cursor = CursorScanLines(m, cursor_first, cursor_last) && CursorOnPhase(frame) &&
                m.video.cursor_row < pc::kTextRows && m.video.cursor_col < pc::kTextColumns;
  for (int row = 0; row < pc::kTextRows; ++row) {
    for (int col = 0; col < pc::kTextColumns; ++col) {
      std::uint8_t ch = seg[(row * pc::kTextColumns + col) * 2];
      std::uint8_t attr = seg[(row * pc::kTextColumns + col) * 2 + 1];
      CellLook look = LookOfCell(m, attr, frame);
      const auto& glyph = pc::kFont8x16[ch];
      bool cursor_here = cursor && row == m.video.cursor_row && col == m.video.cursor_col;
      for (int line = 0; line < kCellHeight; ++line) {
        unsigned bits = glyph[line];
        unsigned dots = (bits << 1) | (ExtendsNinthDot(ch) ? (bits & 1) : 0);  // 9 dots, dot 0 leftmost
        if (!look.glyph_visible) dots = 0;
        if (look.underline && look.glyph_visible && line == kUnderlineLine) dots = 0x1FF;
        // The cursor is drawn in the cell's foreground colour over its scan lines,
        // blinking on its own, whatever the character's blink phase.
        if (cursor_here && line >= cursor_first && line <= cursor_last) dots = 0x1FF;
        int y = row * kCellHeight + line;
        for (int dot = 0; dot < kCellWidth; ++dot) {
          bool on = (dots >> (kCellWidth - 1 - dot)) & 1;
          PutPixel(out, col * kCellWidth + dot, y, on ? look.fg : look.bg);
        }
      }
    }
  }
}

// Mode 13h: one byte per pixel, through the DAC.
void RenderVga320(const pc::MachineState& m, Image& out) {
  Resize(out, 320, 200);
  std::uint32_t colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = (std::uint32_t{DacTo8Bit(m.dac.rgb[i * 3])} << 16) |
                 (std::uint32_t{DacTo8Bit(m.dac.rgb[i * 3 + 1])} << 8) | DacTo8Bit(m.dac.rgb[i * 3 + 2]);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) PutPixel(out, x, y, colours[m.mem.a000[y * 320 + x]]);
}

// CGA mode 6: 80 bytes a line, even lines from B800h, odd lines from BA00h (2000h on),
// bit 7 the leftmost dot, 1 white. Each line is shown twice, for 640x400.
void RenderCga640(const pc::MachineState& m, Image& out) {
  Resize(out, 640, 400);
  for (int y = 0; y < 200; ++y) {
    const std::uint8_t* line = m.mem.b800.data() + (y & 1) * 0x2000 + (y >> 1) * 80;
    for (int x = 0; x < 640; ++x) {
      std::uint32_t rgb = ((line[x >> 3] >> (7 - (x & 7))) & 1) ? 0xFFFFFF : 0x000000;
      PutPixel(out, x, y * 2, rgb);
      PutPixel(out, x, y * 2 + 1, rgb);
    }
  }
}

}  // namespace

std::uint16_t DisplayedTextSegment(const pc::MachineState& machine) {
  return machine.config.adapter == pc::Adapter::Colour ? pc::kSegColourText : pc::kSegMonoText;
}

bool BlinkOffPhase(std::int64_t frame) { return (frame / kBlinkHalfPeriodFrames) % 2 != 0; }
bool CursorOnPhase(std::int64_t frame) { return (frame / kBlinkHalfPeriodFrames) % 2 == 0; }

// Colour adapter: foreground bits 0-3, background bits 4-6, bit 7 blink.
// Monochrome adapter (MDA): only these attribute forms exist —
//   background 0, foreground 0 (00h, 08h, 80h, 88h): nothing visible;
//   background 7, foreground 0 (70h, 78h, F0h, F8h): reverse video, black on normal;
//   anything else: normal dots on black, intense with bit 3, underlined when the
//   foreground bits 0-2 are 1 (01h, 09h ...).
// Bit 7 blinks on both.
CellLook LookOfAttribute(std::uint8_t attr, bool mono, bool blink_off_phase) {
  CellLook look;
  const bool blink_hidden = (attr & 0x80) && blink_off_phase;
  if (!mono) {
    look.fg = kTextPalette[attr & 0x0F];
    look.bg = kTextPalette[(attr >> 4) & 0x07];
    look.glyph_visible = !blink_hidden;
    return look;
  }
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  const bool intense = attr & 0x08;
  if (fg == 0 && bg == 0) {
    look.fg = kMonoBlack;
    look.bg = kMonoBlack;
    look.glyph_visible = false;
  } else if (fg == 0 && bg == 7) {
    look.fg = kMonoBlack;
    look.bg = kMonoNormal;
    look.glyph_visible = !blink_hidden;
  } else {
    look.fg = intense ? kMonoIntense : kMonoNormal;
    look.bg = kMonoBlack;
    look.underline = fg == 1;
    look.glyph_visible = !blink_hidden;
  }
  return look;
}

CellLook LookOfCell(const pc::MachineState& machine, std::uint8_t attr, std::int64_t frame) {
  return LookOfAttribute(attr, IsMonoDisplay(machine), BlinkOffPhase(frame));
}

// The BIOS keeps the cursor shape in the CGA's 8-line terms (mode 3 sets 06h/07h); the
// VGA shows it in its 16-line cell the way its BIOS emulates that shape: lines 6 and 7,
// the bottom of the CGA cell, become lines 13 and 14 (the VGA's own underline cursor);
// lines above become twice their number (00h/07h is a block over lines 0-14, 04h/07h the
// lower half). A shape whose end line is past 7 is taken as 16-line lines already.
bool CursorScanLines(const pc::MachineState& machine, int& first_line, int& last_line) {
  std::uint8_t mode = machine.video.mode;
  if (mode == pc::kModeVga320 || mode == pc::kModeCga640) return false;
  int start = machine.video.cursor_start;
  int end = machine.video.cursor_end & 0x1F;
  if (start & 0x20) return false;
  start &= 0x1F;
  if (start > end) return false;
  if (end <= 7) {
    first_line = start >= 6 ? start + 7 : start * 2;
    last_line = end >= 6 ? end + 7 : end * 2 + 1;
  } else {
    first_line = start;
    last_line = end;
  }
  if (first_line > kCellHeight - 1) return false;
  if (last_line > kCellHeight - 1) last_line = kCellHeight - 1;
  return true;
}

void RenderScreen(const pc::MachineState& machine, std::int64_t frame, Image& out) {
  switch (machine.video.mode) {
    case pc::kModeVga320: RenderVga320(machine, out); break;
    case pc::kModeCga640: RenderCga640(machine, out); break;
    default: RenderText(machine, frame, out); break;
  }
}

}  // namespace render
