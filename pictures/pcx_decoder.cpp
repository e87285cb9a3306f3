// The PCX decoder: run-length code, rows into the screen, tail and palette.
#include "pictures/pcx_decoder.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/video_memory.h"

namespace pictures {
namespace {

// A read that returns fewer bytes than the file's size promised: the disk read error.
constexpr int kRunErrorDiskRead = 100;

// One pixel into the line buffer; the row goes to the screen when the line is complete.
void EmitPixel(PcxDecoder& d, std::uint8_t value, std::span<std::uint8_t> screen) {
  if (d.column <= kScreenWidth) d.line[d.column - 1] = value;
  if (d.column < d.line_length) {
    ++d.column;
    return;
  }
  std::size_t offset = static_cast<std::size_t>(d.row - 1) * kScreenWidth;
  if (offset + kScreenWidth <= screen.size())
    std::copy(d.line.begin(), d.line.end(), screen.begin() + static_cast<std::ptrdiff_t>(offset));
  ++d.row;
  d.column = 1;
  d.line.fill(0);
}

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

std::size_t DecodePcxBytes(PcxDecoder& d, std::span<const std::uint8_t> bytes, std::span<std::uint8_t> screen) {
  std::size_t used = 0;
  while (used < bytes.size() && !PcxPictureDone(d)) {
    std::uint8_t b = bytes[used++];
    if (d.pending_run == 0) {
      if (b > kRunMarkerBase)
        d.pending_run = static_cast<std::uint16_t>(b - kRunMarkerBase);
      else
        EmitPixel(d, b, screen);
      continue;
    }
    // The run's value byte: its pixels go on across the end of a row, and stop with row 200.
    while (d.pending_run > 0 && !PcxPictureDone(d)) {
      --d.pending_run;
      EmitPixel(d, b, screen);
    }
    d.pending_run = 0;
  }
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
