// Video memory as the system's code sees it: segments written byte by byte.
#pragma once

#include <cstdint>
#include <span>

namespace pc {

// The text screen: 80 x 25 cells, each a character and its attribute.
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextScreenBytes = kTextColumns * kTextRows * 2;  // 4000

// Segments of video memory. B800h and B000h are 32 KiB each, A000h 64 KiB.
inline constexpr std::uint16_t kSegColourText = 0xB800;
inline constexpr std::uint16_t kSegCgaOdd = 0xBA00;  // B800h + 2000h bytes
inline constexpr std::uint16_t kSegMonoText = 0xB000;
inline constexpr std::uint16_t kSegVga = 0xA000;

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
