// The two passes over the session log that add up the selected month and the month before it.
#pragma once

#include <cstdint>

#include "tally/log_file.h"
#include "tally/wrap.h"

// One month's totals.
struct MonthTally {
  wrap::i32 phone_charge = 0;    // yen, first pass
  wrap::i32 call_minutes = 0;    // minutes, second pass
  wrap::i32 service_charge = 0;  // yen, second pass: 20 yen a billed minute
  wrap::i32 logins = 0;          // sessions, second pass
  wrap::i32 early_logins = 0;    // sessions begun from 3 to 11 o'clock, second pass
};

enum class PassStatus {
  ok,
  unreadable,  // the log could not be read: no total of this pass may be used
};

struct PassResult {
  PassStatus status;
  std::uint64_t records;  // records looked at, the last one included
};

// First pass: the telephone charges, record by record until the first whose fee reads 0.
PassResult tally_phone_charges(TextFile& log, wrap::i16 selected, wrap::i16 previous,
                               MonthTally& this_month, MonthTally& last_month);

// Second pass: call minutes, service charge, logins and early logins of every record of either
// month, to the end of the data.
PassResult tally_sessions(TextFile& log, wrap::i16 selected, wrap::i16 previous,
                          MonthTally& this_month, MonthTally& last_month);

// The minutes the online service charges for a session: the call minutes less one when the
// seconds are below 38, except that a single call minute stays 1.
wrap::i32 billed_minutes(wrap::i32 call_minutes, wrap::i32 length_seconds);

inline constexpr wrap::i32 kYenPerBilledMinute = 20;

// The month before `month`: 12 before 1, otherwise one less (so 0 gives -1 and 13 gives 12).
constexpr wrap::i16 month_before(wrap::i16 month) {
  return month == 1 ? wrap::i16{12} : wrap::sub16(month, 1);
}
