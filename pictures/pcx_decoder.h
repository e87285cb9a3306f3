// The PCX decoder shared by the picture show, the intro and the editor's tool: the
// run-length code of 320x200 pictures with one byte per pixel, fed in read chunks, each
// row stored into the screen the moment it is complete, and the palette from the file's
// last 768 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/pstring.h"

namespace pictures {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kScreenBytes = kScreenWidth * kScreenHeight;  // 64000
inline constexpr std::uint32_t kPcxHeaderSize = 128;
inline constexpr std::uint32_t kPcxLineLengthOffset = 66;  // 16-bit little-endian bytes per line
inline constexpr std::uint32_t kPaletteBytes = 768;        // red, green, blue of 256 colours
inline constexpr std::uint32_t kReadChunkBytes = 4096;
inline constexpr std::uint8_t kRunMarkerBase = 0xC0;       // C1h..FFh: a run of 1..63; C0h is a pixel

using Palette = std::array<std::uint8_t, kPaletteBytes>;

// The run-length decoding of one picture: column and row are 1-based, as the show counts.
struct PcxDecoder {
  std::array<std::uint8_t, kScreenWidth> line{};  // the row being decoded
  std::uint16_t column = 1;
  std::uint16_t row = 1;          // 201 once row 200 has been stored
  std::uint16_t pending_run = 0;  // a run marker read, its value byte still to come
  std::uint16_t line_length = 0;  // from the header
};

// Decodes picture data bytes, storing each completed row of `screen` (320 x 200 bytes,
// row r at (r - 1) x 320). A row is complete when the column passes the line length; a
// line length above 320 is a picture wider than the screen: the pixels past column 320
// are dropped, so no row reaches outside its 320 bytes. Returns the number of bytes used:
// all of them, unless row 200 was stored first (the rest is the tail).
std::size_t DecodePcxBytes(PcxDecoder& decoder, std::span<const std::uint8_t> bytes,
                           std::span<std::uint8_t> screen);
inline bool PcxPictureDone(const PcxDecoder& decoder) { return decoder.row > kScreenHeight; }

// One picture file fed chunk by chunk, from its first byte: the header's line length, the
// picture data, then the tail (every byte behind the last byte the decoding used).
struct PcxReading {
  PcxDecoder decoder;
  std::uint32_t bytes_fed = 0;   // the file offset of the next byte
  std::uint32_t tail_bytes = 0;
  std::array<std::uint8_t, kPaletteBytes> last_bytes{};  // the last bytes fed, end-aligned
};

// Feeds the next chunk of the file.
void FeedPcxChunk(PcxReading& reading, std::span<const std::uint8_t> chunk, std::span<std::uint8_t> screen);
// Counts `count` bytes of the tail that are not read (they lie before the file's last 768).
void SkipPcxTail(PcxReading& reading, std::uint32_t count);
// True once the rest of the file is only wanted for the palette.
inline bool PcxNeedsOnlyPalette(const PcxReading& reading) { return PcxPictureDone(reading.decoder); }
// After the whole file: whether there is a palette (the tail holds at least one byte) and,
// if so, the file's last 768 bytes. A file shorter than 768 bytes gives its bytes as the
// end of the palette and black for the colours before them.
bool TakePcxPalette(const PcxReading& reading, Palette& palette);

// A whole file held in memory, decoded as the show decodes it (4096-byte chunks).
// `screen` is cleared to colour 0 first. Returns whether there is a palette.
bool DecodePcxFile(std::span<const std::uint8_t> file, std::span<std::uint8_t> screen, Palette& palette);

// A picture file by DOS name decoded into A000h: opened, its size taken, read in
// 4096-byte chunks, closed. Any failure stops the program with the run-time error of its
// DOS error number, naming the file. Returns whether there is a palette.
bool DecodePictureFile(const pc::PString<255>& file_name, Palette& palette);

}  // namespace pictures
