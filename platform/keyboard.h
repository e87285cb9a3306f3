// The BIOS keyboard (interrupt 16h) as the console and the intro see it.
#pragma once

#include <cstdint>

namespace pc {

// Scan codes of the keys the programs read (PC set 1).
inline constexpr std::uint8_t kScanEsc = 0x01;
inline constexpr std::uint8_t kScanEnter = 0x1C;
inline constexpr std::uint8_t kScanSpace = 0x39;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kBreakBit = 0x80;  // a break code is the make code | 80h

// Function 01h: true when a key waits in the buffer. An input poll.
bool BiosKeyAvailable();
// Function 00h: removes and returns the next key (scan << 8 | ascii), waiting for one.
std::uint16_t BiosReadKey();

}  // namespace pc
