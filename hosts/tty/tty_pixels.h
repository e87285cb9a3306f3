// Real pixels in the terminal for the graphics modes: the picture as the machine holds it
// (palette indices), scaled to the pixels of the cells the text screen uses at the 4:3
// shape, and encoded as one sixel image or one image of the kitty graphics protocol;
// also a band of rows of it, for a picture of which only a band changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/tty/tty_detect.h"
#include "platform/machine.h"

namespace ttyhost {

// Where the picture goes: the text screen's cells (80x25, at 80x24 or 80x23 the rows there
// are) centred in the terminal, the 4:3 picture as large as fits in their pixels and
// centred in them. Sixel starts at a cell and keeps off the terminal's last row (a sixel
// image touching it scrolls some terminals); the kitty protocol places to the pixel.
struct PixelLayout {
  bool valid = false;  // false when the terminal is smaller than 80x23
  int col = 1;         // 1-based cell of the picture's top-left corner
  int row = 1;
  int x_offset = 0;    // pixels into that cell (kitty)
  int y_offset = 0;
  int width = 0;       // the picture in pixels
  int height = 0;
  int cell_width = 0;
  int cell_height = 0;
  bool operator==(const PixelLayout&) const = default;
};
PixelLayout PlacePixels(GraphicsProtocol protocol, int cols, int rows, int cell_width, int cell_height);

// Widens picture rows [top, bottom] to the whole cell rows of the terminal they touch,
// within the picture: a terminal may clear the rest of a cell row that an image covers
// only in part (mlterm does, for sixel).
void WholeCellRows(const PixelLayout& layout, int& top, int& bottom);

// A picture of palette indices.
struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;       // row by row
  std::array<std::uint32_t, 256> palette{};  // 0xRRGGBB
  bool operator==(const IndexedPicture&) const = default;
};

// The displayed graphics-mode picture: mode 13h through the DAC (320x200), the CGA's
// 640x200 in black and white. False in the text modes.
bool CapturePicture(const pc::MachineState& machine, IndexedPicture& out);

// Nearest-neighbour scaling: pixel (x, y) of the result is pixel
// (x * src.width / width, y * src.height / height) of `src`.
void ScalePicture(const IndexedPicture& src, int width, int height, IndexedPicture& out);

// The first and last source rows that differ between `a` and `b` (pixels; a different
// palette or size is every row). False when they are the same.
bool ChangedRows(const IndexedPicture& a, const IndexedPicture& b, int& first, int& last);

// Rows [first_row, first_row + rows) of `picture` as one DCS sixel image (with its
// raster size and only the colours it uses), appended to `out`.
void EncodeSixel(const IndexedPicture& picture, int first_row, int rows, std::string& out);

// The same rows as one image of the kitty graphics protocol: 24-bit RGB, compressed,
// in chunks, with image number `id`, placed at the cursor `x_offset`, `y_offset` pixels
// into the cell, the cursor left where it is and no reply asked for.
void EncodeKitty(const IndexedPicture& picture, int first_row, int rows, int id, int x_offset, int y_offset,
                 std::string& out);
// Removes every image of the kitty graphics protocol.
inline constexpr char kKittyDeleteAll[] = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace ttyhost
