// The state of one run, from finding the log to the last line of the report.
#pragma once

#include "report/month_report.h"
#include "tally/log_file.h"
#include "tally/wrap.h"

struct RunState {
  wrap::i16 current_month = 0;   // month of the local date, read once
  wrap::i16 today = 0;           // day of the month of the local date, read once
  wrap::i16 previous_month = 0;  // the month before the selected one: 12 before 1
  // The selected month, the day divisor, both months' totals and the no-previous flag: what the
  // report and the summary read.
  MonthReport report;
  TextFile log;  // open, read-only, for the whole run
};
