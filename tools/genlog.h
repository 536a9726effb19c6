// Plausible session logs: sessions day after day, several a day, each a 56-byte record of 54
// characters and CR LF, as the dial-up program writes them, e.g.
//   "1996/05/10 07:12:00 00:12:40   120" padded with spaces.
// The same shape always gives the same bytes. plovik_genlog (tools/genlog.cc) writes them to a
// file; the tests make them in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/splitmix.h"

struct LogShape {
  long long records = -1;  // this many records; -1 for whole years
  int years = 1;           // without `records`: the years of sessions, from the first month
  int year = 1996;         // the first month
  int month = 1;
  std::uint64_t seed = 1;
  // Every record a month drawn at random instead of the month it falls in, as in a log merged
  // from two machines or sorted by another column: the months are no longer in blocks, the years
  // still are.
  bool shuffle = false;
};

namespace genlog {

inline int below(std::uint64_t& state, int n) {
  return static_cast<int>(next_random(state) % static_cast<std::uint64_t>(n));
}

inline int days_in(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace genlog

inline std::string generated_log(const LogShape& shape) {
  using genlog::below;
  std::string log;
  std::uint64_t state = shape.seed;
  int year = shape.year, month = shape.month;
  const int end_year = year + shape.years, end_month = month;  // unless `records` says otherwise
  const long long records = shape.records;
  long long written = 0;
  for (;;) {
    if (records < 0 && year == end_year && month == end_month) break;
    for (int day = 1; day <= genlog::days_in(year, month); ++day) {
      if (records >= 0 && written >= records) break;
      const int sessions = 1 + below(state, 4);
      // Sessions of a day in start order; some before noon, most in the evening.
      int hour = below(state, 3) == 0 ? 3 + below(state, 9) : 18 + below(state, 4);
      for (int s = 0; s < sessions && hour < 24; ++s) {
        if (records >= 0 && written >= records) break;
        const int minute = below(state, 60), second = below(state, 60);
        const int length = 20 + below(state, below(state, 5) == 0 ? 7200 : 1500);  // seconds
        const int fee = 10 * ((length + 179) / 180);  // 10 yen for every 3 minutes begun
        const int record_month = shape.shuffle ? 1 + below(state, 12) : month;
        char line[64];
        std::snprintf(line, sizeof line, "%04d/%02d/%02d %02d:%02d:%02d %02d:%02d:%02d  %4d",
                      year % 10000, record_month, day, hour, minute, second, length / 3600,
                      length / 60 % 60, length % 60, fee % 10000);
        char record[80];
        std::snprintf(record, sizeof record, "%-54s\r\n", line);
        log += record;
        ++written;
        hour += 1 + below(state, 3);
      }
    }
    if (records >= 0 && written >= records) break;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return log;
}
