/*
 * Adds the log's figures to two month totals that the caller owns, one pass at a time or both in
 * one walk. TwoMonths picks the totals for a record's month, and the steps in walk add to them and
 * say when to stop. Nothing here clears the totals, so they must start at zero.
 */
#include "tally/tally.h"

#include "tally/walk.h"

using wrap::i16;

namespace {

// Where a record's figures go in the report: to the selected month or the month before it.
struct TwoMonths {
  static constexpr bool kYear = false;
  i16 selected;
  i16 previous;
  MonthTally& this_month;
  MonthTally& last_month;

  MonthTally* of(i16 month) const {
    // A third month gives null, which the steps count nowhere; were both months equal, the
    // selected one would take everything.
    return month == selected ? &this_month : month == previous ? &last_month : nullptr;
  }
  template <class Reads>
  MonthTally* totals(Reads&, const FieldRead& month_read) const {
    return of(wrap::to16(month_read.value));
  }
};

}  // namespace

PassResult tally_phone_charges(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                               MonthTally& last_month) {
  const TwoMonths months{selected, previous, this_month, last_month};
  for (std::uint64_t k = 0;; ++k) {
    walk::FieldByField reads{log, k};
    // A failed read needs no check here: the step tests for it before adding anything.
    const FieldRead month_read = reads.read<kMonthField>();
    const walk::Step step = walk::take_phone_charge(reads, months.totals(reads, month_read));
    // k counts from 0, so a zero fee in record 3 reports 4 records.
    if (step != walk::Step::next) return walk::stopped(step, k);
  }
}

PassResult tally_sessions(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                          MonthTally& last_month) {
  const TwoMonths months{selected, previous, this_month, last_month};
  for (std::uint64_t k = 0;; ++k) {
    walk::FieldByField reads{log, k};
    const FieldRead month_read = reads.read<kMonthField>();
    const walk::Step step =
        walk::take_session(reads, month_read, months.totals(reads, month_read));
    if (step != walk::Step::next) return walk::stopped(step, k);
  }
}

LogTally tally_log(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                   MonthTally& last_month) {
  TwoMonths months{selected, previous, this_month, last_month};
  // The walk gets a copy of months, whose references still reach the caller's totals.
  return walk::walk_log(log, months);
}
