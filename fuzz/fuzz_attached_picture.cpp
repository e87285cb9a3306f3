// The attached picture: any file behind an article's name. Its first 40000 bytes land in
// the picture buffer; a shorter file leaves the rest of the buffer as it was.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "articles/articles.h"
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvfuzz::WriteIssueFile("DAT/KEPES.DA2", data, size);
  kvfuzz::PowerOnMachine();
  const std::array<std::uint8_t, articles::kPictureBytes> before = articles::AttachedPictureBuffer();
  if (kvfuzz::RunUntilHalt([] { articles::LoadAttachedPicture(pc::MakePString<20>("DAT\\KEPES.DA")); }) != -1)
    std::abort();
  const auto& after = articles::AttachedPictureBuffer();
  const std::size_t n = std::min<std::size_t>(size, after.size());
  if (!std::equal(data, data + n, after.begin())) std::abort();
  if (!std::equal(before.begin() + static_cast<std::ptrdiff_t>(n), before.end(),
                  after.begin() + static_cast<std::ptrdiff_t>(n)))
    std::abort();
  return 0;
}
