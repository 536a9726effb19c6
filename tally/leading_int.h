#pragma once

#include <cstddef>
#include <string_view>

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

// Spaces, then digits, either of them possibly none (" 120", "05", "  "), the shape in which the
// dial-up program writes every field of the log: true, with `value` set to what leading_int gives,
// for text of that shape; false for any other text. The walk reads fields in place so.
constexpr bool spaces_then_digits(std::string_view text, wrap::i32& value) {
  // One loop, which the compiler unrolls for a field's width.
  wrap::u32 number = 0;
  bool digits = false;  // a digit met: no space may follow
  for (const char c : text) {
    const wrap::u32 digit = static_cast<unsigned char>(c) - wrap::u32{'0'};
    if (digit <= 9) {
      number = number * 10 + digit;
      digits = true;
    } else if (c != ' ' || digits) {
      return false;
    }
  }
  value = wrap::to32(number);
  return true;
}
