// The POSIX host's own faults, in process through its table of calls (tests/faulty_calls.h): a
// summary's listing or lookup that fails, a temporary file that cannot be removed; and, in a
// process of its own run as another user, a directory that cannot be listed. The sweep of every
// call, the kills and the runs at once are tests/reliability_test.cc's, on every host.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/summary.h"
#include "report/texts.h"
#include "tests/program_runs.h"
#include "tests/reliability.h"
#include "tests/test_util.h"

namespace {

using Hits = std::vector<std::pair<std::string, std::string>>;

// A run in process in a directory of its own with the log, the settings "\n" and what the test
// adds; `hits` gets the faults it carried out.
struct SmallRun {
  TempDir dir;
  Hits hits;
  RunResult run(const std::string& fault) {
    FaultyCalls calls(fault, FakeProcess{.arguments = {"5"}});
    ScopedChdir in(dir.path);
    const RunResult r = run_faulted(calls);
    hits = calls.hits;
    return r;
  }
  SmallRun() {
    write_file(dir / "MOSDAK.TEL", record(4, 8, 0, 20, 0, 70) + record(5, 7, 0, 10, 0, 40));
    write_file(dir / "plovik.cfg", "\n");
  }
};

// The summary of SmallRun's log: May's figures, then April's.
std::string small_summary() {
  return summary_text({.selected_month = 5,
                       .day_divisor = 31,
                       .this_month = {.phone_charge = 40, .call_minutes = 11,
                                      .service_charge = 200, .logins = 1, .early_logins = 1},
                       .last_month = {.phone_charge = 70, .call_minutes = 21,
                                      .service_charge = 400, .logins = 1, .early_logins = 1}});
}

// The report of SmallRun's log, as a run without a fault prints it today.
std::string small_report() {
  const RunResult clean = SmallRun().run("");
  EXPECT_EQ(clean.status, 0);
  return clean.out;
}

}  // namespace

TEST(SummaryUnderFaults, AListingThatFailsFailsTheSummary) {
  const std::string report = small_report();
  struct Case {
    const char* fault;
    bool written;  // the exact name is written beside the twin
  } cases[] = {
      {"opendir:1:EIO", false},
      {"readdir:1:EIO", false},
      {"readdir:3:EIO", false},  // after ".", ".." or the twin
      {"opendir:1:ENOMEM", false},
      {"opendir:1:EACCES", true},  // may be searched, not listed: the twin cannot be seen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    SmallRun s;
    write_file(s.dir / "PLOVIK.DAT", kOldSummary);
    const RunResult r = s.run(c.fault);
    EXPECT_EQ(s.hits, (Hits{{std::string(c.fault).substr(0, 7), "."}}));
    EXPECT_EQ(read_file(s.dir / "PLOVIK.DAT"), kOldSummary);
    if (c.written) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, report);
      EXPECT_EQ(read_file(s.dir / "plovik.dat"), small_summary());
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, banner() + summary_message("plovik.dat"));
      EXPECT_FALSE(read_file(s.dir / "plovik.dat").has_value());
    }
    EXPECT_TRUE(temporary_files(s.dir.path).empty());
  }
}

TEST(SummaryUnderFaults, OnlyNoSuchFileMeansNoFileThere) {
  for (const char* error : {"EIO", "ENOMEM", "EACCES"}) {
    SCOPED_TRACE(error);
    SmallRun s;
    write_file(s.dir / "real.dat", kOldSummary);
    std::filesystem::create_symlink("real.dat", s.dir / "plovik.dat");
    // The log's, the settings', the summary's name looked up, then its own lstat.
    const RunResult r = s.run(std::string("lstat:4:") + error);
    EXPECT_EQ(s.hits, (Hits{{"lstat", "plovik.dat"}}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + summary_message("plovik.dat"));
    EXPECT_TRUE(std::filesystem::is_symlink(s.dir / "plovik.dat"));
    EXPECT_EQ(read_file(s.dir / "real.dat"), kOldSummary);
    EXPECT_TRUE(temporary_files(s.dir.path).empty());
  }
}

TEST(SummaryUnderFaults, ATemporaryFileThatCannotBeRemovedIsLeftAlone) {
  SmallRun s;
  write_file(s.dir / "plovik.dat", kOldSummary);
  const RunResult failed = s.run("rename:1:EIO,unlink:1:EIO");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, banner() + summary_message("plovik.dat"));
  EXPECT_EQ(read_file(s.dir / "plovik.dat"), kOldSummary);
  const std::vector<std::string> left = temporary_files(s.dir.path);
  ASSERT_EQ(left.size(), 1u);
  // A later run replaces the summary and leaves the file it did not make where it was.
  const RunResult later = s.run("");
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(later.out, small_report());
  EXPECT_EQ(read_file(s.dir / "plovik.dat"), small_summary());
  EXPECT_EQ(temporary_files(s.dir.path), left);
}

// Not a fault: a directory that may be written and searched but not listed (mode 0333) hides the
// summary's case twin, so the exact name is written there. Root lists any directory, so as root
// the program is run as "nobody".
TEST(SummaryLookup, ADirectoryThatCannotBeListedHidesItsTwin) {
  TempDir dir;
  chmod(dir.path.c_str(), 0755);
  write_file(dir / "MOSDAK.TEL", record(4, 8, 0, 20, 0, 70) + record(5, 7, 0, 10, 0, 40));
  const std::string here = dir / "unlisted";
  mkdir(here.c_str(), 0755);
  write_file(here + "/plovik.cfg", "\n");
  write_file(here + "/PLOVIK.DAT", kOldSummary);
  chmod(here.c_str(), 0333);

  ProgramRun run;
  run.arguments = {"5"};
  run.environment = {{"MOSDAK", dir.path}};
  run.directory = here;
  run.as_nobody = true;
  const ProgramOutcome r = run_program(run);
  if (r.status == 125) GTEST_SKIP() << "cannot run the program as another user here";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, small_report());
  chmod(here.c_str(), 0755);
  EXPECT_EQ(read_file(here + "/PLOVIK.DAT"), kOldSummary);
  EXPECT_EQ(read_file(here + "/plovik.dat"), small_summary());
  EXPECT_TRUE(temporary_files(here).empty());
}
