/*
 * Recomputes, from a log held whole in a string, the totals and record counts that the passes and
 * the history give, so that the fuzz targets can compare the two. Each field is read afresh at its
 * record's number times 56 plus its offset, with no position carried from one read to the next. So
 * a field that runs on past its place, because of CRs in it, never shifts the fields after it. The
 * totals are added to whatever the caller's tallies already hold, with wrapping arithmetic.
 */
#include "fuzz/reference.h"

#include <set>

namespace ref {

// Without digits the value is 0. Reducing after each digit keeps the 64-bit product from
// overflowing and leaves the low 32 bits: "4294967297" gives 1.
wrap::i32 leading_int(std::string_view text) {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (!(c == ' ' || (c >= '\t' && c <= '\r'))) break;  // \t \n \v \f \r
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = (value * 10 + static_cast<std::uint64_t>(text[i] - '0')) % (std::uint64_t{1} << 32);
  }
  // The second remainder is for "-0", where 2^32 - 0 would be out of range; "-1" becomes
  // 4294967295, which the casts turn into -1.
  if (negative) value = ((std::uint64_t{1} << 32) - value) % (std::uint64_t{1} << 32);
  return static_cast<wrap::i32>(static_cast<std::uint32_t>(value));
}

// A CR is dropped without counting towards the width, so the read may go beyond offset + width.
// The end flag is set only when a byte is still wanted: a field filled by the log's very last byte
// leaves it false.
Read read_text(const std::string& bytes, std::uint64_t offset, std::size_t width) {
  std::string kept;
  bool ran_into_end = false;
  for (std::uint64_t at = offset; kept.size() < width; ++at) {
    if (at >= bytes.size() || bytes[at] == '\x1a') {
      ran_into_end = true;
      break;
    }
    if (bytes[at] != '\r') kept += bytes[at];
  }
  return {leading_int(kept), kept.size(), ran_into_end};
}

namespace {
Read read_field(const std::string& bytes, std::uint64_t record, FieldSpec field) {
  return read_text(bytes, record * 56 + field.offset, field.width);
}
}  // namespace

// The record with a zero fee is counted too. Past the end every fee reads as 0, which ends the
// loop: three records with nonzero fees return 4.
std::uint64_t phone_charges(const std::string& bytes, wrap::i16 selected, wrap::i16 previous,
                            MonthTally& this_month, MonthTally& last_month) {
  for (std::uint64_t k = 0;; ++k) {
    const wrap::i32 fee = read_field(bytes, k, kFeeField).value;
    const wrap::i16 month = wrap::to16(read_field(bytes, k, kMonthField).value);
    if (month == selected) this_month.phone_charge = wrap::add(this_month.phone_charge, fee);
    if (month != selected && month == previous) {
      last_month.phone_charge = wrap::add(last_month.phone_charge, fee);
    }
    if (fee == 0) return k + 1;
  }
}

std::uint64_t sessions(const std::string& bytes, wrap::i16 selected, wrap::i16 previous,
                       MonthTally& this_month, MonthTally& last_month) {
  for (std::uint64_t k = 0;; ++k) {
    const Read month_read = read_field(bytes, k, kMonthField);
    if (month_read.kept == 0) return k + 1;
    const wrap::i16 month = wrap::to16(month_read.value);
    if (month != selected && month != previous) {
      // Checked only for a record of neither month; a matching one is still tallied, and its
      // seconds field decides.
      if (month_read.ran_into_end) return k + 1;
      continue;
    }
    MonthTally& tally = month == selected ? this_month : last_month;
    const wrap::i32 hours = read_field(bytes, k, kLengthHoursField).value;
    const wrap::i32 minutes = read_field(bytes, k, kLengthMinutesField).value;
    const wrap::i32 start_hour = wrap::to16(read_field(bytes, k, kStartHourField).value);
    const Read seconds = read_field(bytes, k, kLengthSecondsField);
    const wrap::i32 call_minutes = wrap::add(wrap::add(wrap::mul(hours, 60), minutes), 1);
    wrap::i32 billed = call_minutes;
    // 5 minutes 20 seconds make 6 call minutes but 5 billed, a charge of 100; from 38 seconds on,
    // 6 are billed, 120. A first minute is always billed.
    if (call_minutes != 1 && seconds.value < 38) billed = wrap::sub(call_minutes, 1);
    tally.call_minutes = wrap::add(tally.call_minutes, call_minutes);
    tally.service_charge = wrap::add(tally.service_charge, wrap::mul(billed, 20));
    tally.logins = wrap::add(tally.logins, 1);
    if (start_hour >= 3 && start_hour <= 11) tally.early_logins = wrap::add(tally.early_logins, 1);
    if (seconds.ran_into_end) return k + 1;
  }
}

History history(const std::string& bytes) {
  History h;
  std::set<wrap::i32> kept;  // the years with room, the first kHistoryYears met
  bool first = true, second = true;
  // Either pass may end first; records are sorted into months, and the unplaced ones counted,
  // until both have ended.
  for (std::uint64_t k = 0; first || second; ++k) {
    const Read month_read = read_field(bytes, k, kMonthField);
    const wrap::i16 month = wrap::to16(month_read.value);
    MonthTally* m = nullptr;
    if (month >= 1 && month <= 12) {
      const wrap::i32 year = read_field(bytes, k, kYearField).value;
      // Once the set is full, a new year is turned away while the years already in it go on
      // collecting.
      if (kept.size() < kHistoryYears) kept.insert(year);
      if (kept.count(year) != 0) {
        // The lookup creates the month, so it is present even if nothing is added to it.
        m = &h.months[{year, month}];
      } else {
        ++h.of_other_years;
      }
    } else if (month_read.kept > 0) {
      ++h.of_no_month;
    }
    if (first) {
      const wrap::i32 fee = read_field(bytes, k, kFeeField).value;
      if (m != nullptr) m->phone_charge = wrap::add(m->phone_charge, fee);
      if (fee == 0) {
        first = false;
        h.charges_records = k + 1;
      }
    }
    if (!second) continue;
    bool ends = month_read.kept == 0 || (m == nullptr && month_read.ran_into_end);
    if (month_read.kept > 0 && m != nullptr) {
      const wrap::i32 hours = read_field(bytes, k, kLengthHoursField).value;
      const wrap::i32 minutes = read_field(bytes, k, kLengthMinutesField).value;
      const wrap::i32 start_hour = wrap::to16(read_field(bytes, k, kStartHourField).value);
      const Read seconds = read_field(bytes, k, kLengthSecondsField);
      const wrap::i32 call_minutes = wrap::add(wrap::add(wrap::mul(hours, 60), minutes), 1);
      wrap::i32 billed = call_minutes;
      if (call_minutes != 1 && seconds.value < 38) billed = wrap::sub(call_minutes, 1);
      m->call_minutes = wrap::add(m->call_minutes, call_minutes);
      m->service_charge = wrap::add(m->service_charge, wrap::mul(billed, 20));
      m->logins = wrap::add(m->logins, 1);
      if (start_hour >= 3 && start_hour <= 11) m->early_logins = wrap::add(m->early_logins, 1);
      // Replaces the earlier value: for a tallied record only a cut seconds field ends the pass,
      // as in sessions.
      ends = seconds.ran_into_end;
    }
    if (ends) {
      second = false;
      h.sessions_records = k + 1;
    }
  }
  return h;
}

}  // namespace ref
