// issue.toml: any text. A source that reads without a problem gives a table of contents
// that the reader's checks accept and that the contents file holds and reads back equal;
// one that does not names at least one problem.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "issues/contents.h"
#include "issues/source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const issues::SourceResult r = issues::ReadIssueSource(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.contents) {
    if (r.problems.empty()) std::abort();
    return 0;
  }
  if (!issues::CheckContents(*r.contents).empty()) std::abort();
  const std::vector<std::uint8_t> toc = issues::WriteContents(*r.contents);
  const issues::ContentsResult back = issues::ReadContents(toc);
  if (!back.contents || !(*back.contents == *r.contents)) std::abort();
  return 0;
}
