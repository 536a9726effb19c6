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
