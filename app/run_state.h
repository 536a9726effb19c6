// The state of one run, from finding the log to the last line of the report.
#pragma once

#include "tally/log_file.h"
#include "tally/tally.h"
#include "tally/wrap.h"

struct RunState {
  wrap::i16 current_month = 0;   // month of the local date, read once
  wrap::i16 today = 0;           // day of the month of the local date, read once
  wrap::i16 selected_month = 0;  // the month reported; its range is not checked
  wrap::i16 previous_month = 0;  // the month before it: 12 before 1
  wrap::i16 day_divisor = 0;     // today for the current month, otherwise 31
  MonthTally this_month;
  MonthTally last_month;
  bool no_previous = false;  // last month has no service charge: nothing to compare with
  TextFile log;              // open, read-only, for the whole run
};
