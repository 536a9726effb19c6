/*
 * Builds the table in one string: the mark, the header, then a line for each month that a year
 * has, in the order in which the history holds its years; nothing is sorted here.
 */
#include "report/history_csv.h"

#include <iterator>
#include <string_view>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeader =
    "年,月,通話料金（円）,通話時間（分）,課金（円）,ログイン回数,早朝ログイン回数\r\n";

}  // namespace

std::string history_csv(const LogHistory& history) {
  std::string csv(kByteOrderMark);
  csv += kHeader;
  for (const HistoryYear& year : history.years) {
    for (int month = 1; month <= 12; ++month) {
      if (!year.has(month)) continue;
      const MonthTally& m = year.months[month - 1];
      // The fields follow kHeader's columns, so a change to either needs the other.
      const wrap::i32 row[] = {year.year,        month,    m.phone_charge, m.call_minutes,
                               m.service_charge, m.logins, m.early_logins};
      for (std::size_t i = 0; i < std::size(row); ++i) {
        if (i > 0) csv += ',';
        csv += std::to_string(row[i]);  // decimal, "-" before a negative value, nothing else
      }
      csv += "\r\n";
    }
  }
  return csv;
}
