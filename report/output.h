// Where the program's text goes, and how its placeholders are filled.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "tally/wrap.h"

// An output sink: `write` takes bytes and says whether they were written; `finish` writes out
// whatever is held back and says whether everything written so far reached its place.
// `write_data` takes text that comes from outside the program, which a terminal must never take
// for its controls; without it, such text goes to `write`.
struct Output {
  std::function<bool(std::string_view)> write;
  std::function<bool()> finish;
  bool failed = false;  // a write has failed
  std::function<bool(std::string_view)> write_data;
};

void print(Output& out, std::string_view bytes);
// Prints text from outside the program (a path from the settings, say) through `write_data`.
void print_data(Output& out, std::string_view bytes);

// `format` with its placeholders filled in order: %d and %ld print the next value in decimal at
// its full 32 bits, %% prints a percent sign; every other byte is copied as it is.
std::string fill(std::string_view format, std::initializer_list<wrap::i32> values);

inline void print(Output& out, std::string_view format, std::initializer_list<wrap::i32> values) {
  print(out, fill(format, values));
}
