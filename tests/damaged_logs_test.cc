// Damaged logs as users send them, each run in-process for May: the report or one of the
// program's messages, never anything else. The "Damaged logs" table of docs/testing.md lists the
// same cases.
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/texts.h"
#include "tally/leading_int.h"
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
  const std::string banner(texts::kBanner.view());
  switch (gets) {
    case Gets::no_month: return banner + std::string(texts::kNoMonth.view());
    case Gets::unreadable: return banner + std::string(texts::kLogUnreadable.view());
    case Gets::no_log: return std::string(texts::kNoLog.view());
    case Gets::report: break;
  }
  return {};
}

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
    int charge;  // the report's telephone charge and logins
    int logins;
    Kind kind = Kind::bytes;
  } cases[] = {
      {"whole log", log, "5", Gets::report, 210, 3},
      {"empty file", "", "5", Gets::no_month, 0, 0},
      {"cut in its last record's length", cut_in_minutes, "5", Gets::report, 200, 3},
      {"cut inside its last fee", cut_in_fee, "5", Gets::report, 201, 3},
      {"CR LF rewritten to LF", strip_cr(log), "5", Gets::report, 120, 1},
      {"Ctrl-Z padding at the end", padded, "5", Gets::report, 210, 3},
      {"Ctrl-Z in the first month", ctrl_z_month, "5", Gets::report, 90, 0},
      {"Ctrl-Z alone", "\x1a", "5", Gets::no_month, 0, 0},
      {"only CRs", std::string(5000, '\r'), "5", Gets::no_month, 0, 0},
      {"only NULs", std::string(5000, '\0'), "5", Gets::no_month, 0, 0},
      {"random bytes", random_bytes(4096), "5", Gets::no_month, 0, 0},
      {"stray bytes in the second record", stray, "5", Gets::report, 120, 1},
      {"a longer record layout", longer_layout(), "5", Gets::report, 120, 1},
      {"fee field \"  -1\"", minus_one, "5", Gets::report, -1, 1},
      {"digits everywhere", std::string(3 * 56, '9'), "99", Gets::report, 29997, 3},
      {"month argument 65541", log, "65541", Gets::report, 210, 3},            // 65536 + 5
      {"month argument 4294967301", log, "4294967301", Gets::report, 210, 3},  // 2^32 + 5
      {"a directory named MOSDAK.TEL", "", "5", Gets::no_log, 0, 0, Kind::directory},
      {"a FIFO named MOSDAK.TEL", "", "5", Gets::no_log, 0, 0, Kind::fifo},
      {"a log that cannot be read", "", "5", Gets::unreadable, 0, 0, Kind::unreadable},
  };
  const std::string banner(texts::kBanner.view());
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
    CapturedOutput captured;
    const int status = run(inputs, captured.out);
    const std::string& out = captured.text;
    EXPECT_EQ(status, c.gets == Gets::report ? 0 : 1);
    if (c.gets == Gets::report) {
      const wrap::i16 month = wrap::to16(leading_int(c.month));
      const std::string start =
          banner + fill(texts::kHeader, {month}) + fill(texts::kChargeTotal, {c.charge});
      EXPECT_TEXT_EQ(out.substr(0, start.size()), start);
      EXPECT_TEXT_HAS(out, fill(texts::kLoginsTotal, {c.logins}));
    } else {
      EXPECT_TEXT_EQ(out, message(c.gets));
    }
  }
}
