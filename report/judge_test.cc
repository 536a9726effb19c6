#include "report/judge.h"

#include <gtest/gtest.h>

#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

std::string month_pace(wrap::i32 projection, wrap::i32 last_total) {
  Output out;
  judge_month_pace(out, projection, last_total);
  return out.bytes;
}

std::string early_pace(wrap::i32 early, wrap::i32 last_early, wrap::i16 divisor) {
  Output out;
  judge_early_pace(out, early, last_early, divisor);
  return out.bytes;
}

}  // namespace

TEST(JudgeMonthPace, BandsAndTheirEdges) {
  const std::string half = "\x1b[33m＼(^_^)／先月の半分以下のペース！";
  const std::string good = "\x1b[32m(^^)いいペース";
  const std::string same = "\x1b[35m(^^;)先月と同じペース";
  const std::string over = "\x1b[31m(;_;)オーバーしちゃうよぉ";
  const std::string twice = "\x1b[31m(T^T)(T^T)先月の倍のペースだぁ！！";
  struct Case {
    wrap::i32 projection, last_total;
    std::string want;  // in UTF-8; the program's bytes are its code page 932 form
  } cases[] = {
      {9300, 10000, same + "(93%・9300)\n\x1b[0m"},
      {5000, 10000, half + "(50%・5000)\n\x1b[0m"},    // 50 is still half
      {5100, 10000, good + "(51%・5100)\n\x1b[0m"},    // 51 is good
      {7900, 10000, good + "(79%・7900)\n\x1b[0m"},
      {8000, 10000, same + "(80%・8000)\n\x1b[0m"},    // 80 is the same pace
      {10000, 10000, same + "(100%・10000)\n\x1b[0m"}, // 100 too
      {10100, 10000, over + "(101%・10100)\n\x1b[0m"},
      {19900, 10000, over + "(199%・19900)\n\x1b[0m"},
      {20000, 10000, twice + "(200%・20000)\n\x1b[0m"}, // 200 is double
      {31, 0, twice + "(3100%・31)\n\x1b[0m"},         // no last figure: counted as 1
      {0, 500, half + "(0%・0)\n\x1b[0m"},
      {-3100, 100, half + "(-3100%・-3100)\n\x1b[0m"},
      {3100, -100, half + "(-3100%・3100)\n\x1b[0m"},
      // 21474837 * 100 wraps to -2147483596, and against a last total of -1 turns positive.
      {21474837, -1, twice + "(2147483596%・21474837)\n\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.projection << " against " << c.last_total);
    EXPECT_TEXT_EQ(month_pace(c.projection, c.last_total), sjis(c.want));
  }
}

TEST(JudgeMonthPace, TheSmallestValueDividedByMinusOneWraps) {
  // 2^29 * 100 wraps to the smallest 32-bit value, which divided by -1 would trap on x86; it wraps
  // to itself instead.
  EXPECT_EQ(wrap::mul(536870912, 100), INT32_MIN);
  EXPECT_TEXT_EQ(month_pace(536870912, -1),
                 sjis("\x1b[33m＼(^_^)／先月の半分以下のペース！(-2147483648%・536870912)\n\x1b[0m"));
}

TEST(JudgeEarlyPace, BandsAndTheirEdges) {
  const std::string harder = "\x1b[31m(T^T)(T^T)頑張って早く起きよう！";
  const std::string more = "\x1b[0m(^^;)もっと早朝ログインしよう！";
  const std::string good = "\x1b[35m(^^)いいぞ！";
  const std::string great = "\x1b[32m(^_^)すごい！";
  const std::string hooray = "\x1b[33m＼(^_^)／やったー！";
  struct Case {
    wrap::i32 early, last_early;
    wrap::i16 divisor;
    std::string want;
  } cases[] = {
      {5, 10, 15, good + "(10回)\n\x1b[0m"},   // rates 33 and 32: ratio 103
      {0, 7, 31, harder + "(0回)\n\x1b[0m"},   // ratio 0
      {1, 0, 31, good + "(0回)\n\x1b[0m"},     // rates 3 and 3: ratio 100
      {49, 100, 31, harder + "(48回)\n\x1b[0m"},  // rates 158 and 322: ratio 49
      {50, 100, 31, more + "(49回)\n\x1b[0m"},    // 161 and 322: 50 is the upper band
      {99, 100, 31, more + "(98回)\n\x1b[0m"},    // 319 / 322: 99
      {100, 100, 31, good + "(99回)\n\x1b[0m"},   // 322 / 322: 100
      {199, 100, 31, good + "(198回)\n\x1b[0m"},   // 641 / 322: 199
      {200, 100, 31, great + "(199回)\n\x1b[0m"},  // 645 / 322: 200
      {299, 100, 31, great + "(298回)\n\x1b[0m"},  // 964 / 322: 299
      {300, 100, 31, hooray + "(299回)\n\x1b[0m"}, // 967 / 322: 300
      {-5, 10, 15, harder + "(-10回)\n\x1b[0m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.early << " against " << c.last_early << ", divisor "
                                    << c.divisor);
    EXPECT_TEXT_EQ(early_pace(c.early, c.last_early, c.divisor), sjis(c.want));
  }
}
