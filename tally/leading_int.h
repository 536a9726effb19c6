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

// Checks of the shape of fields for a walk that passes over the records of other months: of such
// a record only whether its fee reads 0 counts. Each byte is xor'ed with '0', which gives a digit's
// value (at most 9) and anything else more; adding 0x76 sets a byte's top bit exactly when it is
// more than 9 (a byte over 0x89 has it set already, and its carry into the next byte can only set
// that byte's top bit too, wrongly, but then the first byte fails the check anyway).

// Whether the 4 bytes at `bytes` are spaces followed by digits that are not all '0' (so at least
// one digit): the text that spaces_then_digits takes and reads as a value other than 0.
inline bool spaces_then_nonzero_digits(const char* bytes) {
  using u32 = wrap::u32;
  constexpr u32 kOnes = 0x01010101u;
  const u32 word = first_byte_lowest(bytes);
  const u32 x = word ^ ('0' * kOnes);
  const u32 others = (((x | (x + 0x76 * kOnes)) & (0x80 * kOnes)) >> 7) * 0xFF;  // 0xFF: no digit
  // The bytes that are no digits are spaces, and come first (lowest).
  const bool shaped = ((others & (others + 1)) | ((word ^ (' ' * kOnes)) & others)) == 0;
  return shaped & ((x & ~others) != 0);
}

// spaces_then_nonzero_digits of both `a` and `b`, worked out at once for the two side by side in
// one 64-bit word.
inline bool both_spaces_then_nonzero_digits(const char* a, const char* b) {
  using u64 = std::uint64_t;
  constexpr u64 kOnes = 0x0101010101010101u;
  const u64 word = first_byte_lowest(a) | u64{first_byte_lowest(b)} << 32;
  const u64 x = word ^ ('0' * kOnes);
  const u64 others = (((x | (x + 0x76 * kOnes)) & (0x80 * kOnes)) >> 7) * 0xFF;
  // The first byte of each text is the lowest of its half. When the whole first text is no digits
  // the carry of the +1 reaches the second half, but then the first text has no digit and fails.
  constexpr u64 kFirstBytes = 0x0000000100000001u;
  const bool shaped = ((others & (others + kFirstBytes)) | ((word ^ (' ' * kOnes)) & others)) == 0;
  const u64 digits = x & ~others;
  return shaped & (static_cast<wrap::u32>(digits) != 0) & ((digits >> 32) != 0);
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

// Four words of two_bytes side by side in one 64-bit word, the first lowest.
constexpr std::uint64_t four_words(std::uint16_t a, std::uint16_t b, std::uint16_t c,
                                   std::uint16_t d) {
  return a | std::uint64_t{b} << 16 | std::uint64_t{c} << 32 | std::uint64_t{d} << 48;
}

// Whether all four words of four_words are two digits.
constexpr bool all_two_digits(std::uint64_t words) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const std::uint64_t x = words ^ ('0' * kOnes);
  return ((x | (x + 0x76 * kOnes)) & (0x80 * kOnes)) == 0;
}

// The values of four words of four_words that all_two_digits vouches for, each in the low byte of
// its 16-bit part (the high bytes are 0).
constexpr std::uint64_t two_digit_values(std::uint64_t words) {
  constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
  const std::uint64_t d = words & 0x0F0F0F0F0F0F0F0Fu;  // each digit's value
  // The first digit of a word is its low byte on a little-endian host, its high byte otherwise.
  const std::uint64_t first = std::endian::native == std::endian::little ? d : d >> 8;
  const std::uint64_t second = std::endian::native == std::endian::little ? d >> 8 : d;
  return ((first & kLowBytes) * 10 + (second & kLowBytes)) & kLowBytes;
}

// Whether none of four words of four_words that all_two_digits vouches for is `word`, whose two
// bytes are each from '0' to '?' (0x30 to 0x3F): digits, or ':' and the like, which no digits
// give. The xor of a digit with such a byte is at most 0x0F, so each of the four 16-bit parts of
// the xor is at most 0x0F0F, and adding 0x7FFF sets its top bit exactly when it is not 0, without a
// carry into the next.
constexpr bool none_is(std::uint64_t words, std::uint16_t word) {
  constexpr std::uint64_t kParts = 0x0001000100010001u;  // 1 in every 16-bit part
  const std::uint64_t differ = ((words ^ (word * kParts)) + 0x7FFF * kParts) & (0x8000 * kParts);
  return differ == 0x8000 * kParts;
}

// Whether both `a` and `b` (two_bytes) are two digits, worked out at once.
constexpr bool both_two_digits(std::uint16_t a, std::uint16_t b) {
  const wrap::u32 x = (a | wrap::u32{b} << 16) ^ 0x30303030u;
  return ((x | (x + 0x76767676u)) & 0x80808080u) == 0;
}
