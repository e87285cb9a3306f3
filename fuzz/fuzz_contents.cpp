// The contents file TARTALOM.TOC: any bytes. What reads as a table of contents is written
// back byte for byte (the format has one form for each table); everything else is refused
// with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "issues/contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const issues::ContentsResult r = issues::ReadContents(bytes);
  if (!r.contents) {
    if (r.error.empty()) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> again = issues::WriteContents(*r.contents);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
