// The PCX decoder: run-length code, rows into the screen, tail and palette.
#include "pictures/pcx_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/runtime.h"
#include "platform/video_memory.h"

namespace pictures {
namespace {

// A read that returns fewer bytes than the file's size promised: the disk read error.
constexpr int kRunErrorDiskRead = 100;

// The pixels of a row: the line length, and at least one (a line length of 0 completes a
// row with every pixel, as 1 does).
inline std::uint32_t RowPixels(const PcxDecoder& d) { return d.line_length == 0 ? 1u : d.line_length; }

void RememberLastBytes(PcxReading& r, std::span<const std::uint8_t> chunk) {
  auto& w = r.last_bytes;
  if (chunk.size() >= w.size()) {
    std::copy(chunk.end() - static_cast<std::ptrdiff_t>(w.size()), chunk.end(), w.begin());
    return;
  }
  auto n = static_cast<std::ptrdiff_t>(chunk.size());
  std::copy(w.begin() + n, w.end(), w.begin());
  std::copy(chunk.begin(), chunk.end(), w.end() - n);
}

}  // namespace

namespace {

// Any line length, token by token. It works on local copies of the decoder's counters, so
// that storing a pixel byte does not make the compiler read them back from memory.
std::size_t DecodeAnyRows(PcxDecoder& d, std::span<const std::uint8_t> bytes, std::span<std::uint8_t> screen) {
  std::uint8_t* const line = d.line.data();
  std::uint32_t column = d.column;
  std::uint32_t row = d.row;
  std::uint32_t pending = d.pending_run;
  const std::uint32_t row_pixels = RowPixels(d);
  // Columns before this one are kept in the line buffer; the rest of a wider row is only
  // counted.
  const std::uint32_t kept_end = std::min<std::uint32_t>(row_pixels, kScreenWidth + 1);
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();

  // The row is complete: into the screen, and the line buffer starts blank again.
  auto store_row = [&] {
    const std::size_t offset = static_cast<std::size_t>(row - 1) * kScreenWidth;
    if (offset + kScreenWidth <= screen.size()) std::copy_n(line, kScreenWidth, screen.begin() + static_cast<std::ptrdiff_t>(offset));
    ++row;
    column = 1;
    std::fill_n(line, kScreenWidth, std::uint8_t{0});
  };
  // `count` pixels of `value` from the current column; a row that becomes complete goes
  // to the screen and the pixels go on in the next row, until row 200 has been stored.
  auto emit = [&](std::uint8_t value, std::uint32_t count) {
    while (count > 0 && row <= kScreenHeight) {
      const std::uint32_t in_row = std::min(count, row_pixels - column + 1u);
      if (column <= kScreenWidth)
        std::fill_n(line + (column - 1), std::min(in_row, kScreenWidth + 1u - column), value);
      count -= in_row;
      if (column + in_row > row_pixels)
        store_row();
      else
        column += in_row;
    }
  };

  while (p != end && row <= kScreenHeight) {
    if (pending != 0) {
      // The run's value byte: its pixels go on across the end of a row, and stop with row 200.
      emit(*p++, pending);
      pending = 0;
      continue;
    }
    // Single pixels up to the row's last one, without a call per pixel.
    while (p != end && column < kept_end && *p <= kRunMarkerBase) line[column++ - 1] = *p++;
    while (p != end && column >= kept_end && column < row_pixels && *p <= kRunMarkerBase) {
      ++column;
      ++p;
    }
    if (p == end) break;
    const std::uint8_t b = *p++;
    if (b > kRunMarkerBase)
      pending = b - kRunMarkerBase;
    else
      emit(b, 1);
  }
  d.column = static_cast<std::uint16_t>(column);
  d.row = static_cast<std::uint16_t>(row);
  d.pending_run = static_cast<std::uint16_t>(pending);
  return static_cast<std::size_t>(p - bytes.data());
}

// The common pictures: rows of 64 to 320 pixels, so that a run (at most 63 pixels) ends at
// the latest in the row after the one it starts in. Each token (a pixel, or a run marker
// and its value) is taken without a branch on its kind: 64 bytes of its value are stored
// at the column, which advances by the token's pixel count; the bytes beyond are
// overwritten by the pixels that follow before the row is complete. The row is built in a
// buffer with that much room behind it. Stops with at most one byte left (a run marker
// needs its value byte) or when row 200 has been stored.
constexpr std::uint32_t kTokenStore = 64;

std::size_t DecodeShortRows(PcxDecoder& d, std::span<const std::uint8_t> bytes, std::span<std::uint8_t> screen) {
  const std::uint32_t row_pixels = RowPixels(d);
  alignas(32) std::array<std::uint8_t, kScreenWidth + kTokenStore> row_buffer{};
  std::uint8_t* const buf = row_buffer.data();
  std::copy(d.line.begin(), d.line.end(), buf);
  std::uint32_t col = d.column - 1u;  // 0-based
  std::uint32_t row = d.row;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  while (row <= kScreenHeight && end - p >= 2) {
    const std::uint8_t b = p[0];
    const bool run = b > kRunMarkerBase;
    const std::uint32_t n = run ? b - kRunMarkerBase : 1u;
    const std::uint8_t value = run ? p[1] : b;
    std::memset(buf + col, value, kTokenStore);
    p += run ? 2 : 1;
    col += n;
    if (col < row_pixels) continue;
    // The row is complete; what is left of the run starts the next row.
    const std::size_t offset = static_cast<std::size_t>(row - 1) * kScreenWidth;
    if (offset + kScreenWidth <= screen.size()) {
      std::copy_n(buf, row_pixels, screen.begin() + static_cast<std::ptrdiff_t>(offset));
      std::fill_n(screen.begin() + static_cast<std::ptrdiff_t>(offset + row_pixels), kScreenWidth - row_pixels,
                  std::uint8_t{0});
    }
    ++row;
    col -= row_pixels;
    std::memset(buf, value, kTokenStore);
  }
  if (row > kScreenHeight) col = 0;  // the picture is done: the line buffer is left blank
  // The row being built goes back into the decoder's line buffer, blank behind the column.
  std::copy_n(buf, col, d.line.begin());
  std::fill(d.line.begin() + col, d.line.end(), std::uint8_t{0});
  d.column = static_cast<std::uint16_t>(col + 1);
  d.row = static_cast<std::uint16_t>(row);
  return static_cast<std::size_t>(p - bytes.data());
}

}  // namespace

std::size_t DecodePcxBytes(PcxDecoder& d, std::span<const std::uint8_t> bytes, std::span<std::uint8_t> screen) {
  const std::uint32_t row_pixels = RowPixels(d);
  if (row_pixels < kTokenStore || row_pixels > kScreenWidth) return DecodeAnyRows(d, bytes, screen);
  // A run marker left from the chunk before takes its value byte first.
  std::size_t used = d.pending_run != 0 ? DecodeAnyRows(d, bytes.first(std::min<std::size_t>(bytes.size(), 1)), screen) : 0;
  if (!PcxPictureDone(d)) used += DecodeShortRows(d, bytes.subspan(used), screen);
  // The last byte, which may be a run marker whose value comes with the next chunk.
  if (!PcxPictureDone(d)) used += DecodeAnyRows(d, bytes.subspan(used), screen);
  return used;
}

void FeedPcxChunk(PcxReading& r, std::span<const std::uint8_t> chunk, std::span<std::uint8_t> screen) {
  std::size_t start = 0;
  if (r.bytes_fed < kPcxHeaderSize) {
    start = std::min<std::size_t>(chunk.size(), kPcxHeaderSize - r.bytes_fed);
    for (std::size_t i = 0; i < start; ++i) {
      std::uint32_t offset = r.bytes_fed + static_cast<std::uint32_t>(i);
      if (offset == kPcxLineLengthOffset)
        r.decoder.line_length = static_cast<std::uint16_t>((r.decoder.line_length & 0xFF00) | chunk[i]);
      else if (offset == kPcxLineLengthOffset + 1)
        r.decoder.line_length = static_cast<std::uint16_t>((r.decoder.line_length & 0x00FF) | (chunk[i] << 8));
    }
  }
  std::span<const std::uint8_t> data = chunk.subspan(start);
  std::size_t used = DecodePcxBytes(r.decoder, data, screen);
  r.tail_bytes += static_cast<std::uint32_t>(data.size() - used);
  r.bytes_fed += static_cast<std::uint32_t>(chunk.size());
  RememberLastBytes(r, chunk);
}

void SkipPcxTail(PcxReading& r, std::uint32_t count) {
  r.tail_bytes += count;
  r.bytes_fed += count;
}

bool TakePcxPalette(const PcxReading& r, Palette& palette) {
  if (r.tail_bytes == 0) return false;
  palette = r.last_bytes;  // bytes before a file shorter than 768 bytes stay 0 (black)
  return true;
}

bool DecodePcxFile(std::span<const std::uint8_t> file, std::span<std::uint8_t> screen, Palette& palette) {
  std::fill(screen.begin(), screen.end(), std::uint8_t{0});
  PcxReading reading;
  for (std::size_t pos = 0; pos < file.size(); pos += kReadChunkBytes)
    FeedPcxChunk(reading, file.subspan(pos, std::min<std::size_t>(kReadChunkBytes, file.size() - pos)), screen);
  return TakePcxPalette(reading, palette);
}

bool DecodePictureFile(const pc::PString<255>& file_name, Palette& palette) {
  pc::DosResult opened = pc::DosOpenRead(file_name.view());
  if (!opened.ok()) pc::RunError(opened.error, file_name.view());
  auto handle = static_cast<pc::DosHandle>(opened.value);
  pc::DosResult sized = pc::DosFileSize(handle);
  if (!sized.ok()) pc::RunError(sized.error, file_name.view());
  std::uint32_t size = sized.value;

  std::span<std::uint8_t> screen = pc::Segment(pc::kSegVga).first(kScreenBytes);
  PcxReading reading;
  std::array<std::uint8_t, kReadChunkBytes> chunk{};
  std::uint32_t position = 0;
  while (position < size) {
    if (PcxNeedsOnlyPalette(reading) && size - position > kPaletteBytes) {
      // The rest is tail; only the file's last 768 bytes are wanted.
      std::uint32_t skip = size - position - kPaletteBytes;
      SkipPcxTail(reading, skip);
      position += skip;
      pc::DosResult sought = pc::DosSeek(handle, position);
      if (!sought.ok()) pc::RunError(sought.error, file_name.view());
    }
    std::uint32_t want = std::min(kReadChunkBytes, size - position);
    pc::DosResult got = pc::DosRead(handle, std::span(chunk.data(), want));
    if (!got.ok()) pc::RunError(got.error, file_name.view());
    if (got.value != want) pc::RunError(kRunErrorDiskRead, file_name.view());
    FeedPcxChunk(reading, std::span<const std::uint8_t>(chunk.data(), want), screen);
    position += want;
  }
  pc::DosResult closed = pc::DosClose(handle);
  if (!closed.ok()) pc::RunError(closed.error, file_name.view());
  return TakePcxPalette(reading, palette);
}

}  // namespace pictures
