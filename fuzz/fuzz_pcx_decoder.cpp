// PCX pictures: the decoder over a whole file in memory, the same bytes fed in chunks of
// varying size, and the show's reading of the file through DOS into A000h. All three must
// give the same screen and palette, and the screen must be the one a plain pixel-by-pixel
// reading of the bytes gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/fuzz_machine.h"
#include "pictures/pcx_decoder.h"
#include "platform/machine.h"

namespace {

// One pixel at a time, as the decoder's header describes it.
std::vector<std::uint8_t> PlainScreen(std::span<const std::uint8_t> file) {
  std::vector<std::uint8_t> screen(pictures::kScreenBytes, 0);
  if (file.size() <= pictures::kPcxHeaderSize) return screen;
  const int line_length = file[pictures::kPcxLineLengthOffset] | file[pictures::kPcxLineLengthOffset + 1] << 8;
  std::vector<std::uint8_t> line(pictures::kScreenWidth, 0);
  int column = 1;
  int row = 1;
  auto pixel = [&](std::uint8_t v) {
    if (column <= pictures::kScreenWidth) line[static_cast<std::size_t>(column - 1)] = v;
    if (column < line_length) {
      ++column;
      return;
    }
    std::copy(line.begin(), line.end(), screen.begin() + (row - 1) * pictures::kScreenWidth);
    ++row;
    column = 1;
    std::fill(line.begin(), line.end(), 0);
  };
  for (std::size_t i = pictures::kPcxHeaderSize; i < file.size() && row <= pictures::kScreenHeight; ++i) {
    const std::uint8_t b = file[i];
    if (b <= pictures::kRunMarkerBase) {
      pixel(b);
    } else if (i + 1 < file.size()) {
      const std::uint8_t v = file[++i];
      for (int k = 0; k < b - pictures::kRunMarkerBase && row <= pictures::kScreenHeight; ++k) pixel(v);
    }
  }
  return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  std::vector<std::uint8_t> whole(pictures::kScreenBytes, 0);
  pictures::Palette whole_palette{};
  const bool whole_has_palette = pictures::DecodePcxFile(file, whole, whole_palette);
  if (whole != PlainScreen(file)) std::abort();

  // Chunks of 1 to 600 bytes, their sizes taken from the data itself.
  std::vector<std::uint8_t> chunked(pictures::kScreenBytes, 0);
  pictures::PcxReading reading;
  std::size_t pos = 0;
  std::size_t k = 0;
  while (pos < size) {
    const std::size_t n = std::min<std::size_t>(size - pos, 1 + (data[k % size] * 7u + k) % 600);
    ++k;
    pictures::FeedPcxChunk(reading, file.subspan(pos, n), chunked);
    pos += n;
  }
  pictures::Palette chunked_palette{};
  const bool chunked_has_palette = pictures::TakePcxPalette(reading, chunked_palette);
  if (chunked != whole || chunked_has_palette != whole_has_palette ||
      (whole_has_palette && chunked_palette != whole_palette))
    std::abort();

  kvfuzz::WriteIssueFile("GFX/GFX1.PCX", data, size);
  kvfuzz::PowerOnMachine();
  pictures::Palette shown_palette{};
  bool shown_has_palette = false;
  const int code = kvfuzz::RunUntilHalt(
      [&] { shown_has_palette = pictures::DecodePictureFile(pc::MakePString<255>("GFX\\GFX1.PCX"), shown_palette); });
  if (code != -1) std::abort();  // a readable file never stops the show
  const auto& a000 = pc::Machine().mem.a000;
  if (!std::equal(whole.begin(), whole.end(), a000.begin()) || shown_has_palette != whole_has_palette ||
      (whole_has_palette && shown_palette != whole_palette))
    std::abort();
  return 0;
}
