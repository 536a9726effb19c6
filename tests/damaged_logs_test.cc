// Damaged logs as users send them, each run in-process for May: the report or one of the
// program's messages, never anything else. The "Damaged logs" table of docs/testing.md lists the
// same cases.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

// Three sessions of May (charges 120 + 80 + 10) and one of April.
std::string good_log() {
  return record(5, 8, 0, 12, 40, 120) + record(4, 21, 0, 3, 10, 30) + record(5, 22, 1, 5, 0, 80) +
         record(5, 9, 0, 0, 30, 10);
}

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
    r.replace(54, 2, "  MODEM1\r\n");
    log += r;
  }
  return log;
}

enum class Kind { bytes, directory, fifo, unreadable };
enum class Gets { report, no_month, unreadable, no_log };

std::string message(Gets gets) {
  switch (gets) {
    case Gets::no_month: return banner() + text(texts::kNoMonth);
    case Gets::unreadable: return banner() + text(texts::kLogUnreadable);
    case Gets::no_log: return text(texts::kNoLog);
    case Gets::report: break;
  }
  return {};
}

// The whole log's months, as the passes add them up: telephone charge, call minutes, service
// charge, logins, early logins.
const MonthTally kWholeMay{210, 80, 1580, 3, 2};
const MonthTally kWholeApril{30, 4, 60, 1, 0};

}  // namespace

TEST(DamagedLogs, EachGetsTheReportOrAMessage) {
  const std::string log = good_log();
  std::string ctrl_z_month = log;
  ctrl_z_month[5] = '\x1a';
  std::string stray = log;
  stray.insert(60, "\x07\xff\x00", 3);
  std::string minus_one = record(5, 8, 0, 1, 0, 0);
  minus_one.replace(30, 4, "  -1");
  const std::string cut_in_minutes = log.substr(0, 3 * 56 + 25);
  const std::string cut_in_fee = log.substr(0, 3 * 56 + 33);  // "  1" of "  10"
  const std::string padded = log + std::string(300, '\x1a');

  struct Case {
    const char* name;
    std::string bytes;
    std::string month;
    Gets gets;
    MonthReport report = {};  // what the report shows after the banner: the days are always 31
    Kind kind = Kind::bytes;
  } cases[] = {
      {"whole log", log, "5", Gets::report, {5, 31, kWholeMay, kWholeApril, false}},
      {"empty file", "", "5", Gets::no_month},
      {"cut in its last record's length", cut_in_minutes, "5", Gets::report,
       {5, 31, {200, 80, 1580, 3, 2}, kWholeApril, false}},
      {"cut inside its last fee", cut_in_fee, "5", Gets::report,
       {5, 31, {201, 80, 1580, 3, 2}, kWholeApril, false}},
      {"CR LF rewritten to LF", strip_cr(log), "5", Gets::report,
       {5, 31, {120, 13, 260, 1, 1}, kWholeApril, false}},
      {"Ctrl-Z padding at the end", padded, "5", Gets::report,
       {5, 31, kWholeMay, kWholeApril, false}},
      {"Ctrl-Z in the first month", ctrl_z_month, "5", Gets::report,
       {5, 31, {90, 0, 0, 0, 0}, {30, 0, 0, 0, 0}, true}},
      {"Ctrl-Z alone", "\x1a", "5", Gets::no_month},
      {"only CRs", std::string(5000, '\r'), "5", Gets::no_month},
      {"only NULs", std::string(5000, '\0'), "5", Gets::no_month},
      {"random bytes", random_bytes(4096), "5", Gets::no_month},
      {"stray bytes in the second record", stray, "5", Gets::report,
       {5, 31, {120, 13, 260, 1, 1}, {}, true}},
      {"a longer record layout", longer_layout(), "5", Gets::report,
       {5, 31, {120, 13, 260, 1, 1}, {}, true}},
      {"fee field \"  -1\"", minus_one, "5", Gets::report, {5, 31, {-1, 2, 20, 1, 1}, {}, true}},
      {"digits everywhere", std::string(3 * 56, '9'), "99", Gets::report,
       {99, 31, {29997, 18120, 362400, 3, 0}, {}, true}},
      {"month argument 65541", log, "65541", Gets::report,  // 65536 + 5
       {5, 31, kWholeMay, kWholeApril, false}},
      {"month argument 4294967301", log, "4294967301", Gets::report,  // 2^32 + 5
       {5, 31, kWholeMay, kWholeApril, false}},
      {"a directory named MOSDAK.TEL", "", "5", Gets::no_log, {}, Kind::directory},
      {"a FIFO named MOSDAK.TEL", "", "5", Gets::no_log, {}, Kind::fifo},
      {"a log that cannot be read", "", "5", Gets::unreadable, {}, Kind::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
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
        if (!make_fifo(path)) continue;  // the host has no FIFOs
        break;
      case Kind::unreadable:
        unreadable.emplace(path);
        if (!unreadable->made) continue;  // none can be made on this host
        break;
    }
    ScopedChdir in(dir.path);
    const Environment environment = fake_environment({{"MOSDAK", dir.path}});
    RunInputs inputs{{c.month}, environment, {7, 1}, dir / "bin/plovik"};
    Output out;
    const int status = run(inputs, out);
    EXPECT_EQ(status, c.gets == Gets::report ? 0 : 1);
    const std::string want =
        c.gets == Gets::report ? banner() + report_text(c.report) : message(c.gets);
    EXPECT_TEXT_EQ(out.bytes, want);
  }
}
