/*
 * Compares code page 932 texts byte for byte and, only when they differ or a part is missing,
 * builds a message in UTF-8. The bytes are decoded one character at a time by shown_at, whose size
 * steps both readable and columns_alike through the text and whose column count places the caret.
 * Lines are cut before decoding, so the listing and the caret work on the same pieces.
 */
#include "tests/text_compare.h"

#include <cstdio>
#include <vector>

#include "tests/test_util.h"

namespace {

// One character of a code page 932 text, as a message shows it.
struct Shown {
  // At least 1, so the loops that advance by it end.
  std::size_t size;     // bytes of the text it takes
  std::string text;     // UTF-8
  std::size_t columns;  // terminal columns: 2 for a double-byte character
};

// The gap between the ranges holds the half-width katakana, 0xA1 to 0xDF, which are single bytes.
bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
// Includes 0x5C, so the second byte of 95 5C is not taken for a backslash.
bool is_trail_byte(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

Shown escaped(unsigned char c) {
  switch (c) {
    case '\\': return {1, "\\\\", 2};
    case '\n': return {1, "\\n", 2};
    case '\t': return {1, "\\t", 2};
    case '\r': return {1, "\\r", 2};
    default: break;
  }
  // Four characters and the terminating null fit; c is unsigned, so 0x81 prints as \x81 without
  // sign extension.
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02x", c);
  return {1, hex, 4};
}

// `at` must be inside `bytes`. Where no character starts, one byte alone is escaped and the next
// is looked at afresh: 81 0A gives \x81 and then \n.
Shown shown_at(std::string_view bytes, std::size_t at) {
  const auto c = static_cast<unsigned char>(bytes[at]);
  if (c >= 0x20 && c < 0x7F && c != '\\') return {1, std::string(1, static_cast<char>(c)), 1};
  std::size_t size = 0;
  if (c >= 0xA1 && c <= 0xDF) {
    size = 1;  // half-width katakana
  } else if (is_lead_byte(c) && at + 1 < bytes.size() &&
             is_trail_byte(static_cast<unsigned char>(bytes[at + 1]))) {
    size = 2;
  }
  if (size != 0) {
    // The ranges only propose a character; a pair that does not convert falls through, and its
    // first byte is escaped.
    if (auto utf8 = from_sjis(std::string(bytes.substr(at, size)))) {
      return {size, *utf8, size};
    }
  }
  return escaped(c);
}

// The text's lines, each with its line end; the last may have none.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    // A byte search cuts no double-byte character in two, as 0x0A is below every trail byte.
    const std::size_t end = text.find('\n');
    const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

// A line without its line end, readable; one without a line end says so.
std::string shown_line(std::string_view line) {
  // Only the newline goes; a CR before it stays and shows as \r.
  if (line.ends_with('\n')) return readable(line.substr(0, line.size() - 1));
  return readable(line) + "  (no line end)";
}

// The columns that the characters which both lines start with take.
std::size_t columns_alike(std::string_view a, std::string_view b) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < a.size();) {
    const Shown c = shown_at(a, at);
    // Whole characters are compared, so a shared lead byte alone counts for nothing. `at` cannot
    // pass the end of b, since all before it matched; at that end substr gives an empty view,
    // which differs.
    if (a.substr(at, c.size) != b.substr(at, c.size)) break;
    columns += c.columns;
    at += c.size;
  }
  return columns;
}

// The whole text, a numbered line at a time; `mark` (counted from 1) is pointed at.
std::string listing(std::string_view text, std::size_t mark) {
  const std::vector<std::string_view> lines = lines_of(text);
  if (lines.empty()) return "  (nothing)\n";
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    out += i + 1 == mark ? ">" : " ";
    // Pads to four places; the test keeps the unsigned subtraction from wrapping for longer
    // numbers.
    out += std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') + number + "  ";
    out += shown_line(lines[i]) + "\n";
  }
  return out;
}

}  // namespace

std::string readable(std::string_view cp932) {
  std::string out;
  for (std::size_t at = 0; at < cp932.size();) {
    const Shown c = shown_at(cp932, at);
    out += c.text;
    at += c.size;
  }
  return out;
}

testing::AssertionResult same_text(const char* actual_expression, const char* expected_expression,
                                   std::string_view actual, std::string_view expected) {
  if (actual == expected) return testing::AssertionSuccess();
  const std::vector<std::string_view> got = lines_of(actual);
  const std::vector<std::string_view> want = lines_of(expected);
  // The texts differ, so the loop stops at a line that at least one of them has.
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  const std::string number = std::to_string(i + 1);
  const auto line_or_none = [&](const std::vector<std::string_view>& lines) {
    if (i < lines.size()) return shown_line(lines[i]);
    return std::string("(none)");
  };
  // As wide as the head of the expected line, and ASCII, so its size is also the caret's offset in
  // columns.
  const std::string actual_head = "  actual   line " + number + ": ";
  std::string message = std::string(actual_expression) + " differs from " + expected_expression +
                        " at line " + number + ":\n" + actual_head + line_or_none(got) + "\n" +
                        "  expected line " + number + ": " + line_or_none(want) + "\n";
  // With one line missing there is nothing to point at.
  if (i < got.size() && i < want.size()) {
    message += std::string(actual_head.size() + columns_alike(got[i], want[i]), ' ') + "^\n";
  }
  message += std::string(actual_expression) + ", as UTF-8:\n" + listing(actual, i + 1);
  return testing::AssertionFailure() << message;
}

testing::AssertionResult has_text(const char* text_expression, const char* part_expression,
                                  std::string_view text, std::string_view part) {
  if (text.find(part) != std::string_view::npos) return testing::AssertionSuccess();
  // The part is shown on one line with its line ends escaped; mark 0 matches no line number, so
  // the listing points at none.
  return testing::AssertionFailure()
         << text_expression << " has no " << part_expression << ": \"" << readable(part)
         << "\"\n"
         << text_expression << ", as UTF-8:\n"
         << listing(text, 0);
}
