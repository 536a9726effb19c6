/*
 * Collects a run's text in memory and fills placeholders with decimal values.
 */
#include "report/output.h"

void print_bytes(Output& out, std::string_view bytes) { out.bytes += bytes; }

void print_outside(Output& out, std::string_view bytes) {
  // Recorded before the append, while the size is still the offset at which these bytes start.
  out.outside.push_back({out.bytes.size(), bytes.size()});
  out.bytes += bytes;
}

std::string format_unchecked(std::string_view text, const wrap::i32* values, std::size_t count) {
  std::string filled;
  filled.reserve(text.size() + 16);
  const wrap::i32* next = values;
  const wrap::i32* const end = values + count;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      filled.push_back(text[i]);
      continue;
    }
    std::size_t j = i + 1;
    if (text[j] == '%') {
      filled.push_back('%');
      i = j;
      continue;
    }
    if (text[j] == 'l') ++j;
    if (j < text.size() && text[j] == 'd' && next != end) {
      filled += std::to_string(*next++);
      i = j;
      continue;
    }
    // A % that starts no placeholder, or finds no value left, is copied alone: "%d" without values
    // stays "%d".
    filled.push_back(text[i]);
  }
  return filled;
}
