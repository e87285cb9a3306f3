// The attached picture: a tall one-bit bitmap of 500 rows of 640 pixels, loaded for an
// article-with-picture entry and shown 200 rows at a time in the CGA 640x200 mode.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "articles/articles.h"
#include "platform/dos.h"
#include "platform/video_memory.h"
#include "screen/text_screen.h"

namespace articles {
namespace {

constexpr int kScreenLines = 200;

// Zero at start: an article whose picture was never loaded shows a black picture.
std::array<std::uint8_t, kPictureBytes> attached_picture{};

}  // namespace

const std::array<std::uint8_t, kPictureBytes>& AttachedPictureBuffer() { return attached_picture; }

void DrawAttachedPicture(std::int16_t picture_offset) {
  screen::MouseBracket bracket;
  // Even screen lines live at B800h, odd ones at BA00h, 80 bytes a line in each bank.
  std::span<std::uint8_t> even_bank = pc::Segment(pc::kSegColourText);
  std::span<std::uint8_t> odd_bank = pc::Segment(pc::kSegCgaOdd);
  for (int y = 0; y < kScreenLines; ++y) {
    const int source_row = picture_offset + y;
    if (source_row < 0 || source_row >= kPictureRows) continue;
    std::span<std::uint8_t> bank = y % 2 == 0 ? even_bank : odd_bank;
    const std::size_t target = static_cast<std::size_t>(y / 2) * kPictureRowBytes;
    const std::size_t source = static_cast<std::size_t>(source_row) * kPictureRowBytes;
    std::copy_n(attached_picture.begin() + static_cast<std::ptrdiff_t>(source), kPictureRowBytes,
                bank.begin() + static_cast<std::ptrdiff_t>(target));
  }
}

void LoadAttachedPicture(const pc::PString<20>& target) {
  pc::PString<255> name;
  name.assign(target.view());
  name.push_back('2');
  const pc::DosResult opened = pc::DosOpenRead(name.view());
  if (!opened.ok()) return;  // the buffer keeps the picture it had
  const auto handle = static_cast<pc::DosHandle>(opened.value);
  // 500 records of 80 bytes straight into the buffer; a short file overwrites only what
  // it holds.
  std::size_t filled = 0;
  while (filled < attached_picture.size()) {
    const std::size_t want = std::min<std::size_t>(kPictureRowBytes, attached_picture.size() - filled);
    const pc::DosResult r = pc::DosRead(handle, std::span<std::uint8_t>(attached_picture.data() + filled, want));
    if (!r.ok() || r.value == 0) break;
    filled += r.value;
  }
  pc::DosClose(handle);
}

}  // namespace articles
