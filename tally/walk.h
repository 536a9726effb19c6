// The walk over the log and the passes' steps, for the report's tally (tally/tally.cc) and the
// history (tally/history.cc), which differ only in where a record's figures go. Included by those
// two files alone.
//
// The passes' rule, stated here once, in their steps: the first pass takes each record's fee,
// which goes to the record's totals, and ends with the first fee that reads 0. The second takes
// each record's session, which a record with totals adds to them (add_session); it ends with the
// first record at which its last read runs into the end of the data: the month's for a record
// without totals, the seconds' for one with. A record whose month read keeps nothing lies wholly
// past the data and ends it at once. A read that fails ends the pass unreadable.
//
// The walk takes each record once, for each pass that goes on, the first before the second,
// until both have ended: one loop over the records, which reads the log once. A record that the
// buffer holds with every field it needs in the dial-up program's shape (spaces then digits) is
// read in place, since the text-stream reads would read those very bytes and none of them can
// run into the end of the data or fail; any other record is read field by field, as each pass
// alone reads it (read_field). So the walk changes no value. A read error ends the first pass
// where that pass alone meets it: its reads of a record, the month and the fee, reach every byte
// that a read of the record reaches. It ends the second where that pass alone meets it too,
// unless the first has met one before (the second then ends unreadable with it, and a run uses
// neither). (The reader fills its buffer from the record that holds the first byte a read needs;
// where CRs carry a read past the end of its record, a pass alone may fill from another record
// than the walk, and meet a read error of a part of the file at another record.)
//
// Where a record's figures go is the walk's one parameter, `Where`:
//   static constexpr bool kYear: whether it reads the record's year; the walk then reads a record
//     in place only with its year in the dial-up program's shape too.
//   template <class Reads> MonthTally* totals(Reads& reads, const FieldRead& month_read): the
//     totals that the record's figures go to, or none, given its month; it may read the year
//     through `reads`. Asked once for a record, or twice for one that the walk first found in
//     place and then reads field by field, with the same answer: only after an answer of
//     totals, whose session was not in place, so that a Where may count the records that go
//     nowhere (as the history does) and count each once.
#pragma once

#include <cstdint>
#include <cstring>

#include "tally/leading_int.h"
#include "tally/log_file.h"
#include "tally/tally.h"
#include "tally/wrap.h"

namespace walk {

using wrap::i16;
using wrap::i32;

// The fields of a session that the second pass reads.
struct Session {
  i32 start_hour;
  i32 hours;    // the session's length: hours,
  i32 minutes;  // minutes
  i32 seconds;  // and seconds
};

// What one session adds to its totals: the one place that counts a session.
inline void add_session(MonthTally& tally, const Session& session) {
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

inline PassResult stopped(Step step, std::uint64_t k) {
  return {step == Step::unreadable ? PassStatus::unreadable : PassStatus::ok, k + 1};
}

// How a pass reads the fields of record `k`: field by field (read_field), as the passes alone
// read every record; or in place, from values that the walk took from the buffer.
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
  i32 year = 0, month = 0, fee = 0;  // the year only for a Where that reads it
  Session session{};  // only for a record with totals, the one whose session counts
  template <FieldSpec field>
  FieldRead read() const {
    return {value<field>(), field.width, false};
  }
  template <FieldSpec field>
  i32 value() const {
    if constexpr (field == kYearField) return year;
    if constexpr (field == kMonthField) return month;
    if constexpr (field == kFeeField) return fee;
    if constexpr (field == kStartHourField) return session.start_hour;
    if constexpr (field == kLengthHoursField) return session.hours;
    if constexpr (field == kLengthMinutesField) return session.minutes;
    if constexpr (field == kLengthSecondsField) return session.seconds;
  }
  bool failed() const { return false; }
};

// A field of `record`'s bytes, held, in place: true, with its value, when it is spaces then
// digits.
template <FieldSpec field>
bool in_place(const char* record, i32& value) {
  static_assert(field.offset + field.width <= kFieldsEnd, "records_held holds up to the fee");
  return spaces_then_digits({record + field.offset, field.width}, value);
}

// The year in place, for a Where that reads it, as in_place reads it: the bytes of the year read
// in place last are kept with its value, since the next record's are most likely the same.
struct LastYear {
  char bytes[kYearField.width] = {};
  i32 value = 0;
  bool kept = false;
};

inline bool year_in_place(const char* record, i32& value, LastYear& last) {
  const char* text = record + kYearField.offset;
  if (last.kept && std::memcmp(text, last.bytes, sizeof last.bytes) == 0) {
    value = last.value;
    return true;
  }
  if (!in_place<kYearField>(record, value)) return false;
  std::memcpy(last.bytes, text, sizeof last.bytes);
  last.value = value;
  last.kept = true;
  return true;
}

// The first pass, one record, whose figures go to `tally` (or nowhere): its fee; the pass ends
// with the first fee that reads 0.
template <class Reads>
Step take_phone_charge(Reads& reads, MonthTally* tally) {
  const i32 fee = reads.template read<kFeeField>().value;
  if (reads.failed()) return Step::unreadable;
  if (tally != nullptr) tally->phone_charge = wrap::add(tally->phone_charge, fee);
  return fee == 0 ? Step::ended : Step::next;
}

// The second pass, one record, whose month is `month_read` and whose figures go to `tally`: a
// record with totals counts its session; the pass ends with the first record at which its last
// read runs into the end of the data, the month's for a record without totals, the seconds' for
// one with.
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

// One record, for each pass that goes on, the first before the second: its month read, and the
// totals its figures go to.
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

// Whether the record held at `bytes` has every field it needs in the dial-up program's shape:
// its month and fee (and its year, for a Where that reads it), and, for a record with totals,
// its session. Its values then are in `fields`, and `tally` is where its figures go.
template <class Where>
bool read_in_place(const char* bytes, Where& where, LastYear& last_year, InPlace& fields,
                   MonthTally*& tally) {
  if (!in_place<kMonthField>(bytes, fields.month) || !in_place<kFeeField>(bytes, fields.fee)) {
    return false;
  }
  if (Where::kYear && !year_in_place(bytes, fields.year, last_year)) return false;
  tally = where.totals(fields, fields.read<kMonthField>());
  if (tally == nullptr) return true;  // no session to read
  return in_place<kStartHourField>(bytes, fields.session.start_hour) &&
         in_place<kLengthHoursField>(bytes, fields.session.hours) &&
         in_place<kLengthMinutesField>(bytes, fields.session.minutes) &&
         in_place<kLengthSecondsField>(bytes, fields.session.seconds);
}

// The walk, from record 0, as the top of this file says.
template <class Where>
LogTally walk_log(TextFile& log, Where where) {
  Walk walk;
  const char* bytes = nullptr;  // record k's bytes in the buffer, which holds `held` records from k
  std::uint64_t held = 0;
  LastYear last_year;
  for (std::uint64_t k = 0; walk.charges_go_on || walk.sessions_go_on; ++k) {
    if (held == 0) held = records_held(log, k, bytes);
    InPlace fields{k};
    MonthTally* tally = nullptr;
    if (held > 0 && read_in_place(bytes, where, last_year, fields, tally)) {
      take_record(walk, fields, fields.read<kMonthField>(), tally);
      --held;
      bytes += kRecordSize;
    } else {
      FieldByField reads{log, k};
      const FieldRead month_read = reads.read<kMonthField>();
      take_record(walk, reads, month_read, where.totals(reads, month_read));
      held = 0;  // the reads may have filled the buffer
    }
  }
  return walk.result;
}

}  // namespace walk
