#include "report/report.h"

#include <gtest/gtest.h>

#include "app/run.h"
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
    CapturedOutput captured;
    print_comparison(captured.out, "L", c.difference, 5, texts::kChargeTail);
    EXPECT_TEXT_EQ(captured.text, sjis(c.want));
  }
}

namespace {

std::string report_for(const std::string& log, std::vector<std::string> arguments, host::Date date) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", log);
  ScopedChdir in(dir.path);
  CapturedOutput captured;
  EXPECT_EQ(run({std::move(arguments), fake_environment({}), date, ""}, captured.out), 0);
  return captured.text;
}

const std::string kBannerText = "NIFTY-Serve 通話料金・課金表示　PLOVIK Ver2.51　QUIL3･4･5\n";
const std::string kMay = record(5, 7, 0, 10, 0, 40)      // 11 minutes, 10 billed, early
                         + record(5, 21, 0, 2, 40, 10)   // 3 minutes, 3 billed
                         + record(5, 9, 0, 0, 30, 60);   // 1 minute, 1 billed, early
const std::string kApril = record(4, 8, 0, 20, 0, 70)    // 21 minutes, 20 billed, early
                           + record(4, 22, 0, 5, 50, 20);  // 6 minutes, 6 billed

}  // namespace

TEST(PrintReport, TheWholeReport) {
  // The 10th of May: the averages divide by 10; the projections multiply by 31.
  const std::string want = kBannerText +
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
  EXPECT_TEXT_EQ(report_for(kApril + kMay, {}, {5, 10}), sjis(want));
}

TEST(PrintReport, WithoutAPreviousMonth) {
  // Another month than the clock's: the averages divide by 31.
  const std::string want = kBannerText +
      "\n5月の通信内容は、\n"
      "\n通話料金は110円\n平均通話料金は3円\n"
      "\n通話時間は15分\n平均通話時間は1分\n"
      "\nNIFTY-Serveの課金は280円\n平均課金は9円\n"
      "\nログイン回数3回\n平均回数は1回\n"
      "早朝ログイン回数は2回、全体の66%\n";
  EXPECT_TEXT_EQ(report_for(kMay, {"5"}, {6, 10}), sjis(want));
}

TEST(PrintReport, NoLoginsMakeAnEarlyShareOfZero) {
  // A Ctrl-Z in the first month field ends the second pass at once, while the first pass goes on
  // and finds May's fees: the report has no logins to share the early ones among.
  std::string first = record(5, 7, 0, 10, 0, 40);
  first[5] = '\x1a';
  const std::string out = report_for(first + kMay, {"5"}, {6, 10});
  EXPECT_TEXT_HAS(out, sjis("ログイン回数0回\n"));
  EXPECT_TEXT_HAS(out, sjis("早朝ログイン回数は0回、全体の0%\n"));
}
