#include "tally/history.h"

#include <algorithm>

namespace {

inline constexpr FieldSpec kYearField{0, 4};

MonthTally* month_of(LogHistory& h, TextFile& log, std::uint64_t k, wrap::i32 month, bool count) {
  if (month < 1 || month > 12) {
    if (count) ++h.records_of_no_month;
    return nullptr;
  }
  const wrap::i32 year = read_field(log, k, kYearField).value;
  auto at = std::lower_bound(h.years.begin(), h.years.end(), year,
                             [](const HistoryYear& y, wrap::i32 v) { return y.year < v; });
  if (at == h.years.end() || at->year != year) {
    if (h.years.size() == kHistoryYears) {
      if (count) ++h.records_of_other_years;
      return nullptr;
    }
    HistoryYear added;
    added.year = year;
    at = h.years.insert(at, added);
  }
  at->present = static_cast<std::uint16_t>(at->present | 1u << (month - 1));
  return &at->months[month - 1];
}

}  // namespace

LogHistory log_history(TextFile& log) {
  LogHistory h;
  bool charges = true;
  for (std::uint64_t k = 0;; ++k) {
    const FieldRead month = read_field(log, k, kMonthField);
    if (charges) {
      const wrap::i32 fee = read_field(log, k, kFeeField).value;
      if (log.failed) break;
      if (MonthTally* t = month_of(h, log, k, month.value, false)) {
        t->phone_charge = wrap::add(t->phone_charge, fee);
      }
      if (fee == 0) charges = false;
    }
    if (log.failed || month.kept == 0) break;
    MonthTally* t = month_of(h, log, k, month.value, true);
    if (t == nullptr) {
      if (month.ran_into_end) break;
      continue;
    }
    const wrap::i32 hours = read_field(log, k, kLengthHoursField).value;
    const wrap::i32 minutes = read_field(log, k, kLengthMinutesField).value;
    const wrap::i32 start = read_field(log, k, kStartHourField).value;
    const FieldRead seconds = read_field(log, k, kLengthSecondsField);
    if (log.failed) break;
    const wrap::i32 call = wrap::add(wrap::add(wrap::mul(hours, 60), minutes), 1);
    const wrap::i16 hour = wrap::to16(start);
    t->call_minutes = wrap::add(t->call_minutes, call);
    t->service_charge = wrap::add(
        t->service_charge, wrap::mul(billed_minutes(call, seconds.value), kYenPerBilledMinute));
    t->logins = wrap::add(t->logins, 1);
    t->early_logins = wrap::add(t->early_logins, hour > 2 && hour < 12 ? 1 : 0);
    if (seconds.ran_into_end) break;
  }
  h.status = log.failed ? HistoryStatus::unreadable : HistoryStatus::ok;
  return h;
}
