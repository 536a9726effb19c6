#include "tally/tally.h"

using wrap::i16;
using wrap::i32;

namespace {

MonthTally* month_tally(i16 month, const TallyMonths& months) {
  return month == months.selected   ? &months.this_month
         : month == months.previous ? &months.last_month
                                    : nullptr;
}

void add_phone_charge(i16 month, i32 fee, const TallyMonths& months) {
  if (MonthTally* tally = month_tally(month, months)) {
    tally->phone_charge = wrap::add(tally->phone_charge, fee);
  }
}

void add_session(MonthTally& tally, i32 hours, i32 minutes, i16 start_hour, i32 seconds) {
  const i32 call_minutes = wrap::add(wrap::add(wrap::mul(hours, 60), minutes), 1);
  // The hours and seconds of sessions follow no pattern: counted without a branch on them.
  const bool early = start_hour > 2 && start_hour < 12;
  tally.call_minutes = wrap::add(tally.call_minutes, call_minutes);
  tally.early_logins = wrap::add(tally.early_logins, early ? 1 : 0);
  tally.logins = wrap::add(tally.logins, 1);
  const i32 billed = billed_minutes(call_minutes, seconds);
  tally.service_charge = wrap::add(tally.service_charge, wrap::mul(billed, kYenPerBilledMinute));
}

// A pass takes a record that the buffer holds as plain text straight from it (plain_record,
// plain_field), and reads any other record field by field through read_field, which also moves
// the buffer on. Taking a record in place is in two halves, reading its fields and adding them,
// so that the walk can find that both passes can read a record before either adds anything.

// The first pass's fields of a record.
struct Charge {
  i32 fee;
  i16 month;
};

inline bool charge_in_place(const char* record, Charge& charge) {
  i32 month;
  if (!plain_field<kFeeField>(record, charge.fee) || !plain_field<kMonthField>(record, month)) {
    return false;
  }
  charge.month = wrap::to16(month);
  return true;
}

Step add_charge(const TallyMonths& months, const Charge& charge) {
  add_phone_charge(charge.month, charge.fee, months);
  return charge.fee == 0 ? Step::ended : Step::next;
}

// `month_read` is set to the record's month read, which the second pass reads the same.
Step phone_charge_by_fields(const TallyMonths& months, TextFile& log, std::uint64_t k,
                            FieldRead& month_read) {
  const i32 fee = read_field(log, k, kFeeField).value;
  month_read = read_field(log, k, kMonthField);
  if (log.failed) return Step::unreadable;
  return add_charge(months, {fee, wrap::to16(month_read.value)});
}

Step phone_charge_by_fields(const TallyMonths& months, TextFile& log, std::uint64_t k) {
  FieldRead month_read;
  return phone_charge_by_fields(months, log, k, month_read);
}

// The second pass's fields of a record: the other fields only for a record of either month.
struct Session {
  MonthTally* tally;  // the record's month, or null for any other month
  i32 hours, minutes, start_hour, seconds;
};

inline bool session_in_place(const TallyMonths& months, const char* record, Session& session) {
  i32 month;
  if (!plain_field<kMonthField>(record, month)) return false;
  session.tally = month_tally(wrap::to16(month), months);
  return session.tally == nullptr || (plain_field<kLengthHoursField>(record, session.hours) &&
                                      plain_field<kLengthMinutesField>(record, session.minutes) &&
                                      plain_field<kStartHourField>(record, session.start_hour) &&
                                      plain_field<kLengthSecondsField>(record, session.seconds));
}

// Plain fields never run into the end of the data: the pass goes on.
void add_session_in_place(const Session& session) {
  if (session.tally != nullptr) {
    add_session(*session.tally, session.hours, session.minutes, wrap::to16(session.start_hour),
                session.seconds);
  }
}

// The second pass's step after the record's month read.
Step session_by_fields(const TallyMonths& months, TextFile& log, std::uint64_t k,
                       const FieldRead& month_read) {
  if (log.failed) return Step::unreadable;
  if (month_read.kept == 0) return Step::ended;  // wholly past the data
  MonthTally* tally = month_tally(wrap::to16(month_read.value), months);
  if (tally == nullptr) return month_read.ran_into_end ? Step::ended : Step::next;
  const i32 hours = read_field(log, k, kLengthHoursField).value;
  const i32 minutes = read_field(log, k, kLengthMinutesField).value;
  const i16 start_hour = wrap::to16(read_field(log, k, kStartHourField).value);
  const FieldRead seconds = read_field(log, k, kLengthSecondsField);
  if (log.failed) return Step::unreadable;
  add_session(*tally, hours, minutes, start_hour, seconds.value);
  return seconds.ran_into_end ? Step::ended : Step::next;
}

// Both passes' fields of a record, for the walk: the month and fee are read once for both, the
// other fields only for a record of either month.
struct Record {
  MonthTally* tally;  // the record's month, or null for any other month
  i32 fee;            // for a record of any other month, 0 or not: only that counts
  i32 hours, minutes, start_hour, seconds;
};

// The month's field as two_bytes gives it when it holds `month` in two digits ("05"); for a month
// of more digits or below 0, "::", which no two digits give (and which none_is takes).
std::uint16_t two_digit_month(i16 month) {
  if (month < 0 || month > 99) return two_bytes("::");
  const char text[2] = {static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10)};
  return two_bytes(text);
}

// The two months' fields in two digits, as two_digit_month gives them.
struct MonthTexts {
  std::uint16_t selected;
  std::uint16_t previous;
};

// A record of either month as the dial-up program writes it: the month and the session's four
// fields in two digits each, the fee spaces then digits. Its fields are read with one look at
// their shape; any other record is left to record_in_place.
inline bool session_record_in_place(const TallyMonths& months, MonthTexts texts,
                                    const char* record, Record& fields) {
  const std::uint16_t month = two_bytes(field_bytes<kMonthField>(record));
  fields.tally = month == texts.selected   ? &months.this_month
                 : month == texts.previous ? &months.last_month
                                           : nullptr;
  if (fields.tally == nullptr) return false;
  const std::uint64_t session = four_words(two_bytes(field_bytes<kStartHourField>(record)),
                                           two_bytes(field_bytes<kLengthHoursField>(record)),
                                           two_bytes(field_bytes<kLengthMinutesField>(record)),
                                           two_bytes(field_bytes<kLengthSecondsField>(record)));
  // Bytes of the month that match "::" (a month of no two digits) are no month: two_digits says so.
  const bool month_digits = two_digits(month), session_digits = all_two_digits(session);
  if (!(month_digits & session_digits) || !plain_field<kFeeField>(record, fields.fee)) {
    return false;
  }
  const std::uint64_t values = two_digit_values(session);
  fields.start_hour = static_cast<i32>(values & 0xFF);
  fields.hours = static_cast<i32>((values >> 16) & 0xFF);
  fields.minutes = static_cast<i32>((values >> 32) & 0xFF);
  fields.seconds = static_cast<i32>(values >> 48);
  return true;
}

inline bool record_in_place(const TallyMonths& months, const char* record, Record& fields) {
  i32 month;
  if (!plain_field<kMonthField>(record, month)) return false;
  fields.tally = month_tally(wrap::to16(month), months);
  if (fields.tally == nullptr) {
    // Of a record of any other month the first pass needs only whether its fee reads 0.
    i32 fee;
    if (!plain_field<kFeeField>(record, fee)) return false;
    fields.fee = fee == 0 ? 0 : 1;
    return true;
  }
  return plain_field<kFeeField>(record, fields.fee) &&
         plain_field<kLengthHoursField>(record, fields.hours) &&
         plain_field<kLengthMinutesField>(record, fields.minutes) &&
         plain_field<kStartHourField>(record, fields.start_hour) &&
         plain_field<kLengthSecondsField>(record, fields.seconds);
}

// Most records of a log are of neither month, with the month in two digits and a fee that does
// not read 0, as the dial-up program writes them: neither pass adds anything for them and the
// first does not end. The walk passes over those with one look at the two fields, four records at
// a time where it can, and gives the first record from `record` on that is not such.
inline bool other_month(const char* record, MonthTexts texts) {
  const std::uint16_t month = two_bytes(field_bytes<kMonthField>(record));
  const bool digits = two_digits(month);
  const bool fee = spaces_then_nonzero_digits(field_bytes<kFeeField>(record));
  return (month != texts.selected) & (month != texts.previous) & digits & fee;
}

inline bool four_other_months(const char* record, MonthTexts texts) {
  auto month = [record](int i) {
    return two_bytes(field_bytes<kMonthField>(record + i * kRecordSize));
  };
  auto fee = [record](int i) { return field_bytes<kFeeField>(record + i * kRecordSize); };
  const std::uint64_t months = four_words(month(0), month(1), month(2), month(3));
  // Worked out whole, without a branch between the checks.
  const bool digits = all_two_digits(months);
  const bool not_selected = none_is(months, texts.selected);
  const bool not_previous = none_is(months, texts.previous);
  const bool first_fees = both_spaces_then_nonzero_digits(fee(0), fee(1));
  const bool last_fees = both_spaces_then_nonzero_digits(fee(2), fee(3));
  return digits & not_selected & not_previous & first_fees & last_fees;
}

const char* pass_other_months(const char* record, const char* end, MonthTexts texts) {
  for (;;) {
    while (static_cast<std::uint64_t>(end - record) >= 4 * kRecordSize &&
           four_other_months(record, texts)) {
      record += 4 * kRecordSize;
    }
    if (record == end || !other_month(record, texts)) return record;
    record += kRecordSize;
  }
}

// What both passes add for a record read in place; the second pass goes on after it.
void add_in_place(const Record& fields) {
  if (MonthTally* tally = fields.tally) {
    tally->phone_charge = wrap::add(tally->phone_charge, fields.fee);
    add_session(*tally, fields.hours, fields.minutes, wrap::to16(fields.start_hour),
                fields.seconds);
  }
}

Step session_by_fields(const TallyMonths& months, TextFile& log, std::uint64_t k) {
  return session_by_fields(months, log, k, read_field(log, k, kMonthField));
}

PassResult stopped(Step step, std::uint64_t k) {
  return {step == Step::unreadable ? PassStatus::unreadable : PassStatus::ok, k + 1};
}

}  // namespace

Step take_phone_charge(const TallyMonths& months, TextFile& log, std::uint64_t k) {
  Charge charge;
  const char* record = plain_record(log, k);
  if (record != nullptr && charge_in_place(record, charge)) return add_charge(months, charge);
  return phone_charge_by_fields(months, log, k);
}

Step take_session(const TallyMonths& months, TextFile& log, std::uint64_t k) {
  Session session;
  const char* record = plain_record(log, k);
  if (record != nullptr && session_in_place(months, record, session)) {
    add_session_in_place(session);
    return Step::next;
  }
  return session_by_fields(months, log, k);
}

PassResult tally_phone_charges(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                               MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  for (std::uint64_t k = 0;; ++k) {
    const Step step = take_phone_charge(months, log, k);
    if (step != Step::next) return stopped(step, k);
  }
}

PassResult tally_sessions(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                          MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  for (std::uint64_t k = 0;; ++k) {
    const Step step = take_session(months, log, k);
    if (step != Step::next) return stopped(step, k);
  }
}

// Reading the fields of both passes record by record, instead of one pass after the other,
// changes no value: every field is read at its own offset, and the log does not change while it
// is read.
//
// A read error ends the pass that meets it where that pass alone would have met it: the reader
// fills its buffer from the record that a read first needs outside it, which is the same record
// for the walk as for each pass alone, and at each record the first pass reads before the second.
// Once the log cannot be read, the other pass, if it is still going, ends unreadable at its next
// record. (Where CR bytes carry a read past the end of its record, a fill can start at another
// record than it would for a pass alone.)
LogTally tally_log(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                   MonthTally& last_month) {
  const TallyMonths months{selected, previous, this_month, last_month};
  LogTally result{{PassStatus::ok, 0}, {PassStatus::ok, 0}};
  const MonthTexts texts{two_digit_month(selected), two_digit_month(previous)};
  bool first_going = true, second_going = true;
  std::uint64_t k = 0;
  while (first_going && second_going) {
    // The records from k on that the buffer holds as plain text: both passes take them in place.
    const char* first_held = nullptr;
    const std::uint64_t held = plain_records(log, k, first_held);
    if (held > 0) {
      const char* const end = first_held + held * kRecordSize;
      const char* record = first_held;
      bool ended = false;
      for (; record != end; record += kRecordSize) {
        // The records of either month come one after the other, a month's sessions together.
        Record fields;
        if (!session_record_in_place(months, texts, record, fields)) {
          record = pass_other_months(record, end, texts);
          if (record == end) break;
          if (!session_record_in_place(months, texts, record, fields) &&
              !record_in_place(months, record, fields)) {
            break;
          }
        }
        add_in_place(fields);
        if (fields.fee == 0) {  // the first pass ends with this record, the second goes on
          ended = true;
          break;
        }
      }
      k += static_cast<std::uint64_t>(record - first_held) / kRecordSize;
      if (ended) {
        result.first = stopped(Step::ended, k++);
        first_going = false;
        break;
      }
    }
    // Any other record field by field, the first pass's fields first; the month is read once
    // for both.
    FieldRead month_read;
    const Step first = phone_charge_by_fields(months, log, k, month_read);
    if (first != Step::next) {
      result.first = stopped(first, k);
      first_going = false;
    }
    const Step second = session_by_fields(months, log, k, month_read);
    if (second != Step::next) {
      result.second = stopped(second, k);
      second_going = false;
    }
    ++k;
  }
  // The pass that is still going, on its own.
  for (; first_going; ++k) {
    const Step step = take_phone_charge(months, log, k);
    if (step != Step::next) {
      result.first = stopped(step, k);
      first_going = false;
    }
  }
  for (; second_going; ++k) {
    const Step step = take_session(months, log, k);
    if (step != Step::next) {
      result.second = stopped(step, k);
      second_going = false;
    }
  }
  return result;
}
