// A stand-in for the history of the log, with the interface that the page is written against,
// until the core's own history lands: every year and month that its records hold, each with the
// report's five figures. It reads each record field by field, with the passes' ends.
#pragma once

#include <cstdint>
#include <vector>

#include "tally/log_file.h"
#include "tally/tally.h"
#include "tally/wrap.h"

inline constexpr std::size_t kHistoryYears = 64;

struct HistoryYear {
  wrap::i32 year = 0;
  std::uint16_t present = 0;  // bit m - 1 for each month m that the walk took a record of
  MonthTally months[12];      // months[m - 1] for month m
  bool has(int month) const { return (present >> (month - 1) & 1) != 0; }
};

enum class HistoryStatus { ok, unreadable };

struct LogHistory {
  HistoryStatus status = HistoryStatus::ok;
  LogTally passes{};
  std::vector<HistoryYear> years;  // in the years' order, at most kHistoryYears
  std::uint64_t records_of_no_month = 0;
  std::uint64_t records_of_other_years = 0;
};

LogHistory log_history(TextFile& log);
