#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "tally/wrap.h"

// Reads a number the way the month argument and every log field are read: leading whitespace
// (space, tab, LF, VT, FF, CR) skipped, one optional sign, then decimal digits up to the first other
// character. No digits give 0; a value beyond 32 bits wraps around modulo 2^32.
//
// Defined here so that each field read, whose width is known where it is made, converts its few
// bytes without a call.
constexpr wrap::i32 leading_int(std::string_view text) {
  std::size_t i = 0;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  wrap::u32 value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<wrap::u32>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return wrap::to32(value);
}

// leading_int of text of at most 4 bytes made of spaces followed by digits (either may be
// missing), the shape of nearly every log field: sets `value` and gives true. Longer text, or text
// of any other shape, gives false and leaves `value` alone.
//
// The bytes are taken as one 32-bit word, first byte lowest, after spaces that fill it, and are
// looked at all at once: a field's value costs no branch on where its digits begin.
constexpr bool spaces_then_digits(std::string_view text, wrap::i32& value) {
  using u32 = wrap::u32;
  constexpr u32 kOnes = 0x01010101u;  // 1 in every byte
  const std::size_t n = text.size();
  if (n > 4) return false;
  if (n == 2) {  // most fields: two digits
    const u32 d0 = static_cast<unsigned char>(text[0]) - u32{'0'};
    const u32 d1 = static_cast<unsigned char>(text[1]) - u32{'0'};
    if ((d0 <= 9) & (d1 <= 9)) {
      value = wrap::to32(d0 * 10 + d1);
      return true;
    }
  }
  u32 word = ' ' * kOnes;
  if (n > 0) {
    u32 bytes = 0;
    if (n == 4 && !std::is_constant_evaluated() && std::endian::native == std::endian::little) {
      std::memcpy(&bytes, text.data(), 4);  // one load instead of four
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        bytes |= u32{static_cast<unsigned char>(text[i])} << (8 * i);
      }
    }
    const unsigned pad = static_cast<unsigned>(8 * (4 - n));  // bits of spaces before the text
    word = pad == 0 ? bytes : (bytes << pad) | (word >> (32 - pad));
  }
  // Each byte xor '0': a digit gives its value, a space gives 0x10. With that bit taken out every
  // byte must be at most 9, the bytes that had it (the spaces) must be 0, and come first.
  const u32 x = word ^ ('0' * kOnes);
  const u32 digits = x & ~(0x10 * kOnes);
  const u32 spaces = ((x & (0x10 * kOnes)) >> 4) * 0xFF;  // 0xFF in every byte that had it
  const bool at_most_9 = ((digits | (digits + 0x76 * kOnes)) & (0x80 * kOnes)) == 0;
  const bool spaces_first = (digits & spaces) == 0 && (spaces & (spaces + 1)) == 0;
  if (!(at_most_9 && spaces_first)) return false;
  // Digit values, first digit lowest (spaces count as 0): pairs, then all four.
  u32 v = (digits * 10 + (digits >> 8)) & 0x00FF00FFu;
  v = (v * 100 + (v >> 16)) & 0xFFFFu;
  value = wrap::to32(v);
  return true;
}

// The 4 bytes at `bytes` as one 32-bit word, the first byte lowest, on a host of either byte order.
inline wrap::u32 first_byte_lowest(const char* bytes) {
  wrap::u32 word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, 4);  // one load
  } else {
    for (int i = 0; i < 4; ++i) word |= wrap::u32{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return word;
}

// Checks of the shape of fields for the walk over a log, which takes most records as the dial-up
// program writes them (months and the session's fields in two digits, fees spaces then digits)
// several at a time. Each byte is xor'ed with '0', which gives a digit's value (at most 9) and
// anything else more; adding 0x76 sets a byte's top bit exactly when it is more than 9 (a byte over
// 0x89 has it set already, and its carry into the next byte can only set that byte's top bit too,
// wrongly, but then the first byte fails the check anyway).

// The 2 bytes at `bytes` as one word, the first byte lowest, on a host of either byte order.
inline std::uint16_t first_byte_lowest_2(const char* bytes) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                    static_cast<unsigned char>(bytes[1]) << 8);
}

// The 2 bytes at `bytes` as they lie in memory: two bytes compare equal as words when they are
// equal bytes, on a host of either byte order.
inline std::uint16_t two_bytes(const char* bytes) {
  std::uint16_t word;
  std::memcpy(&word, bytes, 2);
  return word;
}

// Whether `word` (two_bytes) is two digits.
constexpr bool two_digits(std::uint16_t word) {
  const wrap::u32 x = word ^ 0x3030u;
  return ((x | (x + 0x7676u)) & 0x8080u) == 0;
}

// Four words of two bytes side by side in one 64-bit word, the first lowest.
constexpr std::uint64_t four_words(std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                   std::uint16_t d) {
  return a | std::uint64_t{b} << 16 | std::uint64_t{c} << 32 | std::uint64_t{d} << 48;
}

// The compiler's own vector types: SIMD instructions where the host has them, plain words
// otherwise (the same arithmetic, lane by lane; the tests run on hosts of both kinds). Values of
// these types never cross a function's boundary, so that no calling convention of one instruction
// set is involved (a vector's bits are taken as another vector's with __builtin_bit_cast, which is
// no function), and every product by a constant is written as shifts, which every host's vectors
// have.
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U64x2 = std::uint64_t __attribute__((vector_size(16)));

// Whether each of the four texts of 4 bytes at `bytes` and the next three `stride` bytes apart is
// spaces followed by digits that are not all '0' (so at least one digit): the text that
// spaces_then_digits takes and reads as a value other than 0. Worked out at once, one text in each
// 32-bit lane.
inline bool four_spaces_then_nonzero_digits(const char* bytes, std::size_t stride) {
  using u32 = wrap::u32;
  const U32x4 word = {first_byte_lowest(bytes), first_byte_lowest(bytes + stride),
                      first_byte_lowest(bytes + 2 * stride), first_byte_lowest(bytes + 3 * stride)};
  const U32x4 x = word ^ u32{'0' * 0x01010101u};
  const U32x4 top = (x | (x + u32{0x76767676u})) & u32{0x80808080u};  // the top bit: no digit
  const U32x4 others = (top << 1) - (top >> 7);                         // 0xFF: no digit
  const U32x4 bad = (others & (others + 1u)) | ((word ^ u32{0x20202020u}) & others);
  // A lane is 0 where its text is shaped and has a digit other than '0'.
  const U32x4 zero = __builtin_bit_cast(U32x4, (x & ~others) == 0u);  // all ones where it holds
  const U64x2 any = __builtin_bit_cast(U64x2, bad | zero);
  return (any[0] | any[1]) == 0;
}

// Whether the eight words (two_bytes) at `bytes` and the next seven `stride` bytes apart are all
// two digits and none of them `a` or `b`.
inline bool eight_two_digits_neither(const char* bytes, std::size_t stride, std::uint16_t a,
                                     std::uint16_t b) {
  auto at = [bytes, stride](std::size_t i) { return two_bytes(bytes + i * stride); };
  const U16x8 words = {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
  const U16x8 x = words ^ std::uint16_t{0x3030};
  const U16x8 not_digits = (x | (x + std::uint16_t{0x7676})) & std::uint16_t{0x8080};
  const U16x8 either = __builtin_bit_cast(U16x8, (words == a) | (words == b));  // all ones where so
  const U64x2 any = __builtin_bit_cast(U64x2, not_digits | either);
  return (any[0] | any[1]) == 0;
}
