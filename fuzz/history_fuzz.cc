// The history over any bytes a log may hold, read from memory, held against a plain reading of
// the same bytes (ref::history, fuzz/reference.h): every month present with the same figures,
// the same records in no month, each pass ending at the same record. And the property that ties
// it to the report: where every record the walk takes goes to a month of the history, both
// passes' ends and the telephone charges of the months M of all the years are the report of
// month M's; where the second pass of each also ends at the same record, so are its other four
// figures.
//
// Input: as for the passes' target, the first byte says how often the rest is repeated
// (fuzz::stretch), so that a small input reaches the reader's buffer's edge.
#include <cstdint>
#include <string>

#include "fuzz/reference.h"
#include "fuzz/support.h"
#include "tally/history.h"
#include "tally/tally.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = fuzz::stretch(data, size);
  TextFile log = text_in_memory(bytes);
  const LogHistory h = log_history(log);
  FUZZ_CHECK(h.status == HistoryStatus::ok);
  FUZZ_CHECK(h.years.size() <= kHistoryYears);

  const ref::History want = ref::history(bytes);
  FUZZ_CHECK(h.passes.charges.records == want.charges_records);
  FUZZ_CHECK(h.passes.sessions.records == want.sessions_records);
  FUZZ_CHECK(h.records_of_no_month == want.of_no_month);
  FUZZ_CHECK(h.records_of_other_years == want.of_other_years);
  std::size_t present = 0;
  for (std::size_t i = 0; i < h.years.size(); ++i) {
    FUZZ_CHECK(i == 0 || h.years[i - 1].year < h.years[i].year);
    for (int month = 1; month <= 12; ++month) {
      if (!h.years[i].has(month)) continue;
      ++present;
      const auto found = want.months.find({h.years[i].year, month});
      FUZZ_CHECK(found != want.months.end());
      FUZZ_CHECK(h.years[i].months[month - 1] == found->second);
    }
  }
  FUZZ_CHECK(present == want.months.size());

  if (h.records_of_no_month != 0 || h.records_of_other_years != 0) return 0;
  for (wrap::i16 month = 1; month <= 12; ++month) {
    TextFile report_log = text_in_memory(bytes);
    MonthTally this_month, last_month;
    const LogTally report =
        tally_log(report_log, month, month_before(month), this_month, last_month);
    MonthTally all_years;
    for (const HistoryYear& y : h.years) {
      const MonthTally& m = y.months[month - 1];
      all_years.phone_charge = wrap::add(all_years.phone_charge, m.phone_charge);
      all_years.call_minutes = wrap::add(all_years.call_minutes, m.call_minutes);
      all_years.service_charge = wrap::add(all_years.service_charge, m.service_charge);
      all_years.logins = wrap::add(all_years.logins, m.logins);
      all_years.early_logins = wrap::add(all_years.early_logins, m.early_logins);
    }
    FUZZ_CHECK(report.charges == h.passes.charges);
    FUZZ_CHECK(all_years.phone_charge == this_month.phone_charge);
    if (report.sessions == h.passes.sessions) FUZZ_CHECK(all_years == this_month);
  }
  return 0;
}
