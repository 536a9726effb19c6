#include "tally/tally.h"

#include "tally/leading_int.h"

using wrap::i16;
using wrap::i32;

namespace {

// The two months a pass adds up, and the totals it adds to.
struct TallyMonths {
  i16 selected;
  i16 previous;
  MonthTally& this_month;
  MonthTally& last_month;
};

MonthTally* month_tally(i16 month, const TallyMonths& months) {
  return month == months.selected   ? &months.this_month
         : month == months.previous ? &months.last_month
                                    : nullptr;
}

// The fields of a session that the second pass reads.
struct Session {
  i32 start_hour;
  i32 hours;    // the session's length: hours,
  i32 minutes;  // minutes
  i32 seconds;  // and seconds
};

// What one session of a month adds to the month's totals: the one place that counts a session,
// for the walk and for the second pass alike.
void add_session(MonthTally& tally, const Session& session) {
  const i32 call_minutes = wrap::add(wrap::add(wrap::mul(session.hours, 60), session.minutes), 1);
  const i32 billed = billed_minutes(call_minutes, session.seconds);
  const i16 start_hour = wrap::to16(session.start_hour);
  tally.call_minutes = wrap::add(tally.call_minutes, call_minutes);
  tally.service_charge = wrap::add(tally.service_charge, wrap::mul(billed, kYenPerBilledMinute));
  tally.logins = wrap::add(tally.logins, 1);
  tally.early_logins = wrap::add(tally.early_logins, start_hour > 2 && start_hour < 12 ? 1 : 0);
}

// What a pass gives after taking a record.
enum class Step {
  next,        // the pass goes on to the next record
  ended,       // the pass ended with this record
  unreadable,  // the log could not be read: the pass ends here, its totals unusable
};

PassResult stopped(Step step, std::uint64_t k) {
  return {step == Step::unreadable ? PassStatus::unreadable : PassStatus::ok, k + 1};
}

// How a pass reads the fields of record `k`. The passes alone read them field by field
// (read_field). The walk reads a record in place, from the buffer, when the buffer holds it with
// every field it needs in the shape the dial-up program writes (spaces then digits:
// spaces_then_digits), since read_field would read those very bytes and no read of them can run
// into the end of the data or fail; any other record it reads field by field.
struct FieldByField {
  TextFile& log;
  std::uint64_t k;
  template <FieldSpec field>
  FieldRead read() {
    return read_field(log, k, field);
  }
  bool failed() const { return log.failed; }
};

struct InPlace {
  std::uint64_t k;
  i32 month = 0, fee = 0;
  Session session{};  // read only for a record of either month, whose session counts
  template <FieldSpec field>
  FieldRead read() const {
    return {value<field>(), field.width, false};
  }
  template <FieldSpec field>
  i32 value() const {
    if constexpr (field == kMonthField) return month;
    if constexpr (field == kFeeField) return fee;
    if constexpr (field == kStartHourField) return session.start_hour;
    if constexpr (field == kLengthHoursField) return session.hours;
    if constexpr (field == kLengthMinutesField) return session.minutes;
    if constexpr (field == kLengthSecondsField) return session.seconds;
  }
  bool failed() const { return false; }
};

// A field of `record`'s bytes in place: true, with its value, when it is spaces then digits.
template <FieldSpec field>
bool in_place(const char* record, i32& value) {
  static_assert(field.offset + field.width <= kFieldsEnd, "held_record holds up to the fee");
  return spaces_then_digits({record + field.offset, field.width}, value);
}

// The first pass, one record, whose figures go to `tally` (none for a record of neither month):
// its fee; the pass ends with the first fee that reads 0.
template <class Reads>
Step take_phone_charge(Reads& reads, MonthTally* tally) {
  const i32 fee = reads.template read<kFeeField>().value;
  if (reads.failed()) return Step::unreadable;
  if (tally != nullptr) tally->phone_charge = wrap::add(tally->phone_charge, fee);
  return fee == 0 ? Step::ended : Step::next;
}

// The second pass, one record, whose month is `month_read` and whose figures go to `tally`: a
// record of either month counts its session; the pass ends with the first record at which its
// last read runs into the end of the data, the month's for a record of neither month, the
// seconds' for one of either month.
template <class Reads>
Step take_session(Reads& reads, const FieldRead& month_read, MonthTally* tally) {
  if (reads.failed()) return Step::unreadable;
  if (month_read.kept == 0) return Step::ended;  // wholly past the data
  if (tally == nullptr) return month_read.ran_into_end ? Step::ended : Step::next;
  Session session;
  session.hours = reads.template read<kLengthHoursField>().value;
  session.minutes = reads.template read<kLengthMinutesField>().value;
  session.start_hour = reads.template read<kStartHourField>().value;
  const FieldRead seconds = reads.template read<kLengthSecondsField>();
  session.seconds = seconds.value;
  if (reads.failed()) return Step::unreadable;
  add_session(*tally, session);
  return seconds.ran_into_end ? Step::ended : Step::next;
}

// Where the walk stands: which passes go on, and how those that ended ended.
struct Walk {
  LogTally result{{PassStatus::ok, 0}, {PassStatus::ok, 0}};
  bool charges_go_on = true;
  bool sessions_go_on = true;
};

// One record, for each pass that goes on, the first before the second: its month read, and where
// its figures go.
template <class Reads>
void take_record(Walk& walk, Reads& reads, const FieldRead& month_read, MonthTally* tally) {
  if (walk.charges_go_on) {
    const Step first = take_phone_charge(reads, tally);
    if (first != Step::next) {
      walk.result.charges = stopped(first, reads.k);
      walk.charges_go_on = false;
    }
  }
  if (walk.sessions_go_on) {
    const Step second = take_session(reads, month_read, tally);
    if (second != Step::next) {
      walk.result.sessions = stopped(second, reads.k);
      walk.sessions_go_on = false;
    }
  }
}

}  // namespace

PassResult tally_phone_charges(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                               MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  for (std::uint64_t k = 0;; ++k) {
    FieldByField reads{log, k};
    const FieldRead month_read = reads.read<kMonthField>();
    const Step step = take_phone_charge(reads, month_tally(wrap::to16(month_read.value), months));
    if (step != Step::next) return stopped(step, k);
  }
}

PassResult tally_sessions(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                          MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  for (std::uint64_t k = 0;; ++k) {
    FieldByField reads{log, k};
    const FieldRead month_read = reads.read<kMonthField>();
    const Step step =
        take_session(reads, month_read, month_tally(wrap::to16(month_read.value), months));
    if (step != Step::next) return stopped(step, k);
  }
}

// The walk: one loop over the records, each taken once, in place or field by field, by the passes'
// own steps, until both passes have ended. It reads what each pass alone reads, so it changes no
// value. A read error ends the first pass where that pass alone meets it: its reads of a record,
// the month and the fee, reach every byte that a read of the record reaches. It ends the second
// where that pass alone meets it too, unless the first pass has met one before (the second then
// ends unreadable with it, and a run uses neither). (The reader fills its buffer from the record
// that holds the first byte a read needs; where CRs carry a read past the end of its record, a
// pass alone may fill from another record than the walk, and meet a read error of a part of the
// file at another record.)
LogTally tally_log(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                   MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  Walk walk;
  const char* bytes = nullptr;  // record k's bytes in the buffer, which holds `held` records from k
  std::uint64_t held = 0;
  for (std::uint64_t k = 0; walk.charges_go_on || walk.sessions_go_on; ++k) {
    if (held == 0) held = records_held(log, k, bytes);
    InPlace plain{k};
    MonthTally* tally = nullptr;
    if (held > 0 && in_place<kMonthField>(bytes, plain.month) &&
        in_place<kFeeField>(bytes, plain.fee) &&
        ((tally = month_tally(wrap::to16(plain.month), months)) == nullptr ||
         (in_place<kStartHourField>(bytes, plain.session.start_hour) &&
          in_place<kLengthHoursField>(bytes, plain.session.hours) &&
          in_place<kLengthMinutesField>(bytes, plain.session.minutes) &&
          in_place<kLengthSecondsField>(bytes, plain.session.seconds)))) {
      take_record(walk, plain, plain.read<kMonthField>(), tally);
      --held;
      bytes += kRecordSize;
    } else {
      FieldByField reads{log, k};
      const FieldRead month_read = reads.read<kMonthField>();
      take_record(walk, reads, month_read, month_tally(wrap::to16(month_read.value), months));
      held = 0;  // the reads may have filled the buffer
    }
  }
  return walk.result;
}
