// The program's one pseudo-random generator: a 32-bit linear congruential generator, as
// the run-time library has it, deterministic for a given seed.
#include "platform/dos.h"
#include "platform/machine_internal.h"
#include "platform/random.h"

namespace pc {

namespace {

struct RandomState {
  std::uint32_t seed = 0;
  std::uint64_t draws = 0;
};
RandomState g_random;

std::uint32_t NextRandom() {
  g_random.seed = g_random.seed * 134775813u + 1u;
  ++g_random.draws;
  return g_random.seed;
}

}  // namespace

namespace detail {
void ResetRandom() { g_random = RandomState{}; }
}  // namespace detail

// The seed is the DOS time of day packed as hours, minutes, seconds and hundredths.
void Randomize() {
  const DosTime t = DosTimeOfDay();
  RandomSeed(static_cast<std::uint32_t>(t.hour) << 24 | static_cast<std::uint32_t>(t.minute) << 16 |
             static_cast<std::uint32_t>(t.second) << 8 | static_cast<std::uint32_t>(t.hundredths));
}

void RandomSeed(std::uint32_t seed) { g_random.seed = seed; }

std::uint32_t Random(std::uint32_t range) {
  const std::uint32_t r = NextRandom();
  if (range == 0) return 0;
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(r) * range) >> 32);
}

double RandomFraction() { return static_cast<double>(NextRandom()) / 4294967296.0; }

std::uint64_t RandomDraws() { return g_random.draws; }

}  // namespace pc
