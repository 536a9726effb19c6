#include "tally/history.h"

#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/test_util.h"
#include "tools/genlog.h"

void PrintTo(const MonthTally& t, std::ostream* os);  // tally/tally_test.cc

namespace {

// A record of the dial-up program's, of `year` ("%04d", as it writes it).
std::string dated(int year, int month, int start_hour, int minutes, int fee) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", year % 10000);
  return record(month, start_hour, 0, minutes, 0, fee).replace(0, 4, text);
}

LogHistory history_of(const std::string& bytes) {
  TextFile log = text_in_memory(bytes);
  return log_history(log);
}

// The history's months of every year, as "year/month" for each present.
std::string months_present(const LogHistory& h) {
  std::string out;
  for (const HistoryYear& y : h.years) {
    for (int m = 1; m <= 12; ++m) {
      if (y.has(m)) out += (out.empty() ? "" : " ") + std::to_string(y.year) + "/" + std::to_string(m);
    }
  }
  return out;
}

const MonthTally* month_of(const LogHistory& h, int year, int month) {
  for (const HistoryYear& y : h.years) {
    if (y.year == year && y.has(month)) return &y.months[month - 1];
  }
  return nullptr;
}

}  // namespace

// Years in any order in the log come out in order, each with the months that its records hold,
// and every figure as the report counts it: a session of 0:05 is 6 call minutes, 5 billed.
TEST(History, EveryYearAndMonthOfTheLogInOrder) {
  const std::string log = dated(1997, 3, 8, 5, 30) + dated(1995, 12, 21, 5, 40) +
                          dated(1996, 1, 9, 5, 50) + dated(1995, 12, 2, 5, 60) +
                          dated(1997, 3, 11, 5, 70);
  const LogHistory h = history_of(log);
  EXPECT_EQ(h.status, HistoryStatus::ok);
  EXPECT_EQ(months_present(h), "1995/12 1996/1 1997/3");
  const MonthTally* december = month_of(h, 1995, 12);
  ASSERT_NE(december, nullptr);
  EXPECT_EQ(*december, (MonthTally{.phone_charge = 100,
                                   .call_minutes = 12,
                                   .service_charge = 200,
                                   .logins = 2,
                                   .early_logins = 0}));  // 21 and 2 o'clock
  const MonthTally* march = month_of(h, 1997, 3);
  ASSERT_NE(march, nullptr);
  EXPECT_EQ(march->phone_charge, 100);
  EXPECT_EQ(march->early_logins, 2);  // 8 and 11 o'clock
  EXPECT_EQ(h.records_of_no_month, 0u);
  EXPECT_EQ(h.records_of_other_years, 0u);
  EXPECT_EQ(h.passes.charges.records, 6u);  // the record past the end reads fee 0
  EXPECT_EQ(h.passes.sessions.records, 6u);
}

// The year is read as every field is read, at offset 0, 4 characters: a record whose month reads 1
// to 12 goes to what its year field reads, whatever its shape; a record whose month reads anything
// else goes to no month, and is counted.
TEST(History, TheYearAndTheMonthAsTheFieldsRead) {
  const struct {
    const char* name;
    std::size_t at;
    const char* bytes;
    const char* present;  // of the odd record of July, and one of 1996/05 after it
    std::uint64_t of_no_month;
  } cases[] = {
      {"a year with spaces before it", 0, "  96", "96/7 1996/5", 0},
      {"a CR in the year", 0, "19\r9", "199/7 1996/5", 0},  // "199/": the CR does not count
      {"a year cut by a Ctrl-Z", 0, "19\x1a" "6", "19/7 1996/5", 0},
      {"a blank year", 0, "    ", "0/7 1996/5", 0},
      {"a negative year", 0, "-001", "-1/7 1996/5", 0},
      {"month 0", 5, "00", "1996/5", 1},
      {"month 13", 5, "13", "1996/5", 1},
      {"a month of no digits", 5, "::", "1996/5", 1},
      {"month \" 7\"", 5, " 7", "1996/5 1996/7", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string odd = dated(1996, 7, 8, 5, 30);
    odd.replace(c.at, std::string_view(c.bytes).size(), c.bytes);
    const LogHistory h = history_of(odd + dated(1996, 5, 8, 5, 40));
    EXPECT_EQ(months_present(h), c.present);
    EXPECT_EQ(h.records_of_no_month, c.of_no_month);
  }
}

// A log of more years than the table keeps: the first kHistoryYears met are kept, in order, and
// the records of the others are counted.
TEST(History, YearsPastTheTableAreCounted) {
  std::string log;
  for (int i = 0; i < static_cast<int>(kHistoryYears) + 3; ++i) {
    log += dated(2100 - i, 5, 8, 5, 10) + dated(2100 - i, 6, 8, 5, 10);
  }
  const LogHistory h = history_of(log);
  ASSERT_EQ(h.years.size(), kHistoryYears);
  EXPECT_EQ(h.years.front().year, 2100 - static_cast<int>(kHistoryYears) + 1);
  EXPECT_EQ(h.years.back().year, 2100);
  EXPECT_EQ(h.records_of_other_years, 6u);
  EXPECT_EQ(h.records_of_no_month, 0u);
}

// Each pass ends as the report's does, at a zero fee or at a month that runs into the end of the
// data or keeps nothing: the history's May of 1996 is what the report of May gives. (Where they
// part is the next test.)
TEST(History, EachPassEndsAsTheReportsDoes) {
  std::string ctrl_z_in_july = dated(1996, 7, 8, 5, 30);
  ctrl_z_in_july[6] = '\x1a';  // month "0^Z": 0, run into the end of the data
  std::string july_cut = dated(1996, 7, 8, 5, 30);
  july_cut[6] = '7';
  july_cut[5] = '\x1a';  // month "^Z7": nothing kept, wholly past the data for the second pass
  struct Case {
    const char* name;
    std::string log;
    MonthTally may;  // the history's May of 1996, and what the report of May gives
  } cases[] = {
      {"a zero fee ends the telephone charges",
       dated(1996, 5, 8, 5, 30) + dated(1996, 6, 8, 5, 0) + dated(1996, 5, 8, 5, 40),
       {.phone_charge = 30, .call_minutes = 12, .service_charge = 200, .logins = 2,
        .early_logins = 2}},
      {"a month that reads 0 and runs into the end ends both second passes",
       dated(1996, 5, 8, 5, 30) + ctrl_z_in_july + dated(1996, 5, 8, 5, 40),
       {.phone_charge = 70, .call_minutes = 6, .service_charge = 100, .logins = 1,
        .early_logins = 1}},
      {"a month that keeps nothing ends both second passes",
       dated(1996, 5, 8, 5, 30) + july_cut + dated(1996, 5, 8, 5, 40),
       {.phone_charge = 70, .call_minutes = 6, .service_charge = 100, .logins = 1,
        .early_logins = 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LogHistory h = history_of(c.log);
    const MonthTally* may = month_of(h, 1996, 5);
    ASSERT_NE(may, nullptr);
    EXPECT_EQ(*may, c.may);
    TextFile log = text_in_memory(c.log);
    MonthTally report_may, report_april;
    tally_log(log, 5, 4, report_may, report_april);
    EXPECT_EQ(report_may, c.may);
  }
}

// Where the two part on a damaged log (docs/design.md lists the ways): a record of a month 1 to
// 12 but neither of the report's two, whose month read runs into the end of the data, ends the
// report's second pass and not the history's, which reads its session and goes on.
TEST(History, AMonthRunIntoTheEndOfTheDataEndsOnlyTheReportsSessions) {
  std::string july = dated(1996, 7, 8, 5, 30);
  july[6] = '\x1a';
  july[5] = '7';  // month "7^Z": 7, run into the end of the data
  const std::string log = dated(1996, 5, 8, 5, 30) + july + dated(1996, 5, 8, 5, 40);
  const LogHistory h = history_of(log);
  TextFile text = text_in_memory(log);
  MonthTally may, april;
  const LogTally report = tally_log(text, 5, 4, may, april);
  EXPECT_EQ(report.sessions.records, 2u);
  EXPECT_EQ(may.logins, 1);
  EXPECT_EQ(h.passes.sessions.records, 4u);
  ASSERT_NE(month_of(h, 1996, 5), nullptr);
  EXPECT_EQ(month_of(h, 1996, 5)->logins, 2);
  EXPECT_EQ(month_of(h, 1996, 5)->phone_charge, may.phone_charge);  // the first pass's the same
}

TEST(History, ALogThatCannotBeRead) {
  std::string log;
  for (int i = 0; i < static_cast<int>(kBufferRecords) + 10; ++i) log += dated(1996, 5, 8, 5, 10);
  TextFile text = text_in_memory(log, kBufferRecords * kRecordSize);
  const LogHistory h = log_history(text);
  EXPECT_EQ(h.status, HistoryStatus::unreadable);
}

// The property that ties the history to the report: on logs as the dial-up program writes them,
// of several years, the months M of all the years add up, figure by figure, to the report of
// month M (and to its month before in the report of the month after); each pass ends at the same
// record.
TEST(History, TheMonthsOfAllYearsAddUpToTheReport) {
  const struct {
    const char* name;
    LogShape shape;
  } logs[] = {
      {"four years from October, the months in blocks", {.years = 4, .year = 1994, .month = 10}},
      {"five years, the months shuffled",
       {.years = 5, .year = 1993, .month = 1, .seed = 7, .shuffle = true}},
      {"a log cut in its third year", {.records = 2500, .year = 1987, .month = 6, .seed = 3}},
  };
  for (const auto& l : logs) {
    SCOPED_TRACE(l.name);
    const std::string bytes = generated_log(l.shape);
    const LogHistory h = history_of(bytes);
    ASSERT_EQ(h.status, HistoryStatus::ok);
    EXPECT_GE(h.years.size(), 3u);
    EXPECT_EQ(h.records_of_no_month, 0u);
    EXPECT_EQ(h.records_of_other_years, 0u);
    MonthTally all_years[13];  // for months 1 to 12
    for (const HistoryYear& y : h.years) {
      for (int month = 1; month <= 12; ++month) {
        const MonthTally& m = y.months[month - 1];
        MonthTally& sum = all_years[month];
        sum.phone_charge = wrap::add(sum.phone_charge, m.phone_charge);
        sum.call_minutes = wrap::add(sum.call_minutes, m.call_minutes);
        sum.service_charge = wrap::add(sum.service_charge, m.service_charge);
        sum.logins = wrap::add(sum.logins, m.logins);
        sum.early_logins = wrap::add(sum.early_logins, m.early_logins);
      }
    }
    for (wrap::i16 month = 1; month <= 12; ++month) {
      SCOPED_TRACE(testing::Message() << "month " << month);
      TextFile log = text_in_memory(bytes);
      MonthTally this_month, last_month;
      const LogTally report = tally_log(log, month, month_before(month), this_month, last_month);
      EXPECT_EQ(all_years[month], this_month);
      EXPECT_EQ(all_years[month_before(month)], last_month);
      EXPECT_EQ(report.charges, h.passes.charges);
      EXPECT_EQ(report.sessions, h.passes.sessions);
    }
  }
}
