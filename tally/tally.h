// The two passes over the session log that add up the selected month and the month before it.
//
// The first pass adds up the telephone charges and ends after the first record whose fee reads 0;
// the second adds up the sessions (call minutes, service charge, logins, early logins) and ends at
// its own end of the data, before or after the first's. Their rule is stated once, in their steps
// (tally/walk.h). A run makes both in one walk over the log (tally_log), which reads every record
// once; each pass alone is the reference the walk is held to. A record's figures go to the
// selected month when its month reads so, to the month before when it reads that, and nowhere
// else.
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
  friend bool operator==(const MonthTally&, const MonthTally&) = default;
};

enum class PassStatus {
  ok,
  unreadable,  // the log could not be read: no total of this pass may be used
};

struct PassResult {
  PassStatus status;
  std::uint64_t records;  // records looked at, the last one included
  friend bool operator==(const PassResult&, const PassResult&) = default;
};

// The first pass alone, from record 0: the fee of each record goes to its month, up to and with
// the first fee that reads 0.
PassResult tally_phone_charges(TextFile& log, wrap::i16 selected, wrap::i16 previous,
                               MonthTally& this_month, MonthTally& last_month);

// The second pass alone, from record 0: each record of either month adds its call minutes, service
// charge, login and early login; the pass ends with the first record at which its last read runs
// into the end of the data.
PassResult tally_sessions(TextFile& log, wrap::i16 selected, wrap::i16 previous,
                          MonthTally& this_month, MonthTally& last_month);

struct LogTally {
  PassResult charges;   // the first pass, tally_phone_charges
  PassResult sessions;  // the second pass, tally_sessions
};

// Both passes in one walk from record 0, which reads the log once: gives what the two passes give
// one after the other. Once the log cannot be read, each pass that takes another record ends
// unreadable; a pass that had ended before keeps its totals.
LogTally tally_log(TextFile& log, wrap::i16 selected, wrap::i16 previous, MonthTally& this_month,
                   MonthTally& last_month);

// The minutes the online service charges for a session: the call minutes less one when the
// seconds are below 38, except that a single call minute stays 1.
constexpr wrap::i32 billed_minutes(wrap::i32 call_minutes, wrap::i32 length_seconds) {
  if (call_minutes == 1) return 1;
  return wrap::sub(call_minutes, length_seconds < 38 ? 1 : 0);
}

inline constexpr wrap::i32 kYenPerBilledMinute = 20;

// The month before `month`: 12 before 1, otherwise one less (so 0 gives -1 and 13 gives 12).
constexpr wrap::i16 month_before(wrap::i16 month) {
  return month == 1 ? wrap::i16{12} : wrap::sub16(month, 1);
}
