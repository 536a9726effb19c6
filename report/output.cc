/*
 * Builds up the run's output as bytes and puts values into the texts' placeholders at run time,
 * relying on the count that Format made at compile time.
 */
#include "report/output.h"

void print_bytes(Output& out, std::string_view bytes) { out.bytes += bytes; }

void print_outside(Output& out, std::string_view bytes) {
  // The mark needs the offset before the append.
  out.outside.push_back({out.bytes.size(), bytes.size()});
  out.bytes += bytes;
}

std::string fill_placeholders(std::string_view format, const wrap::i32* values,
                              std::size_t count) {
  std::string text;
  text.reserve(format.size() + 16);
  const wrap::i32* next = values;
  const wrap::i32* const end = values + count;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      text.push_back(format[i]);
      continue;
    }
    std::size_t j = i + 1;
    if (format[j] == '%') {
      text.push_back('%');
      i = j;
      continue;
    }
    if (format[j] == 'l') ++j;
    if (j < format.size() && format[j] == 'd' && next != end) {
      text += std::to_string(*next++);
      i = j;
      continue;
    }
    // A % that matched nothing, or found no value left, is copied alone; the scan resumes right
    // behind it.
    text.push_back(format[i]);
  }
  return text;
}
