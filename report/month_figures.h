// The figures of a run that the console report and the summary data file show: the month
// reported, its day divisor, both months' totals and whether there is a previous month to compare
// with. The run fills them in as it goes (its RunState holds them) and hands them to print_report
// and write_summary.
#pragma once

#include "tally/tally.h"
#include "tally/wrap.h"

struct MonthFigures {
  wrap::i16 selected_month = 0;  // the month reported; its range is not checked
  wrap::i16 day_divisor = 0;     // today for the current month, otherwise 31
  MonthTally this_month;
  MonthTally last_month;
  bool no_previous = false;  // last month has no service charge: nothing to compare with
};
