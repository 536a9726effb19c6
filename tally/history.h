// The history of the log: every year and month that its records hold, each with the report's five
// figures (telephone charges, call minutes, service charge, logins, early logins).
//
// The rule: the history is the report's walk over the log (tally/walk.h), the same two passes
// with the same reads, the same arithmetic and each the same end, but for where a record's
// figures go. In the report they go to the selected month or the month before; in the history,
// to the month of the record's year, for a record whose month reads 1 to 12. The year is the
// record's first field, 4 characters at offset 0 ("1996"), read as every field is read (the
// text-stream rules, then leading_int), and only for a record whose month reads 1 to 12. A
// record whose month reads anything else goes to no month (as a record of neither month goes
// nowhere in the report): its fee counts nowhere, its session is not read, and it ends the second
// pass when its month read runs into the end of the data. A year-month is present when the walk
// took a record of it.
//
// So where every record holds a month from 1 to 12, as in every log the dial-up program writes,
// the months M of all the years add up, figure by figure, to what the report of month M gives for
// it, since both passes take the same records and each record's figures go to its month. A
// damaged log can make them differ where the second pass ends at another record (a record of a
// month 1 to 12 but neither M nor the month before ends the report's second pass when its month
// read runs into the end of the data, as with a Ctrl-Z in the month, and the history's only when
// its seconds read does; the end of the file ends both there), where a record's year finds no
// room in the table, and where a read error meets the one and not the other (docs/design.md
// lists them).
//
// The years are kept in a small table, in order, at most kHistoryYears of them, the first met:
// a log of random bytes holds thousands of "years". What does not fit is counted, as are the
// records of no month, so that a reader of the history can say so.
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

enum class HistoryStatus {
  ok,
  unreadable,  // the log could not be read: no figure of the history may be used
};

struct LogHistory {
  HistoryStatus status = HistoryStatus::ok;
  LogTally passes{};               // how each pass ended
  std::vector<HistoryYear> years;  // in the years' order, at most kHistoryYears
  // Records taken that are in no month of the history: their month outside 1 to 12 (the record
  // past the end of the data aside, whose month read keeps nothing), or their year past the
  // table's room.
  std::uint64_t records_of_no_month = 0;
  std::uint64_t records_of_other_years = 0;
};

// The history of the log, in one walk from its first record.
LogHistory log_history(TextFile& log);
