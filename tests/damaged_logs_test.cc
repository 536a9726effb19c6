// Damaged logs as users send them, each run in-process for May: the report or one of the
// program's messages, never anything else. The table in damaged_logs() is the list of the damaged
// logs the program has been run on, each with what the run gets (docs/testing.md points here).
#include <algorithm>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

// Three sessions of May (charges 120 + 80 + 10) and one of April.
std::string good_log() {
  // Each record takes 56 bytes, CR LF included, and the damaged cases edit this log by byte
  // offset, so the order matters: the April record starts at 56 and the 10 yen record, the one
  // that gets cut, at 168.
  return record(5, 8, 0, 12, 40, 120) + record(4, 21, 0, 3, 10, 30) + record(5, 22, 1, 5, 0, 80) +
         record(5, 9, 0, 0, 30, 10);
}

// Each record shrinks from 56 bytes to 55, so read in steps of 56 the second one starts a byte
// early, the third two bytes and the fourth three.
std::string strip_cr(std::string bytes) {
  bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
  return bytes;
}

std::string random_bytes(std::size_t n) {
  std::minstd_rand random(6);  // the standard fixes its sequence: the same bytes everywhere
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Records of another dial-up program's layout: 62 characters and CR LF.
std::string longer_layout() {
  std::string log;
  for (int fee : {120, 80, 10}) {
    std::string r = record(5, 8, 0, 12, 40, fee);
    // The CR LF at offsets 54 and 55 gives way to eight characters and a new CR LF. The first
    // record's fields stay where they were, but the second record starts at 64 instead of 56.
    r.replace(54, 2, "  MODEM1\r\n");
    log += r;
  }
  return log;
}

enum class Kind { bytes, directory, fifo, unreadable };
// What a run ends with. Only report goes with exit status 0; the other three stand for a message
// and status 1.
enum class Gets { report, no_month, unreadable, no_log };

// The full output expected when no report comes. kNoLog stands without the banner, unlike the
// other two messages; for report the result is empty, as the caller builds that text from the
// case's figures.
std::string message(Gets gets) {
  switch (gets) {
    case Gets::no_month: return banner() + text(texts::kNoMonth);
    case Gets::unreadable: return banner() + text(texts::kLogUnreadable);
    case Gets::no_log: return text(texts::kNoLog);
    case Gets::report: break;
  }
  return {};
}

// The whole log's months, as the passes add them up.
const MonthTally kWholeMay{.phone_charge = 210, .call_minutes = 80, .service_charge = 1580,
                           .logins = 3, .early_logins = 2};
// The two figures treat seconds differently: 0:03:10 counts as 4 call minutes but is charged 60,
// three times 20, while 0:12:40 gives 13 minutes and 260, thirteen times 20.
const MonthTally kWholeApril{.phone_charge = 30, .call_minutes = 4, .service_charge = 60,
                             .logins = 1, .early_logins = 0};
// The first record's May alone (120 yen, 0:12:40), as several damaged logs leave it.
const MonthTally kFirstRecordOnly{.phone_charge = 120, .call_minutes = 13, .service_charge = 260,
                                  .logins = 1, .early_logins = 1};

// What the report shows after the banner for a run of `plovik 5`: the days are always 31, and
// without April's figures there is no month before to compare with.
MonthFigures may_report(const MonthTally& may, const std::optional<MonthTally>& april) {
  return {.selected_month = 5, .day_divisor = 31, .this_month = may,
          .last_month = april.value_or(MonthTally{}), .no_previous = !april};
}

struct Case {
  const char* name;
  std::string bytes;
  std::string month;
  Gets gets;
  MonthFigures report = {};
  Kind kind = Kind::bytes;
};
// GoogleTest finds this overload by argument type and prints the name in its messages instead of
// the object's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> damaged_logs() {
  const std::string log = good_log();
  std::string ctrl_z_month = log;
  // Offset 5 lies in the first record's month. The expected report keeps only charges: 80 + 10 =
  // 90 for May without this record's 120, and 30 for April, with minutes and logins at zero.
  ctrl_z_month[5] = '\x1a';
  std::string stray = log;
  // Offset 60 is four bytes into the second record, so everything after it moves by three. The
  // explicit length is needed because the inserted bytes include a NUL.
  stray.insert(60, "\x07\xff\x00", 3);
  std::string minus_one = record(5, 8, 0, 1, 0, 0);
  // The fee field is the four bytes from offset 30; a replacement of the same width keeps the rest
  // of the record in place.
  minus_one.replace(30, 4, "  -1");
  const std::string cut_in_minutes = log.substr(0, 3 * 56 + 25);
  const std::string cut_in_fee = log.substr(0, 3 * 56 + 33);  // "  1" of "  10"
  const std::string padded = log + std::string(300, '\x1a');
  // Only the fee is lost, 210 - 10 = 200; the cut record still counts in the minutes, service
  // charge and logins.
  MonthTally cut_in_its_minutes = kWholeMay;
  cut_in_its_minutes.phone_charge = 200;
  // The fee reads as 1 instead of 10, so the charge is 120 + 80 + 1 = 201.
  MonthTally cut_in_its_fee = kWholeMay;
  cut_in_its_fee.phone_charge = 201;

  // In the all-nines case each of the three records has a fee of 9999 and a length of 99:99:99.
  // That makes 99 * 60 + 99 + 1 = 6040 call minutes and 6040 * 20 = 120800 of service charge, so
  // the totals are 29997, 18120 and 362400.
  return {
      {"whole log", log, "5", Gets::report, may_report(kWholeMay, kWholeApril)},
      {"empty file", "", "5", Gets::no_month},
      // The cut record's fee reads 0; its session counts.
      {"cut in its last record's length", cut_in_minutes, "5", Gets::report,
       may_report(cut_in_its_minutes, kWholeApril)},
      // What was read of the fee is kept: 201 yen.
      {"cut inside its last fee", cut_in_fee, "5", Gets::report,
       may_report(cut_in_its_fee, kWholeApril)},
      // May's first record only: each later record is read a byte further off than the one
      // before, and its fields no longer line up; April's, one byte off, still gives its own.
      {"CR LF rewritten to LF", strip_cr(log), "5", Gets::report,
       may_report(kFirstRecordOnly, kWholeApril)},
      {"Ctrl-Z padding at the end", padded, "5", Gets::report,
       may_report(kWholeMay, kWholeApril)},
      // 90 yen from the other records and no logins: the sessions' pass ends at once.
      {"Ctrl-Z in the first month", ctrl_z_month, "5", Gets::report,
       {.selected_month = 5, .day_divisor = 31, .this_month = {.phone_charge = 90},
        .last_month = {.phone_charge = 30}, .no_previous = true}},
      {"Ctrl-Z alone", "\x1a", "5", Gets::no_month},
      {"only CRs", std::string(5000, '\r'), "5", Gets::no_month},
      {"only NULs", std::string(5000, '\0'), "5", Gets::no_month},
      {"random bytes", random_bytes(4096), "5", Gets::no_month},
      // The first record alone: the shifted second record's fee reads 0.
      {"stray bytes in the second record", stray, "5", Gets::report,
       may_report(kFirstRecordOnly, std::nullopt)},
      {"a longer record layout", longer_layout(), "5", Gets::report,
       may_report(kFirstRecordOnly, std::nullopt)},
      {"fee field \"  -1\"", minus_one, "5", Gets::report,
       may_report({.phone_charge = -1, .call_minutes = 2, .service_charge = 20, .logins = 1,
                   .early_logins = 1},
                  std::nullopt)},
      {"digits everywhere", std::string(3 * 56, '9'), "99", Gets::report,
       {.selected_month = 99, .day_divisor = 31,
        .this_month = {.phone_charge = 29997, .call_minutes = 18120, .service_charge = 362400,
                       .logins = 3, .early_logins = 0},
        .last_month = {}, .no_previous = true}},
      // The number wraps at 32 bits, the month at 16: May.
      {"month argument 65541", log, "65541", Gets::report,  // 65536 + 5
       may_report(kWholeMay, kWholeApril)},
      {"month argument 4294967301", log, "4294967301", Gets::report,  // 2^32 + 5
       may_report(kWholeMay, kWholeApril)},
      {"a directory named MOSDAK.TEL", "", "5", Gets::no_log, {}, Kind::directory},
      {"a FIFO named MOSDAK.TEL", "", "5", Gets::no_log, {}, Kind::fifo},
      {"a log that cannot be read", "", "5", Gets::unreadable, {}, Kind::unreadable},
  };
}

class DamagedLogs : public testing::TestWithParam<Case> {};

TEST_P(DamagedLogs, EachGetsTheReportOrAMessage) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string path = dir / "MOSDAK.TEL";
  std::optional<UnreadableFile> unreadable;
  switch (c.kind) {
    case Kind::bytes:
      write_file(path, c.bytes);
      break;
    case Kind::directory:
      make_dir(path);
      break;
    case Kind::fifo:
      if (!make_fifo(path)) GTEST_SKIP() << "the host has no FIFOs";
      break;
    case Kind::unreadable:
      unreadable.emplace(path);
      if (!unreadable->made) GTEST_SKIP() << "no file that opens but cannot be read on this host";
      break;
  }
  ScopedChdir in(dir.path);
  const Environment environment = fake_environment({{"MOSDAK", dir.path}});
  RunInputs inputs{.arguments = {c.month},
                   .environment = environment,
                   .date = {7, 1},
                   .program_path = dir / "bin/plovik"};
  Output out;
  const int status = run(inputs, out);
  EXPECT_EQ(status, c.gets == Gets::report ? 0 : 1);
  const std::string want =
      c.gets == Gets::report ? banner() + report_text(c.report) : message(c.gets);
  EXPECT_TEXT_EQ(out.bytes, want);
}

// The case names become test names through case_name, and GoogleTest needs those to be unique, so
// a new case must still differ from the others after that conversion.
INSTANTIATE_TEST_SUITE_P(, DamagedLogs, testing::ValuesIn(damaged_logs()),
                         [](const auto& info) { return case_name(info.param.name); });

}  // namespace
