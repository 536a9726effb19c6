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
// of more digits or below 0, "::", which no two digits give.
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
// first does not end. The walk passes over those with one look at the two fields, eight records at
// a time where it can, and gives the first record from `record` on that is not such.
inline bool other_month(const char* record, MonthTexts texts) {
  const std::uint16_t month = two_bytes(field_bytes<kMonthField>(record));
  const bool digits = two_digits(month);
  i32 fee_value = 0;
  const bool fee = plain_field<kFeeField>(record, fee_value) && fee_value != 0;
  return (month != texts.selected) & (month != texts.previous) & digits & fee;
}

inline bool eight_other_months(const char* record, MonthTexts texts) {
  const bool months = eight_two_digits_neither(field_bytes<kMonthField>(record), kRecordSize,
                                               texts.selected, texts.previous);
  const char* fees = field_bytes<kFeeField>(record);
  const bool first_fees = four_spaces_then_nonzero_digits(fees, kRecordSize);
  const bool last_fees = four_spaces_then_nonzero_digits(fees + 4 * kRecordSize, kRecordSize);
  return months & first_fees & last_fees;
}

const char* pass_other_months(const char* record, const char* end, MonthTexts texts) {
  // One record first: a record that is not such (of a damaged log, say) costs one look.
  for (;;) {
    if (record == end || !other_month(record, texts)) return record;
    record += kRecordSize;
    while (static_cast<std::uint64_t>(end - record) >= 8 * kRecordSize &&
           eight_other_months(record, texts)) {
      record += 8 * kRecordSize;
    }
  }
}

// Records of one of the two months one after the other, as the dial-up program writes them (the
// month and the session's fields in two digits, the fee spaces then digits), none with a fee
// that reads 0, which would end the first pass at its record: they are taken four at a time, their
// fields checked and read at once, the four records in the four lanes of each vector, and added
// up in vectors. Gives the first record from `record` on that is not taken: the first of four
// records of which one is not such, or of another month than the first four.
inline const char* pass_sessions(const TallyMonths& months, MonthTexts texts, const char* record,
                                 const char* end) {
  using u32 = wrap::u32;
  constexpr std::uint64_t kParts = 0x0001000100010001u;  // 1 in each word
  auto month_words = [](const char* four) {
    auto month = [four](int i) {
      return two_bytes(field_bytes<kMonthField>(four + i * kRecordSize));
    };
    return four_words(month(0), month(1), month(2), month(3));
  };
  if (static_cast<std::uint64_t>(end - record) < 4 * kRecordSize) return record;
  const std::uint64_t run_months = month_words(record);
  MonthTally* tally = run_months == texts.selected * kParts   ? &months.this_month
                      : run_months == texts.previous * kParts ? &months.last_month
                                                              : nullptr;
  // Bytes that match "::", which stands for a month of no two digits, are no month.
  if (tally == nullptr || !two_digits(static_cast<std::uint16_t>(run_months))) return record;
  const char* const first = record;
  U32x4 yen_sum = {}, call_sum = {}, billed_sum = {}, early_sum = {};
  for (; static_cast<std::uint64_t>(end - record) >= 4 * kRecordSize; record += 4 * kRecordSize) {
    auto at = [record](int i) { return record + i * kRecordSize; };
    if (month_words(record) != run_months ||
        !four_spaces_then_nonzero_digits(field_bytes<kFeeField>(record), kRecordSize)) {
      break;
    }
    // The session's fields in two digits, a word's first digit its low byte, two fields of a
    // record side by side in the 16-bit lanes of one 32-bit lane: hours and minutes, seconds and
    // start hour. Of the two 16-bit lanes the first is the 32-bit lane's low half on a
    // little-endian host, its high half on a big-endian one.
    auto word = [](const char* bytes) { return first_byte_lowest_2(bytes); };
#define PLOVIK_TWO(low, high)                                                                    \
  {word(field_bytes<low>(at(0))), word(field_bytes<high>(at(0))), word(field_bytes<low>(at(1))), \
   word(field_bytes<high>(at(1))), word(field_bytes<low>(at(2))), word(field_bytes<high>(at(2))), \
   word(field_bytes<low>(at(3))), word(field_bytes<high>(at(3)))}
    const U16x8 length = PLOVIK_TWO(kLengthHoursField, kLengthMinutesField);
    const U16x8 seconds_start = PLOVIK_TWO(kLengthSecondsField, kStartHourField);
#undef PLOVIK_TWO
    const U16x8 xl = length ^ std::uint16_t{0x3030}, xs = seconds_start ^ std::uint16_t{0x3030};
    const U16x8 not_digits =
        (xl | (xl + std::uint16_t{0x7676}) | xs | (xs + std::uint16_t{0x7676})) &
        std::uint16_t{0x8080};  // as two_digits
    const U64x2 wrong = __builtin_bit_cast(U64x2, not_digits);
    if ((wrong[0] | wrong[1]) != 0) break;

    // The values. Of a word of digits d0 (low byte) and d1, d * 0x0A01 in 16 bits is
    // (10 * d0 + d1) * 256 + d0. Of the fee, spaces count as leading zeros (a space xor '0' has 0
    // in its low four bits), as in spaces_then_digits: its two halves so, then the first times
    // 100 and the second added.
    constexpr bool kLittle = std::endian::native == std::endian::little;
    constexpr std::uint16_t kDigits = 0x0F0F, kTimesTen = 0x0A01;
    const U32x4 hm = __builtin_bit_cast(U32x4, ((length & kDigits) * kTimesTen) >> 8);
    const U32x4 cs = __builtin_bit_cast(U32x4, ((seconds_start & kDigits) * kTimesTen) >> 8);
    const U32x4 first_of = {0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu};
    const U32x4 h = kLittle ? hm & first_of : hm >> 16, m = kLittle ? hm >> 16 : hm & first_of;
    const U32x4 c = kLittle ? cs & first_of : cs >> 16, st = kLittle ? cs >> 16 : cs & first_of;
    const U32x4 fee = {first_byte_lowest(field_bytes<kFeeField>(at(0))),
                       first_byte_lowest(field_bytes<kFeeField>(at(1))),
                       first_byte_lowest(field_bytes<kFeeField>(at(2))),
                       first_byte_lowest(field_bytes<kFeeField>(at(3)))};
    const U16x8 digits = __builtin_bit_cast(U16x8, (fee ^ u32{'0' * 0x01010101u}) & 0x0F0F0F0Fu);
    const U16x8 halves = (digits * kTimesTen) >> 8;  // the first two digits in the low half
    const std::uint16_t a = kLittle ? 100 : 1, b = kLittle ? 1 : 100;
    const U16x8 weights = {a, b, a, b, a, b, a, b};
    const U32x4 scaled = __builtin_bit_cast(U32x4, halves * weights);
    yen_sum += (scaled & first_of) + (scaled >> 16);
    // As add_session: call minutes, and the billed minutes one less below 38 seconds unless the
    // call is a single minute. Every value is small, so compared as signed lanes; a comparison
    // gives all ones (-1) in a lane where it holds.
    const U32x4 call = (h << 6) - (h << 2) + m + 1u;
    const I32x4 signed_c = __builtin_bit_cast(I32x4, c), signed_st = __builtin_bit_cast(I32x4, st);
    const U32x4 one_less = __builtin_bit_cast(U32x4, signed_c < 38) &
                           ~__builtin_bit_cast(U32x4, __builtin_bit_cast(I32x4, call) == 1);
    call_sum += call;
    billed_sum += call + one_less;
    early_sum -= __builtin_bit_cast(U32x4, (signed_st > 2) & (signed_st < 12));
  }
  // The lanes' sums wrap around as the totals do.
  auto sum = [](u32 a, u32 b, u32 c, u32 d) { return wrap::to32(a + b + c + d); };
  tally->phone_charge =
      wrap::add(tally->phone_charge, sum(yen_sum[0], yen_sum[1], yen_sum[2], yen_sum[3]));
  tally->call_minutes =
      wrap::add(tally->call_minutes, sum(call_sum[0], call_sum[1], call_sum[2], call_sum[3]));
  const i32 billed = sum(billed_sum[0], billed_sum[1], billed_sum[2], billed_sum[3]);
  tally->service_charge = wrap::add(tally->service_charge, wrap::mul(billed, kYenPerBilledMinute));
  const auto taken = static_cast<u32>(static_cast<std::uint64_t>(record - first) / kRecordSize);
  tally->logins = wrap::add(tally->logins, wrap::to32(taken));
  tally->early_logins =
      wrap::add(tally->early_logins, sum(early_sum[0], early_sum[1], early_sum[2], early_sum[3]));
  return record;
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
// is read. Neither does adding up four records' values at once: the totals wrap around modulo
// 2^32, where sums come out the same in any order.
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
      while (record != end) {
        // Runs of records of either month, and of other months, as the dial-up program writes
        // them; then any one record that neither takes, read in place.
        const char* const from = record;
        record = pass_other_months(pass_sessions(months, texts, record, end), end, texts);
        if (record == end) break;
        if (record != from) continue;
        Record fields;
        if (!record_in_place(months, record, fields)) break;
        add_in_place(fields);
        if (fields.fee == 0) {  // the first pass ends with this record, the second goes on
          ended = true;
          break;
        }
        record += kRecordSize;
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
