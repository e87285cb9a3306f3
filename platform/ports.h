// I/O ports and the interrupt flag.
//   3C8h  DAC write index           (out)
//   3C9h  DAC data: red, green, blue in turn, 6 bits each; the index steps after blue
//   3DAh  input status 1: bit 3 set during the vertical retrace (in)
//   60h   keyboard controller data: the last make or break code (in)
#pragma once

#include <cstdint>

namespace pc {

inline constexpr std::uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr std::uint16_t kPortDacData = 0x3C9;
inline constexpr std::uint16_t kPortInputStatus = 0x3DA;
inline constexpr std::uint8_t kRetraceBit = 0x08;
inline constexpr std::uint16_t kPortKeyboardData = 0x60;

// Reading 3DAh follows the display's timing. A read that would return the same retrace
// state as the previous read of 3DAh waits (sleeping, or advancing virtual time) until
// the next edge and returns the state after it, so "wait while set, then wait until set"
// always ends at the start of the next retrace, exactly once per frame.
// Reading 60h is an input poll (host events are delivered first).
std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

// CLI / STI: while interrupts are disabled no host event is delivered and nothing is
// presented.
void DisableInterrupts();
void EnableInterrupts();

}  // namespace pc
