#include "tally/leading_int.h"

#include <iterator>
#include <string>
#include <vector>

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

// The in-place conversion of log fields: every text of up to 4 bytes over bytes that matter to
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
    EXPECT_EQ(value, took ? leading_int(t) : -77) << '"' << t << '"';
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
  // Longer text is always left to leading_int.
  wrap::i32 value = -77;
  EXPECT_FALSE(spaces_then_digits("12345", value));
  EXPECT_EQ(value, -77);
}

// spaces_then_digits taking the text and reading it as a value other than 0: the check of the fee
// of a record of another month.
namespace {
bool nonzero_spaces_then_digits(const std::string& text) {
  wrap::i32 value = 0;
  return spaces_then_digits(text, value) && value != 0;
}
}  // namespace

// The checks made on four and eight fields at once give what the check of each alone gives,
// whatever stands beside a field: every text of four bytes over the same alphabet in every lane,
// beside partners that pass and that fail, among them a text of no digit at all and bytes over
// 0x89 (whose sums carry into the next byte).
TEST(SpacesThenDigits, FourFeesAtOnceAsEachAlone) {
  const std::string alphabet = std::string(" 0159/:+-\t\r\x1a\x80\xff") + '\0';
  const std::string partners[] = {"  12", "1234", "   0", "    ", "0000", "\xff\xff\xff\xff",
                                  " 1 2", "\r\r12", "9999", "\x80" "999", "  -1"};
  constexpr std::size_t kStride = 7;  // the texts need not lie next to each other
  std::string text(4, ' ');
  std::size_t count = 1;
  for (std::size_t i = 0; i < 4; ++i) count *= alphabet.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t n = i;
    for (char& c : text) {
      c = alphabet[n % alphabet.size()];
      n /= alphabet.size();
    }
    const bool alone = nonzero_spaces_then_digits(text);
    for (std::size_t place = 0; place < 4; ++place) {
      std::string bytes(4 * kStride, '?');
      bool all = alone;
      for (std::size_t lane = 0; lane < 4; ++lane) {
        const std::string& t =
            lane == place ? text : partners[(i + lane + place) % std::size(partners)];
        if (lane != place) all &= nonzero_spaces_then_digits(t);
        bytes.replace(lane * kStride, 4, t);
      }
      ASSERT_EQ(four_spaces_then_nonzero_digits(bytes.data(), kStride), all)
          << '"' << text << "\" in lane " << place;
    }
  }
}

// Two-digit fields as words: every pair of bytes, alone and among eight, against the plain
// reading.
TEST(TwoDigits, EveryWordAloneAndAmongOthers) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const std::uint16_t five = two_bytes("05"), four = two_bytes("04");
  const std::uint16_t no_month = two_bytes("::");  // stands for a month no two digits give
  const char* const others[] = {"12", "99", "00", "07", "10", "55", "01"};
  constexpr std::size_t kStride = 5;
  for (unsigned w = 0; w <= 0xFFFF; ++w) {
    const char text[2] = {static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)};
    const bool digits = digit(text[0]) && digit(text[1]);
    ASSERT_EQ(two_digits(two_bytes(text)), digits) << w;
    ASSERT_EQ(two_digits(first_byte_lowest_2(text)), digits) << w;
    for (const std::size_t place : {0, 3, 7}) {  // the first, a middle and the last
      std::string bytes(8 * kStride, '?');
      for (std::size_t i = 0; i < 8; ++i) bytes.replace(i * kStride, 2, others[i % 7]);
      bytes.replace(place * kStride, 2, std::string(text, 2));
      const bool is_five = two_bytes(text) == five, is_four = two_bytes(text) == four;
      EXPECT_EQ(eight_two_digits_neither(bytes.data(), kStride, five, four),
                digits && !is_five && !is_four)
          << w << " in place " << place;
      EXPECT_EQ(eight_two_digits_neither(bytes.data(), kStride, no_month, no_month), digits) << w;
    }
  }
}
