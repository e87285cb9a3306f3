// Pictures for terminals with real pixels: sixel (DEC's six-pixel bands, one colour
// register per palette entry used) and the kitty graphics protocol (RGB through zlib and
// base64). Both work from palette indices, so a 256-colour frame costs a pass over its
// pixels and no colour search.
#include "hosts/tty/tty_pixels.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "hosts/render/render.h"
#include "hosts/tty/tty_frame.h"

namespace ttyhost {
namespace {

// The kitty protocol's largest chunk of base64 payload.
constexpr std::size_t kKittyChunk = 4096;

// The 16 bytes hold the longest 32-bit int, "-2147483648" with its terminator (12), so the length
// snprintf returns never exceeds what is in `buf`.
void AppendNumber(std::string& out, int n) {
  char buf[16];
  const int len = std::snprintf(buf, sizeof buf, "%d", n);
  out.append(buf, static_cast<std::size_t>(len));
}

// A sixel colour component: percent of full.
int Percent(std::uint32_t rgb, int shift) { return (static_cast<int>((rgb >> shift) & 0xFF) * 100 + 127) / 255; }

// A run of one sixel character, repeated with "!n" from four on.
void AppendRun(std::string& out, char sixel, int n) {
  // "!3" plus the character is as long as three plain characters, so a repeat count saves a byte
  // only from four on.
  if (n >= 4) {
    out += '!';
    AppendNumber(out, n);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(n), sixel);
  }
}

// Packs three bytes into 24 bits and emits them as four six-bit digits; one or two bytes left over
// are padded with '=' to a full group of four. A single byte 0x4D gives v = 0x4D0000, digits 19
// and 16, so "TQ==".
void AppendBase64(std::string& out, const std::uint8_t* data, std::size_t n) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < n) {
    const std::uint32_t v = std::uint32_t{data[i]} << 16 | (i + 1 < n ? std::uint32_t{data[i + 1]} << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

}  // namespace

// Works out the box in pixels that the text screen's cells cover, fits a 4:3 picture into it and
// centres that. For kitty with 25 rows and 8x16 cells the box is 640x400: the width is min(640,
// 533) = 533 and the height 399. The left margin of 53 pixels becomes 6 whole cells added to `col`
// and an `x_offset` of 5. Each early return leaves `valid` false.
PixelLayout PlacePixels(GraphicsProtocol protocol, int cols, int rows, int cell_width, int cell_height) {
  PixelLayout layout;
  ScreenArea area;
  if (cell_width <= 0 || cell_height <= 0 || !PlaceTextScreen(cols, rows, area)) return layout;
  const int top = std::max(area.row, 1) - 1;  // 0-based terminal row of the screen's first row shown
  // An `area.row` of 0 puts the screen's first row above the terminal, so one row fewer is left to
  // draw on.
  int box_rows = std::min(area.row == 0 ? pc::kTextRows - 1 : pc::kTextRows, rows - top);
  // With 25 terminal rows and the screen at the top, sixel gets 24 rows, which keeps the last one
  // free.
  if (protocol == GraphicsProtocol::Sixel && top + box_rows >= rows) box_rows = rows - 1 - top;
  const int box_width = pc::kTextColumns * cell_width, box_height = box_rows * cell_height;
  int width = std::min(box_width, box_height * 4 / 3);
  int height = width * 3 / 4;
  if (height > box_height) {
    height = box_height;
    width = height * 4 / 3;
  }
  if (width <= 0 || height <= 0) return layout;
  // Whole cells of the margin go into `col` and `row`. The remainder is kept only for kitty; a
  // sixel picture starts at the cell boundary, less than a cell left of and above the exact
  // centre.
  const int ox = (box_width - width) / 2, oy = (box_height - height) / 2;
  layout.valid = true;
  layout.width = width;
  layout.height = height;
  layout.cell_width = cell_width;
  layout.cell_height = cell_height;
  layout.col = area.col + ox / cell_width;
  layout.row = top + 1 + oy / cell_height;
  if (protocol == GraphicsProtocol::Kitty) {
    layout.x_offset = ox % cell_width;
    layout.y_offset = oy % cell_height;
  }
  return layout;
}

// With cells 16 high and `y_offset` 5, rows 20 to 30 lie 25 to 35 pixels below the first cell
// row's top, in cell rows 1 and 2, so the range becomes 11 to 42. Both ends are then clamped to
// the picture.
void WholeCellRows(const PixelLayout& layout, int& top, int& bottom) {
  // A default layout has a cell height of 0, which would otherwise be divided by below.
  const int ch = std::max(1, layout.cell_height);
  // Picture row y lies y_offset + y pixels below the top of the layout's cell row.
  top = std::max(0, (layout.y_offset + top) / ch * ch - layout.y_offset);
  bottom = std::min(layout.height - 1, ((layout.y_offset + bottom) / ch + 1) * ch - 1 - layout.y_offset);
}

// Fills `out` completely in either graphics mode, so the same object can be reused from frame to
// frame; on false it is left untouched.
bool CapturePicture(const pc::MachineState& m, IndexedPicture& out) {
  if (m.video.mode == pc::kModeVga320) {
    out.width = 320;
    out.height = 200;
    out.pixels.assign(m.mem.a000.begin(), m.mem.a000.begin() + 64000);
    for (int i = 0; i < 256; ++i)
      out.palette[static_cast<std::size_t>(i)] = std::uint32_t{render::DacTo8Bit(m.dac.rgb[i * 3])} << 16 |
                                                 std::uint32_t{render::DacTo8Bit(m.dac.rgb[i * 3 + 1])} << 8 |
                                                 render::DacTo8Bit(m.dac.rgb[i * 3 + 2]);
    return true;
  }
  if (m.video.mode == pc::kModeCga640) {
    // Even lines from B800h, odd lines 2000h on; bit 7 the leftmost dot, 1 white.
    out.width = 640;
    out.height = 200;
    out.pixels.resize(640 * 200);
    for (int y = 0; y < 200; ++y) {
      const std::uint8_t* line = m.mem.b800.data() + (y & 1) * 0x2000 + (y >> 1) * 80;
      for (int x = 0; x < 640; ++x)
        out.pixels[static_cast<std::size_t>(y * 640 + x)] = (line[x >> 3] >> (7 - (x & 7))) & 1;
    }
    // Clears entries left from an earlier mode 13h capture; they would make ChangedRows report
    // every row as different.
    out.palette.fill(0);
    out.palette[1] = 0xFFFFFF;
    return true;
  }
  return false;
}

// `out` must not be the same object as `src`: its size is overwritten before the source's is read.
void ScalePicture(const IndexedPicture& src, int width, int height, IndexedPicture& out) {
  out.width = width;
  out.height = height;
  out.palette = src.palette;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::vector<int> xs(static_cast<std::size_t>(width));
  // The source column for each target column is worked out once and shared by all rows. As x stays
  // below `width`, the result stays below `src.width`: from 320 to 512, column 511 reads column
  // 319.
  for (int x = 0; x < width; ++x) xs[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * src.width / width);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* from = src.pixels.data() + static_cast<std::size_t>(static_cast<long long>(y) * src.height / height) * src.width;
    std::uint8_t* to = out.pixels.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) to[x] = from[xs[static_cast<std::size_t>(x)]];
  }
}

// Scans from the top for the first differing row, then from the bottom for the last. `first` and
// `last` mean something only when the result is true.
bool ChangedRows(const IndexedPicture& a, const IndexedPicture& b, int& first, int& last) {
  if (a.width != b.width || a.height != b.height || a.palette != b.palette ||
      a.pixels.size() != b.pixels.size()) {
    first = 0;
    last = std::max(a.height, b.height) - 1;
    return true;
  }
  const std::size_t w = static_cast<std::size_t>(a.width);
  auto row_differs = [&](int y) {
    return std::memcmp(a.pixels.data() + y * w, b.pixels.data() + y * w, w) != 0;
  };
  first = 0;
  while (first < a.height && !row_differs(first)) ++first;
  if (first == a.height) return false;
  last = a.height - 1;
  while (last > first && !row_differs(last)) --last;
  return true;
}

// Writes the header and the colour registers, then the picture in bands of six rows. Each band is
// drawn once per colour it contains, as sixel characters whose bits mark the rows where that
// colour stands.
void EncodeSixel(const IndexedPicture& picture, int first_row, int rows, std::string& out) {
  const int width = picture.width;
  first_row = std::clamp(first_row, 0, picture.height);
  rows = std::clamp(rows, 0, picture.height - first_row);
  // Pixels not painted keep what is there (P2 1); the raster size at one-to-one pixels.
  out += "\x1bP0;1;0q\"1;1;";
  AppendNumber(out, width);
  out += ';';
  AppendNumber(out, rows);
  bool used[256] = {};
  const std::uint8_t* pixels = picture.pixels.data() + static_cast<std::size_t>(first_row) * width;
  // Only the requested rows are scanned, so a narrow band defines just its own colours. The
  // palette index doubles as the register number.
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * rows; ++i) used[pixels[i]] = true;
  for (int c = 0; c < 256; ++c) {
    if (!used[c]) continue;
    const std::uint32_t rgb = picture.palette[static_cast<std::size_t>(c)];
    out += '#';
    AppendNumber(out, c);
    out += ";2;";
    AppendNumber(out, Percent(rgb, 16));
    out += ';';
    AppendNumber(out, Percent(rgb, 8));
    out += ';';
    AppendNumber(out, Percent(rgb, 0));
  }

  // Per band: the colours in it, each with its six-bit column masks over its extent.
  int slot_of[256];
  // Maps a palette index to its position in `colours` for the current band, -1 while the colour
  // has not been met there.
  std::fill(std::begin(slot_of), std::end(slot_of), -1);
  std::vector<int> colours;
  std::vector<int> min_x, max_x;
  std::vector<std::uint8_t> masks;
  for (int band = 0; band < rows; band += 6) {
    const int band_rows = std::min(6, rows - band);
    colours.clear();
    min_x.clear();
    max_x.clear();
    for (int y = 0; y < band_rows; ++y) {
      const std::uint8_t* line = pixels + static_cast<std::size_t>(band + y) * width;
      for (int x = 0; x < width; ++x) {
        const int c = line[x];
        int slot = slot_of[c];
        if (slot < 0) {
          slot = slot_of[c] = static_cast<int>(colours.size());
          colours.push_back(c);
          min_x.push_back(x);
          max_x.push_back(x);
        } else {
          // A later row of the band can have the colour further left than the row that introduced
          // it, so both ends need updating.
          min_x[static_cast<std::size_t>(slot)] = std::min(min_x[static_cast<std::size_t>(slot)], x);
          max_x[static_cast<std::size_t>(slot)] = std::max(max_x[static_cast<std::size_t>(slot)], x);
        }
      }
    }
    masks.assign(colours.size() * static_cast<std::size_t>(width), 0);
    for (int y = 0; y < band_rows; ++y) {
      const std::uint8_t* line = pixels + static_cast<std::size_t>(band + y) * width;
      // The top row of the band is bit 0. A colour in rows 0 and 2 of a column has mask 5, sent as
      // character 63 + 5 = 'D'.
      const std::uint8_t bit = static_cast<std::uint8_t>(1 << y);
      for (int x = 0; x < width; ++x)
        masks[static_cast<std::size_t>(slot_of[line[x]]) * width + static_cast<std::size_t>(x)] |= bit;
    }
    for (std::size_t k = 0; k < colours.size(); ++k) {
      if (k > 0) out += '$';  // back to the band's start for the next colour
      out += '#';
      AppendNumber(out, colours[k]);
      const std::uint8_t* m = masks.data() + k * static_cast<std::size_t>(width);
      // '?' is 63 plus an empty mask: it steps over columns without painting, so colours drawn
      // earlier in the band survive. Columns after `max_x` are simply not sent.
      if (min_x[k] > 0) AppendRun(out, '?', min_x[k]);
      char run_char = 0;
      int run = 0;
      for (int x = min_x[k]; x <= max_x[k]; ++x) {
        const char ch = static_cast<char>(63 + m[x]);
        // `run_char` starts at 0, below every sixel character, so the first column always opens a
        // new run.
        if (ch == run_char) {
          ++run;
          continue;
        }
        if (run > 0) AppendRun(out, run_char, run);
        run_char = ch;
        run = 1;
      }
      if (run > 0) AppendRun(out, run_char, run);
    }
    // Resets only the entries this band set; stale slots would index the next band's masks
    // wrongly.
    for (int c : colours) slot_of[c] = -1;
    if (band + 6 < rows) out += '-';
  }
  out += "\x1b\\";
}

// Expands the indices to RGB bytes, deflates them, and sends the base64 text as a series of escape
// sequences, of which only the first describes the image.
void EncodeKitty(const IndexedPicture& picture, int first_row, int rows, int id, int x_offset, int y_offset,
                 std::string& out) {
  const int width = picture.width;
  first_row = std::clamp(first_row, 0, picture.height);
  rows = std::clamp(rows, 0, picture.height - first_row);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * rows * 3);
  const std::uint8_t* pixels = picture.pixels.data() + static_cast<std::size_t>(first_row) * width;
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * rows; ++i) {
    const std::uint32_t c = picture.palette[pixels[i]];
    rgb[i * 3] = static_cast<std::uint8_t>(c >> 16);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>(c);
  }
  // The worst-case size for zlib's output; compress2 replaces it with the size actually written,
  // which is why `size` is taken from it afterwards.
  uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<std::uint8_t> packed(packed_size);
  const bool compressed =
      compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), 1) == Z_OK;
  // If compression fails the raw RGB is sent instead, and the "o=z" key that announces zlib data
  // is left out to match.
  const std::uint8_t* data = compressed ? packed.data() : rgb.data();
  const std::size_t size = compressed ? packed_size : rgb.size();
  std::string payload;
  payload.reserve(size * 4 / 3 + 4);
  AppendBase64(payload, data, size);

  // A payload of 10000 characters goes out as 4096, 4096 and 1808, with m=1, m=1 and m=0. The
  // chunk size is a multiple of four, so no base64 group is split between chunks.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kKittyChunk) {
    const bool more = at + kKittyChunk < payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=24,";
      if (compressed) out += "o=z,";
      out += "s=";
      AppendNumber(out, width);
      out += ",v=";
      AppendNumber(out, rows);
      out += ",i=";
      AppendNumber(out, id);
      out += ",p=1,q=2,C=1";
      if (x_offset > 0) {
        out += ",X=";
        AppendNumber(out, x_offset);
      }
      if (y_offset > 0) {
        out += ",Y=";
        AppendNumber(out, y_offset);
      }
      out += ',';
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, std::min(kKittyChunk, payload.size() - std::min(at, payload.size())));
    out += "\x1b\\";
    if (payload.empty()) break;
  }
}

}  // namespace ttyhost
