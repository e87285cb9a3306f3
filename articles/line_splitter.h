// DOS text split into stored lines, the one way the loader and the tool read article files:
// a carriage return ends a line, a line feed right after it belongs to the line end, and
// Ctrl-Z or the end of the bytes ends the text. The bytes come from a source a block at a
// time; a line's end is searched for a block at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace articles {

// Reads up to `into.size()` bytes from `source`: the number read, 0 at the end, below 0 on
// a read error. A read error counts as the end of the text: the article ends at the line
// where it happened.
using ReadBlock = long (*)(void* source, std::span<std::uint8_t> into);

class StoredLineReader {
 public:
  StoredLineReader(ReadBlock read, void* source) : read_(read), source_(source) {}
  StoredLineReader(const StoredLineReader&) = delete;
  StoredLineReader& operator=(const StoredLineReader&) = delete;

  // The end of the text: no more bytes, or the next byte is Ctrl-Z.
  bool AtEnd();
  // The next line up to its end: its first `keep.size()` bytes go into `keep`, `kept` says
  // how many; the return value is the whole line's stored length. Ctrl-Z is left in place,
  // so the text ends there.
  std::size_t ReadLine(std::span<std::uint8_t> keep, std::size_t& kept);
  // Whether the last line read was ended by a carriage return (not by Ctrl-Z or the end).
  bool line_ended() const { return line_ended_; }
  // Whether a read error ended the bytes.
  bool failed() const { return failed_; }

 private:
  bool Peek(std::uint8_t& byte);

  ReadBlock read_;
  void* source_;
  bool exhausted_ = false;
  bool failed_ = false;
  bool line_ended_ = false;
  std::size_t pos_ = 0;
  std::size_t count_ = 0;
  std::array<std::uint8_t, 16384> buffer_{};
};

}  // namespace articles
