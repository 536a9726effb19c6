#include "tally/history.h"

#include <algorithm>

#include "tally/walk.h"

namespace {

// Where a record's figures go in the history: to its year's month, for a month 1 to 12.
struct YearsAndMonths {
  static constexpr bool kYear = true;
  LogHistory& history;
  // The year of the record before, where the next record's year most likely is, and its row (none
  // when the table has no room for it).
  wrap::i32 last_year = 0;
  HistoryYear* row = nullptr;
  bool found = false;  // last_year and row stand for a year looked for
  // The month marked present last: a run of records of one month marks it once, since a store at
  // every record would make each wait for the one before.
  MonthTally* last_marked = nullptr;

  template <class Reads>
  MonthTally* totals(Reads& reads, const FieldRead& month_read) {
    const wrap::i16 month = wrap::to16(month_read.value);
    if (month < 1 || month > 12) {
      if (month_read.kept > 0) ++history.records_of_no_month;
      return nullptr;
    }
    const wrap::i32 year = reads.template read<kYearField>().value;
    if (!found || year != last_year) {
      row = row_of(year);
      last_year = year;
      found = true;
    }
    if (row == nullptr) {
      ++history.records_of_other_years;
      return nullptr;
    }
    MonthTally* tally = &row->months[month - 1];
    if (tally != last_marked) {
      row->present = static_cast<std::uint16_t>(row->present | 1u << (month - 1));
      last_marked = tally;
    }
    return tally;
  }

  // The year's row in the table, made when there is room for it; none when there is not. A row
  // made moves the rows after it, whose places only this call hands out.
  HistoryYear* row_of(wrap::i32 year) {
    std::vector<HistoryYear>& years = history.years;
    auto at = std::lower_bound(years.begin(), years.end(), year,
                               [](const HistoryYear& y, wrap::i32 v) { return y.year < v; });
    if (at == years.end() || at->year != year) {
      if (years.size() == kHistoryYears) return nullptr;
      HistoryYear added;
      added.year = year;
      at = years.insert(at, added);
      last_marked = nullptr;
    }
    return &*at;
  }
};

}  // namespace

LogHistory log_history(TextFile& log) {
  LogHistory history;
  history.passes = walk::walk_log(log, YearsAndMonths{history});
  const bool readable = history.passes.charges.status == PassStatus::ok &&
                        history.passes.sessions.status == PassStatus::ok;
  history.status = readable ? HistoryStatus::ok : HistoryStatus::unreadable;
  return history;
}
