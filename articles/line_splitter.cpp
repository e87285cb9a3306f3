/*
 * Both AtEnd and ReadLine look at the next byte through Peek, which refills the buffer once it is
 * used up, so they share one position and a line may cross blocks. ReadLine searches the buffered
 * bytes for the line's end, copies what fits into the caller's span, and counts and skips the
 * rest. At the end of the text it returns 0, as for a blank line; AtEnd tells the two apart.
 */
#include "articles/line_splitter.h"

#include <algorithm>
#include <cstring>

namespace articles {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCtrlZ = 0x1A;

}  // namespace

bool StoredLineReader::Peek(std::uint8_t& byte) {
  if (pos_ == count_ && !exhausted_) {
    const long n = read_(source_, buffer_);
    pos_ = 0;
    count_ = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (n < 0) failed_ = true;
    // Once set, the source is not asked again, after an error as after the end.
    if (count_ == 0) exhausted_ = true;
  }
  if (pos_ == count_) return false;
  byte = buffer_[pos_];
  return true;
}

bool StoredLineReader::AtEnd() {
  std::uint8_t b = 0;
  return !Peek(b) || b == kCtrlZ;
}

std::size_t StoredLineReader::ReadLine(std::span<std::uint8_t> keep, std::size_t& kept) {
  kept = 0;
  line_ended_ = false;
  std::size_t length = 0;
  std::uint8_t b = 0;
  while (Peek(b)) {
    const std::uint8_t* const start = buffer_.data() + pos_;
    const std::uint8_t* const stop = buffer_.data() + count_;
    // The first carriage return, and a Ctrl-Z before it.
    const void* cr = std::memchr(start, kCarriageReturn, static_cast<std::size_t>(stop - start));
    const std::uint8_t* end = cr != nullptr ? static_cast<const std::uint8_t*>(cr) : stop;
    if (const void* z = std::memchr(start, kCtrlZ, static_cast<std::size_t>(end - start)); z != nullptr)
      end = static_cast<const std::uint8_t*>(z);
    const auto run = static_cast<std::size_t>(end - start);
    const std::size_t take = std::min(run, keep.size() - kept);
    std::copy_n(start, take, keep.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += take;
    length += run;
    pos_ += run;
    if (end == stop) continue;  // the line goes on in the next block
    if (*end == kCtrlZ) return length;
    ++pos_;  // the carriage return
    line_ended_ = true;
    // Peek may fetch a new block here, so a CR LF pair split between two blocks is still one line
    // end.
    if (Peek(b) && b == kLineFeed) ++pos_;
    return length;
  }
  return length;
}

}  // namespace articles
