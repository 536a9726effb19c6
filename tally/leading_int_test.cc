#include "tally/leading_int.h"

#include <gtest/gtest.h>

TEST(LeadingInt, ReadsLikeTheOldProgram) {
  struct Case {
    const char* text;
    wrap::i32 want;
  } cases[] = {
      {"5", 5},
      {"05", 5},
      {" 5", 5},
      {" \t\n\v\f\r42", 42},  // every whitespace byte is skipped
      {"+7", 7},
      {"-12", -12},
      {"12ab", 12},
      {"1 2", 1},
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"+", 0},
      {"-", 0},
      {"+-3", 0},
      {"- 3", 0},
      {"\x1a" "5", 0},
      {"2147483647", 2147483647},    // largest value
      {"2147483648", -2147483647 - 1},  // one past it wraps to the smallest
      {"-2147483648", -2147483647 - 1},
      {"4294967296", 0},   // 2^32
      {"4294967301", 5},   // 2^32 + 5
      {"-4294967297", -1},
      {"99999999999999999999", static_cast<wrap::i32>(1661992959)},  // wraps many times
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
    EXPECT_EQ(leading_int(c.text), c.want);
  }
}

// The conversion of fields read in place: every text of up to 4 bytes over bytes that matter to
// its checks (spaces, digits, their neighbours, signs, CR, Ctrl-Z, a byte with the top bit set).
TEST(SpacesThenDigits, TakesExactlyThatShapeAndReadsItAsLeadingInt) {
  const std::string alphabet = std::string(" 0159/:+-\t\r\x1a\x80!") + '\0';
  auto shaped = [](const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i == text.size();
  };
  std::string text;
  int shapes = 0;
  auto check = [&](const std::string& t) {
    wrap::i32 value = -77;
    const bool took = spaces_then_digits(t, value);
    EXPECT_EQ(took, shaped(t)) << '"' << t << '"';
    if (took) {
      EXPECT_EQ(value, leading_int(t)) << '"' << t << '"';
    }
    shapes += took;
  };
  for (std::size_t n = 0; n <= 4; ++n) {
    std::vector<std::size_t> digit(n, 0);
    for (;;) {
      text.clear();
      for (std::size_t d : digit) text += alphabet[d];
      check(text);
      std::size_t i = 0;
      while (i < n && ++digit[i] == alphabet.size()) digit[i++] = 0;
      if (i == n) break;
    }
  }
  EXPECT_GT(shapes, 100);
  check("9999");
  check("  -1");
  check("12345678");  // the widest read
}
