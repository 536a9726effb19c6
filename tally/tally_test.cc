#include "tally/tally.h"

#include <ostream>

#include <gtest/gtest.h>

#include "tests/test_util.h"

// How a failed expectation shows the totals: every figure, or two tallies that differ in one
// left out would print alike. The size stops the build until a figure added to MonthTally is here.
static_assert(sizeof(MonthTally) == 5 * sizeof(wrap::i32), "PrintTo shows every figure: add it");
void PrintTo(const MonthTally& t, std::ostream* os) {
  *os << "{.phone_charge = " << t.phone_charge << ", .call_minutes = " << t.call_minutes
      << ", .service_charge = " << t.service_charge << ", .logins = " << t.logins
      << ", .early_logins = " << t.early_logins << "}";
}
void PrintTo(const PassResult& r, std::ostream* os) {
  *os << (r.status == PassStatus::ok ? "{ok, " : "{unreadable, ") << r.records << " records}";
}

namespace {

struct Tallied {
  MonthTally this_month;
  MonthTally last_month;
  PassResult charges;
  PassResult sessions;
};

// The two passes one after the other on one reader: what the walk must give.
Tallied two_passes(TextFile& log, wrap::i16 selected, wrap::i16 previous) {
  Tallied t{};
  t.charges = tally_phone_charges(log, selected, previous, t.this_month, t.last_month);
  t.sessions = tally_sessions(log, selected, previous, t.this_month, t.last_month);
  return t;
}

Tallied walk(TextFile& log, wrap::i16 selected, wrap::i16 previous) {
  Tallied t{};
  const LogTally both = tally_log(log, selected, previous, t.this_month, t.last_month);
  t.charges = both.charges;
  t.sessions = both.sessions;
  return t;
}

// The walk over `bytes`, as a run makes it, held against the two passes one after the other.
Tallied tally(const std::string& bytes, wrap::i16 selected, wrap::i16 previous) {
  TextFile log = text_in_memory(bytes);
  const Tallied passes = two_passes(log, selected, previous);
  log = text_in_memory(bytes);
  const Tallied t = walk(log, selected, previous);
  {
    SCOPED_TRACE("the walk against the two passes");
    EXPECT_EQ(t.this_month, passes.this_month);
    EXPECT_EQ(t.last_month, passes.last_month);
    EXPECT_EQ(t.charges, passes.charges);
    EXPECT_EQ(t.sessions, passes.sessions);
  }
  return t;
}

}  // namespace

TEST(BilledMinutes, ThirtyEightSecondsMakeTheMinute) {
  struct Case {
    int call_minutes, seconds, want;
  } cases[] = {
      {2, 37, 1},  // 0:01:37
      {2, 38, 2},  // 0:01:38
      {1, 5, 1},   // a single minute stays 1
      {1, 59, 1},
      {63, 37, 62},
      {63, 38, 63},
      {0, 0, -1},  // a length field of -1 hours and 59 minutes: what the fields give
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.call_minutes << " minutes, " << c.seconds << " s");
    EXPECT_EQ(billed_minutes(c.call_minutes, c.seconds), c.want);
  }
}

TEST(Tally, OneSessionOfTheMonth) {
  const Tallied t = tally(record(5, 7, 0, 0, 20, 80), 5, 4);
  EXPECT_EQ(t.this_month, (MonthTally{.phone_charge = 80,
                                       .call_minutes = 1,
                                       .service_charge = 20,
                                       .logins = 1,
                                       .early_logins = 1}));
  EXPECT_EQ(t.last_month, MonthTally{});
  EXPECT_EQ(t.charges.status, PassStatus::ok);
  EXPECT_EQ(t.sessions.status, PassStatus::ok);
}

TEST(Tally, LengthsStartHoursAndMonths) {
  const std::string log = record(5, 2, 1, 2, 37, 100)    // 63 minutes, 62 billed, not early
                          + record(5, 3, 1, 2, 38, 100)  // 63 and 63, early
                          + record(5, 11, 0, 0, 0, 10)   // early: 11 is the last early hour
                          + record(5, 12, 0, 0, 0, 10)   // 12 is not early
                          + record(4, 8, 0, 5, 0, 30)    // last month
                          + record(6, 8, 0, 5, 0, 999)   // a third month counts nowhere
                          + record(5, 23, 0, 0, 59, 20);
  const Tallied t = tally(log, 5, 4);
  EXPECT_EQ(t.this_month, (MonthTally{.phone_charge = 240,
                                       .call_minutes = 63 + 63 + 1 + 1 + 1,
                                       .service_charge = (62 + 63 + 1 + 1 + 1) * 20,
                                       .logins = 5,
                                       .early_logins = 2}));
  EXPECT_EQ(t.last_month, (MonthTally{.phone_charge = 30,
                                       .call_minutes = 6,
                                       .service_charge = 100,
                                       .logins = 1,
                                       .early_logins = 1}));
  EXPECT_EQ(t.charges.records, 8u);   // the record past the end reads fee 0
  EXPECT_EQ(t.sessions.records, 8u);  // and no month
}

TEST(Tally, AZeroFeeEndsOnlyThePhoneCharges) {
  const std::string log = record(5, 8, 0, 1, 0, 50) + record(4, 8, 0, 1, 0, 40) +
                          record(5, 8, 0, 1, 0, 0)  // fee 0: the telephone charges end here
                          + record(5, 8, 0, 1, 0, 70) + record(4, 8, 0, 1, 0, 60);
  const Tallied t = tally(log, 5, 4);
  EXPECT_EQ(t.this_month.phone_charge, 50);
  EXPECT_EQ(t.last_month.phone_charge, 40);
  EXPECT_EQ(t.charges.records, 3u);
  EXPECT_EQ(t.this_month.logins, 3);
  EXPECT_EQ(t.last_month.logins, 2);
}

TEST(Tally, ACutLastRecord) {
  const std::string full = record(5, 8, 0, 10, 0, 100);
  struct Case {
    const char* name;
    std::size_t keep;  // bytes of the last record left
    MonthTally want;
    std::uint64_t second_pass_records;
  } cases[] = {
      // 0:10 with 0 seconds: 10 billed
      {"after its minutes", 25,
       {.phone_charge = 100, .call_minutes = 22, .service_charge = 400, .logins = 2,
        .early_logins = 2},
       2},
      {"inside its fee, after 12 of 1234", 32,
       {.phone_charge = 112, .call_minutes = 22, .service_charge = 420, .logins = 2,
        .early_logins = 2},
       3},
      // month "0": neither month
      {"inside its month", 6,
       {.phone_charge = 100, .call_minutes = 11, .service_charge = 200, .logins = 1,
        .early_logins = 1},
       2},
      {"before its month", 3,
       {.phone_charge = 100, .call_minutes = 11, .service_charge = 200, .logins = 1,
        .early_logins = 1},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string last = record(5, 8, 0, 10, 45, 1234).substr(0, c.keep);
    const Tallied t = tally(full + last, 5, 4);
    EXPECT_EQ(t.this_month, c.want);
    EXPECT_EQ(t.sessions.records, c.second_pass_records);
  }
}

// The walk takes records that the buffer holds as plain text straight from it and reads any
// other record field by field. Records of every kind, over several fills of the buffer, must count
// alike: fields in other forms that read the same, CRs inside a field and between fields, and the
// zero fee that ends the telephone charges on either kind of record.
TEST(Tally, RecordsOfEveryFormOverSeveralBuffers) {
  const int n = 3 * static_cast<int>(kBufferRecords) + 100;
  struct Case {
    const char* name;
    int zero_fee_at;  // the record whose fee is 0, or -1
    int zero_fee_form;
  } cases[] = {
      {"no zero fee", -1, 0},
      {"zero fee on a plain record", 1500, 0},
      {"zero fee as \"  +0\"", 1500, 1},
      {"zero fee on the first record of a fill", static_cast<int>(kBufferRecords), 0},  // edge
      {"zero fee on the last record of a fill", 2 * static_cast<int>(kBufferRecords) - 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    MonthTally want[2];  // selected 5, previous 4
    bool charges_ended = false;
    for (int i = 0; i < n; ++i) {
      const int month = 4 + i % 3, start_hour = i % 24, hours = i % 3, minutes = i % 60;
      const int seconds = (i * 7) % 60, fee = i == c.zero_fee_at ? 0 : 10 + i % 90;
      std::string r = record(month, start_hour, hours, minutes, seconds, fee);
      switch (i % 13) {
        case 1: r.replace(5, 2, "+" + std::to_string(month)); break;  // "+5"
        case 2: r.replace(5, 2, " " + std::to_string(month)); break;  // " 5"
        case 3: r[30] = '\r'; break;  // the fee read goes on into the space after it
        case 4: r.replace(40, 6, "\r\r\r\r\r\r"); break;  // CRs between fields
        case 5: r[10] = '\r'; break;  // CR just before the start hour
        case 6: r.replace(23, 2, std::to_string(minutes % 10) + " "); break;  // "7 "
      }
      if (i == c.zero_fee_at && c.zero_fee_form == 1) r.replace(30, 4, "  +0");
      if (i == c.zero_fee_at && c.zero_fee_form == 2) r.replace(30, 4, "    ");
      // What the record counts.
      const int minutes_read = i % 13 == 6 ? minutes % 10 : minutes;
      if (month != 6) {
        MonthTally& m = want[month == 5 ? 0 : 1];
        if (!charges_ended) m.phone_charge += fee;
        const int call = hours * 60 + minutes_read + 1;
        const int billed = call == 1 || seconds >= 38 ? call : call - 1;
        m.call_minutes += call;
        m.service_charge += billed * 20;
        m.logins += 1;
        m.early_logins += start_hour > 2 && start_hour < 12;
      }
      charges_ended |= fee == 0;
      log += r;
    }
    const Tallied t = tally(log, 5, 4);
    EXPECT_EQ(t.this_month, want[0]);
    EXPECT_EQ(t.last_month, want[1]);
    EXPECT_EQ(t.charges.records, c.zero_fee_at < 0 ? n + 1u : c.zero_fee_at + 1u);
    EXPECT_EQ(t.sessions.records, n + 1u);
  }
}

// The walk reads each plain record in place and any other field by field, adding a record of
// either month or of another month to its month's totals. A record of any other shape, or with
// values on the edges of the rules, at any place among records of other months and of either
// month, must count as the passes count it.
TEST(TallyLog, OddRecordsAtEveryPlaceInRuns) {
  struct Odd {
    const char* name;
    std::size_t at;     // where the bytes go in the record
    const char* bytes;
  } odds[] = {
      {"month \" 5\"", 5, " 5"},
      {"month \"5 \"", 5, "5 "},
      {"month \"::\", the text of no month", 5, "::"},
      {"month of bytes over 0x89", 5, "\xff\xff"},
      {"fee \"   0\"", 30, "   0"},
      {"fee of spaces", 30, "    "},
      {"fee \"0000\"", 30, "0000"},
      {"fee \" 1 2\"", 30, " 1 2"},
      {"fee with a CR", 30, "\r 12"},
      {"fee with a Ctrl-Z", 30, "1\x1a 2"},
      {"fee with a byte over 0x89", 30, "\xba" "999"},
      {"hours \" 1\"", 20, " 1"},
      {"seconds with a CR", 26, "\r5"},
      {"start hour \"1:\"", 11, "1:"},
      // Plain records whose values sit on the rules' edges.
      {"a single call minute under 38 seconds", 20, "00:00:37"},  // billed 1, not 0
      {"a single call minute of 38 seconds", 20, "00:00:38"},
      {"start hour 02", 11, "02"},  // not early
      {"start hour 03", 11, "03"},  // early
      {"start hour 11", 11, "11"},  // early
      {"start hour 12", 11, "12"},  // not early
      {"fee 9999", 30, "9999"},
  };
  // Runs of 9 records: of other months (7, 8), then of the selected month and the one before.
  const int months[] = {7, 8, 5, 4, 7};
  constexpr int kRun = 9;
  struct Months {
    wrap::i16 selected, previous;
  } tallied[] = {{5, 4}, {8, 7}, {100, 99}};
  for (const Odd& odd : odds) {
    for (int place = 0; place < 5 * kRun; ++place) {
      SCOPED_TRACE(testing::Message() << odd.name << " in record " << place);
      std::string log;
      for (int i = 0; i < 5 * kRun; ++i) {
        std::string r = record(months[i / kRun], 2 + i % 20, i % 3, i % 60, (i * 7) % 60, 10 + i);
        if (i == place) r.replace(odd.at, std::string_view(odd.bytes).size(), odd.bytes);
        log += r;
      }
      for (const Months& m : tallied) tally(log, m.selected, m.previous);
    }
  }
}

// Every record whose fields lie in one long run of CRs reads the text after the run, which the
// reader keeps from the first of them on: they must count as the passes count them, wherever the
// run starts and whatever its text ends the passes with.
TEST(TallyLog, RecordsInALongRunOfCRs) {
  const struct {
    const char* name;
    std::string text;  // after the run
  } texts[] = {
      {"the selected month", "0512 3"},  // month 5, fee 512, every session field 5
      {"the month before", " 4  8"},
      {"another month", "07 1"},
      {"a fee of 0", "05 0"},                // the first pass ends in the run
      {"a Ctrl-Z", "5\x1a" "9"},             // the second pass ends in the run
      {"the end of the file", ""},            // both do
  };
  for (const auto& t : texts) {
    for (std::size_t place : {0, 4, 5, 6, 30, 31, 55}) {  // where in a record the run starts
      for (std::size_t run : {200, 1000}) {
        SCOPED_TRACE(testing::Message() << t.name << ", " << run << " CRs from byte " << place);
        std::string log;
        for (int i = 0; i < 3; ++i) log += record(5, 8, 0, 1 + i, 40, 10 + i);
        log += std::string(place, ' ') + std::string(run, '\r') + t.text;
        if (!t.text.empty()) {
          for (int i = 0; i < 3; ++i) log += record(4, 9, 0, 2, 10, 20 + i);
        }
        tally(log, 5, 4);
      }
    }
  }
}

TEST(Tally, JanuaryWithDecember) {
  const std::string log = record(12, 8, 0, 1, 0, 10) + record(1, 8, 0, 1, 0, 20) +
                          record(12, 20, 0, 1, 0, 30);  // the same month of another year counts
  const Tallied t = tally(log, 1, 12);
  EXPECT_EQ(t.this_month.phone_charge, 20);
  EXPECT_EQ(t.last_month.phone_charge, 40);
  EXPECT_EQ(t.last_month.logins, 2);
}

TEST(Tally, MonthZeroMatchesBlankMonthsButNotThePastTheEnd) {
  std::string blank = record(5, 8, 0, 1, 0, 10);
  blank.replace(5, 2, "  ");
  const Tallied t = tally(blank + record(5, 8, 0, 1, 0, 10), 0, -1);
  EXPECT_EQ(t.this_month.phone_charge, 10);
  EXPECT_EQ(t.this_month.logins, 1);  // the record past the end counts nothing
  EXPECT_EQ(t.sessions.records, 3u);
}

TEST(Tally, CtrlZInTheFirstMonthEndsTheSecondPassOnly) {
  std::string first = record(5, 8, 0, 1, 0, 10);
  first[5] = '\x1a';
  const Tallied t = tally(first + record(5, 8, 0, 1, 0, 20), 5, 4);
  EXPECT_EQ(t.this_month.phone_charge, 20);
  EXPECT_EQ(t.this_month.logins, 0);
  EXPECT_EQ(t.sessions.records, 1u);
}

TEST(Tally, NegativeFeesSubtract) {
  std::string log;
  for (int i = 0; i < 3; ++i) log += record(5, 8, 0, 1, 0, 0).replace(30, 4, "9999");
  // Fee fields hold at most four digits; a fee of -1 from "  -1" subtracts.
  log += record(5, 8, 0, 1, 0, 0).replace(30, 4, "  -1");
  const Tallied t = tally(log, 5, 4);
  EXPECT_EQ(t.this_month.phone_charge, 3 * 9999 - 1);
}

TEST(Tally, EveryPassEndsWithinTheFile) {
  // Logs of stray bytes: each pass looks at no more records than the file holds, plus one.
  const std::string strays[] = {
      std::string(1000, '\r') + "99",
      std::string(560, '5'),
      std::string(300, '\x1a') + std::string(300, '1'),
      "",
  };
  for (const std::string& bytes : strays) {
    SCOPED_TRACE(bytes.size());
    const std::uint64_t bound = (bytes.size() + kRecordSize - 1) / kRecordSize + 1;
    for (wrap::i16 month : {0, 1, 5, 12, 13, -1, 55, 99}) {
      const Tallied t = tally(bytes, month, month == 1 ? 12 : month - 1);
      EXPECT_LE(t.charges.records, bound);
      EXPECT_LE(t.sessions.records, bound);
    }
  }
}

namespace {

constexpr int kFill = static_cast<int>(kBufferRecords);
constexpr PassStatus ok = PassStatus::ok, unreadable = PassStatus::unreadable;

struct PassEndCase {
  const char* name;
  int records;
  int zero_fee_at;      // the record whose fee is 0, or -1
  int ctrl_z_month_at;  // the record whose month field starts with a Ctrl-Z, or -1
  bool read_error;      // nothing past the records of the first fill can be read
  PassResult charges, sessions;
  wrap::i32 phone_charge, logins;  // this month's, when the pass's totals can be used
};
void PrintTo(const PassEndCase& c, std::ostream* os) { *os << c.name; }

const PassEndCase kPassEnds[] = {
    {"zero fee before a Ctrl-Z in a month", 10, 3, 6, false, {ok, 4}, {ok, 7}, 30, 6},
    {"zero fee after a Ctrl-Z in a month", 10, 6, 3, false, {ok, 7}, {ok, 4}, 50, 3},
    {"both in one record", 10, 4, 4, false, {ok, 5}, {ok, 5}, 40, 4},
    {"zero fee in the last record", 10, 9, -1, false, {ok, 10}, {ok, 11}, 90, 10},
    {"neither", 10, -1, -1, false, {ok, 11}, {ok, 11}, 100, 10},
    {"read error between the first's end and the second's", kFill + 200, 100, -1, true,
     {ok, 101}, {unreadable, kFill + 1}, 1000, 0},
    {"zero fee in the last record before the read error", kFill + 200, kFill - 1, -1, true,
     {ok, kFill}, {unreadable, kFill + 1}, 10 * (kFill - 1), 0},  // edge
    {"zero fee in the first record past it", kFill + 200, kFill, -1, true,
     {unreadable, kFill + 1}, {unreadable, kFill + 1}, 0, 0},  // edge
    {"read error between the second's end and the first's", kFill + 200, -1, 100, true,
     {unreadable, kFill + 1}, {ok, 101}, 0, 100},
    {"both end before the read error", kFill + 200, 100, 200, true, {ok, 101}, {ok, 201},
     1000, 200},
};

// The first pass ends after the first zero fee, the second where a read of its runs into the end
// of the data (here a Ctrl-Z in a month field); the walk goes on with the other pass until both
// have ended. A read error between the two ends is the unreadable pass's alone: the run then
// still tells a month without telephone charges from a log it cannot read.
class TallyLogPassEnds : public testing::TestWithParam<PassEndCase> {};

TEST_P(TallyLogPassEnds, EachPassEndsByItsOwnRule) {
  const PassEndCase& c = GetParam();
  std::string bytes;
  for (int i = 0; i < c.records; ++i) {
    std::string r = record(5, 8, 0, 1, 0, i == c.zero_fee_at ? 0 : 10);
    if (i == c.ctrl_z_month_at) r[5] = '\x1a';
    bytes += r;
  }
  auto reader = [&] {
    return text_in_memory(bytes, c.read_error ? kFill * kRecordSize : UINT64_MAX);
  };

  TextFile log = reader();
  const Tallied t = walk(log, 5, 4);
  const bool met_error = log.failed;
  EXPECT_EQ(t.charges, c.charges);
  EXPECT_EQ(t.sessions, c.sessions);
  EXPECT_EQ(met_error, c.charges.status == unreadable || c.sessions.status == unreadable);
  if (c.charges.status == ok) {
    EXPECT_EQ(t.this_month.phone_charge, c.phone_charge);
  }
  if (c.sessions.status == ok) {
    EXPECT_EQ(t.this_month.logins, c.logins);
  }

  // The two passes one after the other on the same kind of reader give the same, as far as a
  // run looks: once the first pass cannot read the log, nothing else is used.
  log = reader();
  const Tallied passes = two_passes(log, 5, 4);
  EXPECT_EQ(passes.charges, c.charges);
  if (c.charges.status == ok) {
    EXPECT_EQ(passes.sessions, c.sessions);
    EXPECT_EQ(passes.this_month, t.this_month);
    EXPECT_EQ(passes.last_month, t.last_month);
  }
}

INSTANTIATE_TEST_SUITE_P(, TallyLogPassEnds, testing::ValuesIn(kPassEnds),
                         [](const auto& info) { return case_name(info.param.name); });

}  // namespace
