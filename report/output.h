// What a run prints, and how its texts' placeholders are filled.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "host/host.h"
#include "report/cp932.h"
#include "tally/wrap.h"

// What a run prints, built whole: the program's code page 932 bytes, with text from outside the
// program marked as such. The run hands it to the host at its end (host::show, host/host.h).
using Output = host::Output;

// Adds bytes as they are: the program's own texts once their placeholders are filled.
void print_bytes(Output& out, std::string_view bytes);
// Adds text from outside the program (a path from the settings, say), marked as such: a terminal
// must never take it for its controls.
void print_outside(Output& out, std::string_view bytes);

// A text's placeholders: %d and %ld each take the next value (both print it in decimal at its
// full 32 bits), %% is a percent sign. Any other use of % is none of them, and gives -1.
constexpr int count_placeholders(std::string_view format) {
  int count = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    const std::string_view rest = format.substr(i + 1);
    if (rest.starts_with('%')) {
      ++i;
    } else if (rest.starts_with('d')) {
      ++i;
      ++count;
    } else if (rest.starts_with("ld")) {
      i += 2;
      ++count;
    } else {
      return -1;
    }
  }
  return count;
}

// Thrown only while a Format is made at compile time, where it turns into a compile error.
struct PlaceholdersDoNotMatchTheValues {};

// One of the program's texts, with its placeholders counted when the program is compiled: it
// takes exactly N values. A text with another number, or with a % that is no placeholder, does
// not compile where it is given N values.
template <std::size_t N>
struct Format {
  template <std::size_t M>
  consteval Format(const cp932::Text<M>& text) : Format(text.view()) {}
  // An ASCII literal ("+") is its own code page 932 text.
  template <std::size_t M>
  consteval Format(const char (&ascii)[M]) : Format(std::string_view{ascii, M - 1}) {}
  std::string_view text;

 private:
  consteval explicit Format(std::string_view checked) : text(checked) {
    if (count_placeholders(text) != static_cast<int>(N)) throw PlaceholdersDoNotMatchTheValues{};
  }
};

// `text` with its placeholders filled in, in order, by the `count` values at `values`; every other
// byte is copied as it is. Use format(), which has the placeholders counted.
std::string format_unchecked(std::string_view text, const wrap::i32* values, std::size_t count);

// `text` with its placeholders filled in by `values`, as print() prints it.
template <std::size_t N>
std::string format(std::type_identity_t<Format<N>> text, const wrap::i32 (&values)[N]) {
  return format_unchecked(text.text, values, N);
}

template <std::size_t N>
void print(Output& out, std::type_identity_t<Format<N>> text, const wrap::i32 (&values)[N]) {
  print_bytes(out, format<N>(text, values));
}

// A text that takes no values: one with a placeholder does not compile here.
inline void print(Output& out, Format<0> text) { print_bytes(out, text.text); }
