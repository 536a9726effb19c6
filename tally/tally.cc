#include "tally/tally.h"

using wrap::i16;
using wrap::i32;

namespace {

void add_phone_charge(i16 month, i32 fee, i16 selected, i16 previous, MonthTally& this_month,
                      MonthTally& last_month) {
  if (month == selected) {
    this_month.phone_charge = wrap::add(this_month.phone_charge, fee);
  } else if (month == previous) {
    last_month.phone_charge = wrap::add(last_month.phone_charge, fee);
  }
}

MonthTally* month_tally(i16 month, i16 selected, i16 previous, MonthTally& this_month,
                        MonthTally& last_month) {
  return month == selected ? &this_month : month == previous ? &last_month : nullptr;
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

}  // namespace

// Both passes take the records that the buffer holds as plain text straight from it, and read
// any other record field by field through read_field, which also moves the buffer on.

PassResult tally_phone_charges(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                               MonthTally& last_month) {
  for (std::uint64_t k = 0;; ++k) {
    const char* record = nullptr;
    for (std::uint64_t n = plain_records(log, k, record); n > 0; --n) {
      i32 fee, month;
      if (!plain_field(record, kFeeField, fee) || !plain_field(record, kMonthField, month)) break;
      add_phone_charge(wrap::to16(month), fee, selected, previous, this_month, last_month);
      if (fee == 0) return {PassStatus::ok, k + 1};
      ++k;
      record += kRecordSize;
    }

    const i32 fee = read_field(log, k, kFeeField).value;
    const i16 month = wrap::to16(read_field(log, k, kMonthField).value);
    if (log.failed) return {PassStatus::unreadable, k + 1};
    add_phone_charge(month, fee, selected, previous, this_month, last_month);
    if (fee == 0) return {PassStatus::ok, k + 1};
  }
}

PassResult tally_sessions(TextFile& log, i16 selected, i16 previous, MonthTally& this_month,
                          MonthTally& last_month) {
  for (std::uint64_t k = 0;; ++k) {
    const char* record = nullptr;
    for (std::uint64_t n = plain_records(log, k, record); n > 0; --n) {
      i32 month;
      if (!plain_field(record, kMonthField, month)) break;
      MonthTally* tally = month_tally(wrap::to16(month), selected, previous, this_month, last_month);
      if (tally != nullptr) {
        i32 hours, minutes, start_hour, seconds;
        if (!plain_field(record, kLengthHoursField, hours) ||
            !plain_field(record, kLengthMinutesField, minutes) ||
            !plain_field(record, kStartHourField, start_hour) ||
            !plain_field(record, kLengthSecondsField, seconds)) {
          break;
        }
        add_session(*tally, hours, minutes, wrap::to16(start_hour), seconds);
      }
      ++k;
      record += kRecordSize;
    }

    const FieldRead month_read = read_field(log, k, kMonthField);
    if (log.failed) return {PassStatus::unreadable, k + 1};
    if (month_read.kept == 0) return {PassStatus::ok, k + 1};  // wholly past the data
    MonthTally* tally =
        month_tally(wrap::to16(month_read.value), selected, previous, this_month, last_month);
    if (tally == nullptr) {
      if (month_read.ran_into_end) return {PassStatus::ok, k + 1};
      continue;
    }
    const i32 hours = read_field(log, k, kLengthHoursField).value;
    const i32 minutes = read_field(log, k, kLengthMinutesField).value;
    const i16 start_hour = wrap::to16(read_field(log, k, kStartHourField).value);
    const FieldRead seconds = read_field(log, k, kLengthSecondsField);
    if (log.failed) return {PassStatus::unreadable, k + 1};
    add_session(*tally, hours, minutes, start_hour, seconds.value);
    if (seconds.ran_into_end) return {PassStatus::ok, k + 1};
  }
}

i32 billed_minutes(i32 call_minutes, i32 length_seconds) {
  if (call_minutes == 1) return 1;
  return wrap::sub(call_minutes, length_seconds < 38 ? 1 : 0);
}
