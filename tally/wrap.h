// The program's integer arithmetic: 32-bit and 16-bit signed values that wrap around on overflow,
// as the figures always have. C++ signed overflow is undefined, so every sum, product and
// difference of a total goes through these helpers, which work on the unsigned bit patterns.
#pragma once

#include <cstdint>

namespace wrap {

using i16 = std::int16_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;

// Conversions to a narrower signed type keep the low bits (defined since C++20).
constexpr i32 to32(u32 v) { return static_cast<i32>(v); }
constexpr i16 to16(i32 v) { return static_cast<i16>(static_cast<std::uint16_t>(static_cast<u32>(v))); }

constexpr i32 add(i32 a, i32 b) { return to32(static_cast<u32>(a) + static_cast<u32>(b)); }
constexpr i32 sub(i32 a, i32 b) { return to32(static_cast<u32>(a) - static_cast<u32>(b)); }
constexpr i32 mul(i32 a, i32 b) { return to32(static_cast<u32>(a) * static_cast<u32>(b)); }
constexpr i32 neg(i32 a) { return to32(0u - static_cast<u32>(a)); }

// Truncating division. The smallest value divided by -1 wraps to itself instead of trapping, and
// a division by zero gives 0 rather than ending the process: the report counts on it for the
// early share of a month without logins (a Ctrl-Z in a record's month ends the second pass, and
// the logins with it, while the first pass goes on adding the month's charges).
constexpr i32 div(i32 a, i32 b) {
  if (b == 0) return 0;
  if (b == -1) return neg(a);
  return a / b;
}

constexpr i16 sub16(i16 a, i16 b) { return to16(sub(a, b)); }

}  // namespace wrap
