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

// Whether leading_int of `text` is 0, for text that spaces_then_digits takes: sets `zero` and gives
// true where spaces_then_digits gives true, without working out the value.
constexpr bool spaces_then_digits_zero(std::string_view text, bool& zero) {
  using u32 = wrap::u32;
  constexpr u32 kOnes = 0x01010101u;
  if (text.size() != 4 || std::is_constant_evaluated() ||
      std::endian::native != std::endian::little) {
    wrap::i32 value = 0;
    if (!spaces_then_digits(text, value)) return false;
    zero = value == 0;
    return true;
  }
  u32 word;
  std::memcpy(&word, text.data(), 4);
  // As in spaces_then_digits: digits' values, spaces as 0x10, spaces first.
  const u32 x = word ^ ('0' * kOnes);
  const u32 digits = x & ~(0x10 * kOnes);
  const u32 spaces = ((x & (0x10 * kOnes)) >> 4) * 0xFF;
  const bool at_most_9 = ((digits | (digits + 0x76 * kOnes)) & (0x80 * kOnes)) == 0;
  const bool spaces_first = (digits & spaces) == 0 && (spaces & (spaces + 1)) == 0;
  if (!(at_most_9 && spaces_first)) return false;
  zero = digits == 0;
  return true;
}
