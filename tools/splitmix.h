// A small, fast pseudo-random generator (splitmix64) whose numbers are the same on every host, so
// that generated logs and test data are always the same bytes for the same seed.
#pragma once

#include <cstdint>

inline std::uint64_t next_random(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
