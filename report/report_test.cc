#include "report/report.h"

#include <gtest/gtest.h>

#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

TEST(DailyAverage, TruncatesAndNeverShowsZero) {
  struct Case {
    wrap::i32 total;
    wrap::i16 divisor;
    wrap::i32 want;
  } cases[] = {
      {20, 31, 1},  // 0 shows as 1
      {31, 31, 1},
      {62, 31, 2},
      {99, 10, 9},
      {0, 10, 1},
      {-25, 10, -2},
      {INT32_MIN, 1, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " / " << c.divisor);
    EXPECT_EQ(daily_average(c.total, c.divisor), c.want);
  }
}

TEST(PrintComparison, SignOfTheDifference) {
  struct Case {
    wrap::i32 difference;
    const char* want;
  } cases[] = {
      {120, "L+120円（先月5円）\x1b[0m\n"},
      {0, "L0円（先月5円）\x1b[0m\n"},  // no plus sign for 0
      {-7000, "L-7000円（先月5円）\x1b[0m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.difference);
    Output out;
    print_comparison(out, "L", c.difference, 5, texts::kChargeTail);
    EXPECT_TEXT_EQ(out.bytes, sjis(c.want));
  }
}

namespace {

// Three sessions of May and two of April, as the passes add them up.
const MonthTally kMay{.phone_charge = 110, .call_minutes = 15, .service_charge = 280, .logins = 3,
                      .early_logins = 2};
const MonthTally kApril{.phone_charge = 90, .call_minutes = 27, .service_charge = 520,
                        .logins = 2, .early_logins = 1};

}  // namespace

TEST(PrintReport, TheWholeReport) {
  // The 10th of May: the averages divide by 10; the projections multiply by 31.
  const std::string want =
      "\n5月の通信内容は、\n"
      "\n通話料金は110円\x1b[31m(T^T)(T^T)先月の倍のペースだぁ！！(378%・341)\n\x1b[0m"
      "平均通話料金は11円\n"
      "\x1b[36m先月比通話代　+20円（先月90円）\x1b[0m\n"
      "\n通話時間は15分\x1b[31m(;_;)オーバーしちゃうよぉ(114%・31)\n\x1b[0m"
      "平均通話時間は1分\n"
      "\x1b[36m先月比通話時間　-12分（先月27分）\x1b[0m\n"
      "\nNIFTY-Serveの課金は280円\x1b[31m(;_;)オーバーしちゃうよぉ(166%・868)\n\x1b[0m"
      "平均課金は28円\n"
      "\x1b[36m先月比課金　-240円（先月520円）\x1b[0m\n"
      "\n"
      "\nログイン回数3回\x1b[31m(T^T)(T^T)先月の倍のペースだぁ！！(1550%・31)\n\x1b[0m"
      "平均回数は1回\n"
      "\x1b[36m先月比回数　+1回（先月2回）\x1b[0m\n"
      "\n"
      "早朝ログイン回数は2回、全体の66%\n"
      "\x1b[36m先月比早朝ログイン回数　+1回（先月1回）\x1b[33m＼(^_^)／やったー！(6回)\n\x1b[0m";
  EXPECT_TEXT_EQ(report_text({.selected_month = 5, .day_divisor = 10, .this_month = kMay,
                                             .last_month = kApril}), sjis(want));
}

TEST(PrintReport, WithoutAPreviousMonth) {
  // Another month than the clock's: the averages divide by 31.
  const std::string want =
      "\n5月の通信内容は、\n"
      "\n通話料金は110円\n平均通話料金は3円\n"
      "\n通話時間は15分\n平均通話時間は1分\n"
      "\nNIFTY-Serveの課金は280円\n平均課金は9円\n"
      "\nログイン回数3回\n平均回数は1回\n"
      "早朝ログイン回数は2回、全体の66%\n";
  EXPECT_TEXT_EQ(report_text({.selected_month = 5, .day_divisor = 31, .this_month = kMay,
                                             .last_month = {}, .no_previous = true}), sjis(want));
}

TEST(PrintReport, NoLoginsMakeAnEarlyShareOfZero) {
  // Telephone charges without sessions (the sessions' pass can end before the charges' does):
  // no logins to share the early ones among, and every average of 0 shows as 1.
  const std::string want =
      "\n5月の通信内容は、\n"
      "\n通話料金は110円\n平均通話料金は3円\n"
      "\n通話時間は0分\n平均通話時間は1分\n"
      "\nNIFTY-Serveの課金は0円\n平均課金は1円\n"
      "\nログイン回数0回\n平均回数は1回\n"
      "早朝ログイン回数は0回、全体の0%\n";
  EXPECT_TEXT_EQ(report_text({.selected_month = 5, .day_divisor = 31,
                                             .this_month = {.phone_charge = 110},
                                             .last_month = {}, .no_previous = true}), sjis(want));
}
