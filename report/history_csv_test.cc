#include "report/history_csv.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

const std::string kHead =
    "\xEF\xBB\xBF"
    "年,月,通話料金（円）,通話時間（分）,課金（円）,ログイン回数,早朝ログイン回数\r\n";

HistoryYear year_of(int year, std::uint16_t present) {
  HistoryYear y;
  y.year = year;
  y.present = present;
  return y;
}

}  // namespace

// The whole file: the byte-order mark and the header, then a line for each month present, in the
// years' order and the months', every number as it is, the month's figures in the header's order.
TEST(HistoryCsv, ALineForEachMonthPresentInOrder) {
  LogHistory h;
  h.years.push_back(year_of(1995, 1u << 11));  // December
  h.years.back().months[11] = {.phone_charge = 3900, .call_minutes = 1123, .service_charge = 21780,
                               .logins = 51, .early_logins = 21};
  h.years.push_back(year_of(1996, 1u << 0 | 1u << 4));  // January and May
  h.years.back().months[4] = {.phone_charge = -1, .call_minutes = 0, .service_charge = 20,
                              .logins = 1, .early_logins = 0};
  h.years.back().months[5].logins = 9;  // June is not present: not written
  // Wrapped sums reach the ends of 32 bits.
  h.years.push_back(year_of(2000, 1u << 1));
  h.years.back().months[1] = {.phone_charge = std::numeric_limits<wrap::i32>::min(),
                              .call_minutes = std::numeric_limits<wrap::i32>::max(),
                              .service_charge = 0, .logins = 0, .early_logins = 0};
  EXPECT_EQ(history_csv(h), kHead +
                                "1995,12,3900,1123,21780,51,21\r\n"
                                "1996,1,0,0,0,0,0\r\n"
                                "1996,5,-1,0,20,1,0\r\n"
                                "2000,2,-2147483648,2147483647,0,0,0\r\n");
}

TEST(HistoryCsv, AHistoryWithNoMonthIsTheHeaderAlone) {
  EXPECT_EQ(history_csv(LogHistory{}), kHead);
}
