// Video memory as the system's code sees it: segments written byte by byte.
#pragma once

#include <cstdint>
#include <span>

namespace pc {

// The bytes of a video segment from its start: B800h (32 KiB, of which BA00h is the part
// from 2000h on), B000h (32 KiB) or A000h (64 KiB). Any other segment is a programming
// error and aborts.
std::span<std::uint8_t> Segment(std::uint16_t segment);

// One byte store and load, for code that writes cells one at a time.
inline void Poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  Segment(segment)[offset] = value;
}
inline std::uint8_t Peek(std::uint16_t segment, std::uint16_t offset) {
  return Segment(segment)[offset];
}

}  // namespace pc
