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

// The fields of a record that the passes read.
struct Record {
  i32 month;
  i32 fee;
  i32 start_hour;
  i32 hours;    // the session's length: hours,
  i32 minutes;  // minutes
  i32 seconds;  // and seconds
};

// What one session of a month adds to the month's totals: the one place that counts a session,
// for the walk and for the second pass alike.
void add_session(MonthTally& tally, const Record& session) {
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

// The first pass, record `k`: its fee goes to its month; the pass ends with the first fee that
// reads 0. `month_read` is set to the record's month, which the second pass reads the same.
Step take_phone_charge(const TallyMonths& months, TextFile& log, std::uint64_t k,
                       FieldRead& month_read, i32& fee) {
  fee = read_field(log, k, kFeeField).value;
  month_read = read_field(log, k, kMonthField);
  if (log.failed) return Step::unreadable;
  if (MonthTally* tally = month_tally(wrap::to16(month_read.value), months)) {
    tally->phone_charge = wrap::add(tally->phone_charge, fee);
  }
  return fee == 0 ? Step::ended : Step::next;
}

// The second pass, record `k`, whose month is `month_read`: a record of either month counts its
// session; the pass ends with the first record at which its last read runs into the end of the
// data, the month's for a record of any other month, the seconds' for one of either month.
// `session` is set to the session counted.
Step take_session(const TallyMonths& months, TextFile& log, std::uint64_t k,
                  const FieldRead& month_read, Record& session) {
  if (log.failed) return Step::unreadable;
  if (month_read.kept == 0) return Step::ended;  // wholly past the data
  MonthTally* tally = month_tally(wrap::to16(month_read.value), months);
  if (tally == nullptr) return month_read.ran_into_end ? Step::ended : Step::next;
  session.hours = read_field(log, k, kLengthHoursField).value;
  session.minutes = read_field(log, k, kLengthMinutesField).value;
  session.start_hour = read_field(log, k, kStartHourField).value;
  const FieldRead seconds = read_field(log, k, kLengthSecondsField);
  session.seconds = seconds.value;
  if (log.failed) return Step::unreadable;
  add_session(*tally, session);
  return seconds.ran_into_end ? Step::ended : Step::next;
}

// A field of a record that records_held gave, read in place: true, with the value that read_field
// gives, when the field is spaces then digits; false for any other text ("\r5"), which must be
// read with read_field.
template <FieldSpec field>
constexpr bool field_in_place(const char* record_bytes, wrap::i32& value) {
  static_assert(field.offset >= kFieldsStart && field.offset + field.width <= kFieldsEnd,
                "records_held vouches only for the bytes from the month to the fee");
  return spaces_then_digits({record_bytes + field.offset, field.width}, value);
}

// A record that records_held gave, read in place in two steps: its month and fee, which every
// record needs, and the fields of its session, which only a record of either month needs. Each
// gives true when its fields are in the shapes the dial-up program writes (field_in_place).
bool charge_in_place(const char* bytes, Record& r) {
  return field_in_place<kMonthField>(bytes, r.month) && field_in_place<kFeeField>(bytes, r.fee);
}

bool session_in_place(const char* bytes, Record& r) {
  return field_in_place<kStartHourField>(bytes, r.start_hour) &&
         field_in_place<kLengthHoursField>(bytes, r.hours) &&
         field_in_place<kLengthMinutesField>(bytes, r.minutes) &&
         field_in_place<kLengthSecondsField>(bytes, r.seconds);
}

}  // namespace

PassResult tally_phone_charges(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                               MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  for (std::uint64_t k = 0;; ++k) {
    FieldRead month_read;
    i32 fee;
    const Step step = take_phone_charge(months, log, k, month_read, fee);
    if (step != Step::next) return stopped(step, k);
  }
}

PassResult tally_sessions(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                          MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  for (std::uint64_t k = 0;; ++k) {
    Record session{};
    const Step step = take_session(months, log, k, read_field(log, k, kMonthField), session);
    if (step != Step::next) return stopped(step, k);
  }
}

// The walk takes each record once for both passes, in order. A record that a buffer holds with
// its fields in the dial-up program's shapes is read in place: none of its reads can run into the
// end of the data, so the second pass goes on after it. A record of either month adds to its
// month's totals; a record of any other month costs no more than a look at its month and fee. Any
// other record is read field by field as each pass alone reads it, which also moves the buffers on.
//
// That changes no value: every field is read at its own offset, and the log does not change while
// it is read. A read error ends the pass that meets it where that pass alone would have met it:
// the reader fills a buffer from the record that a read first needs outside both, which is the
// same record for the walk as for each pass alone, and at each record the first pass reads
// before the second. (Where CR bytes carry a read past the end of its record, a fill can start at
// another record than it would for a pass alone.) The records that take what the record before
// them read make no read: a pass alone would find what their reads need held, as the reads of
// the record before left it.
LogTally tally_log(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                   MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  LogTally result{{PassStatus::ok, 0}, {PassStatus::ok, 0}};
  bool charges_go_on = true;  // the first pass has not ended
  std::uint64_t k = 0;
  for (;; ++k) {  // while the second pass goes on
    const char* record = nullptr;
    const std::uint64_t in_place = records_held(log, k, record);
    for (std::uint64_t i = 0; i < in_place; ++i, ++k, record += kRecordSize) {
      Record fields;
      if (!charge_in_place(record, fields)) break;
      if (MonthTally* tally = month_tally(wrap::to16(fields.month), months)) {
        if (!session_in_place(record, fields)) break;
        if (charges_go_on) tally->phone_charge = wrap::add(tally->phone_charge, fields.fee);
        add_session(*tally, fields);
      }
      if (charges_go_on && fields.fee == 0) {  // the first pass ends with this record
        result.charges = stopped(Step::ended, k);
        charges_go_on = false;
      }
    }
    // Record k field by field.
    FieldRead month_read;
    i32 fee = 0;
    if (charges_go_on) {
      const Step first = take_phone_charge(months, log, k, month_read, fee);
      if (first != Step::next) {
        result.charges = stopped(first, k);
        charges_go_on = false;
      }
    } else {
      month_read = read_field(log, k, kMonthField);
    }
    Record session{};
    const Step second = take_session(months, log, k, month_read, session);
    if (second != Step::next) {
      result.sessions = stopped(second, k);
      break;
    }
    // The records after k whose fields lie, as k's do, in one long run of CRs read what k read,
    // each read passing over CRs to the run's end: each pass takes them as it took k and goes on
    // (a fee of 0 or a read that ran into the end of the data would have ended it at k).
    const std::uint64_t alike = records_alike(log, k);
    if (MonthTally* tally = month_tally(wrap::to16(month_read.value), months)) {
      for (std::uint64_t i = 0; i < alike; ++i) {
        if (charges_go_on) tally->phone_charge = wrap::add(tally->phone_charge, fee);
        add_session(*tally, session);
      }
    }
    k += alike;
  }
  // The first pass on its own, once the second has ended.
  while (charges_go_on) {
    ++k;
    FieldRead month_read;
    i32 fee;
    const Step first = take_phone_charge(months, log, k, month_read, fee);
    if (first != Step::next) {
      result.charges = stopped(first, k);
      charges_go_on = false;
    }
  }
  return result;
}
