// The log's history (tally/history.h) as CSV, the table that the page saves for a spreadsheet:
//
//   - UTF-8, with a byte-order mark first, so that Excel on a Japanese Windows reads it as it is;
//   - every line ended by CR LF;
//   - one header line, the columns' names in Japanese:
//       年,月,通話料金（円）,通話時間（分）,課金（円）,ログイン回数,早朝ログイン回数
//   - then a line for each year and month present, in order, the year and the month (1 to 12) as
//     numbers, then the month's five figures: telephone charges in yen, call minutes, the service
//     charge in yen, logins, early logins, e.g.
//       1996,5,3660,1032,19720,68,16
//   - every number in decimal, with a minus sign when it is below 0 and no other sign nor
//     separator; no quotes, since no field holds a comma; no line of totals, so that a
//     spreadsheet's own sums add up the months.
//
// The bytes are the same wherever they are made, so that the page and plovik_history
// (tools/history.cc) give the same file.
#pragma once

#include <string>

#include "tally/history.h"

std::string history_csv(const LogHistory& history);
