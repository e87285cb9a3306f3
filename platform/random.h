// The program's one pseudo-random generator (the run-time library's Random).
#pragma once

#include <cstdint>

namespace pc {

// Seed from the time of day (Randomize).
void Randomize();
void RandomSeed(std::uint32_t seed);
// Uniform integer 0..range-1 (range >= 1).
std::uint32_t Random(std::uint32_t range);
// Uniform fraction in [0, 1).
double RandomFraction();
// How many numbers have been drawn since power-on (tests check a build draws none).
std::uint64_t RandomDraws();

}  // namespace pc
