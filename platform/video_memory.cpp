// The video segments.
#include <cstdio>
#include <cstdlib>

#include "platform/machine_internal.h"
#include "platform/video_memory.h"

namespace pc {

// Returns a view into the shared machine state, not a copy, so writes through it, including
// Poke's, change what later calls see.
std::span<std::uint8_t> Segment(std::uint16_t segment) {
  VideoMemory& mem = detail::State().mem;
  switch (segment) {
    case kSegColourText: return {mem.b800.data(), mem.b800.size()};
    // Segments count 16-byte units: BA00h - B800h = 200h, times 16 is 2000h, so this span overlaps
    // the B800h one.
    case kSegCgaOdd: return std::span<std::uint8_t>(mem.b800).subspan(0x2000);
    case kSegMonoText: return {mem.b000.data(), mem.b000.size()};
    case kSegVga: return {mem.a000.data(), mem.a000.size()};
    default: break;
  }
  std::fprintf(stderr, "no video memory at segment %04X\n", static_cast<unsigned>(segment));
  std::abort();
}

}  // namespace pc
