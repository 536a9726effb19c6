// The built program with its system calls made to fail, one call at a time: every kind of call it
// makes on its own files and on standard output, at every occurrence (a sample of the kinds made
// very often), over a few base cases. A fault that passes (EINTR, a short count) changes nothing;
// a hard one ends the run by itself with the report and the new summary, or with the program's own
// message for what failed, status 1 and the old summary as it was; no temporary file is left.
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "report/summary.h"
#include "report/texts.h"
#include "tests/program_runs.h"
#include "tests/test_util.h"

namespace {

// A log of several of the reader's buffers (98,280 bytes each): 5000 sessions, May and April
// among them, no fee 0 (the first pass runs through it all).
std::string big_log() { return log_of(5000); }

// One starting point of the runs: where the log and the settings are, and the summary.
struct Base {
  const char* name;
  std::string settings;     // the settings' contents, or "" for none
  std::string summary;      // the path of the old summary under the run's directory, or ""
  std::string shown_path;   // the summary's path as a failure message shows it
  bool summary_is_link;     // plovik.dat is a link to real.dat, which holds the old summary
  std::vector<std::string> arguments;
  std::string date;         // run under faketime on this date
};

// Sets up a run's directory for `base`.
void prepare(const Base& base, const std::string& dir) {
  std::filesystem::create_directories(dir + "/sub");
  if (!base.settings.empty()) write_file(dir + "/plovik.cfg", base.settings);
  if (base.summary_is_link) {
    write_file(dir + "/real.dat", kOldSummary);
    std::filesystem::create_symlink("real.dat", dir + "/plovik.dat");
  } else if (!base.summary.empty()) {
    write_file(dir + "/" + base.summary, kOldSummary);
  }
}

// What stands at the summary's place: its bytes, whether it is still a link, and what else lies
// in the directories it could be written to.
std::string summary_state(const Base& base, const std::string& dir) {
  std::string state;
  if (base.summary_is_link) {
    state += std::filesystem::is_symlink(dir + "/plovik.dat") ? "[link] " : "[no link] ";
    state += read_file(dir + "/real.dat").value_or("[none]");
  } else if (!base.summary.empty()) {
    state += read_file(dir + "/" + base.summary).value_or("[none]");
  }
  for (const std::string sub : {"", "/sub"}) {
    for (const std::string& name : list_dir(dir + sub)) state += " " + sub + name;
  }
  return state;
}

struct Fault {
  std::string kind;
  long nth;
  std::string action;
  bool transient() const { return action == "EINTR" || action == "short"; }
};

// The actions tried on each kind: EIO everywhere, the error each kind of call gives most often,
// and the transient ones where the call can give them.
std::vector<std::string> actions_for(const std::string& kind) {
  std::vector<std::string> actions = {"EIO"};
  for (const char* k : {"write", "fsync", "close", "mkstemp", "rename"}) {
    if (kind == k) actions.push_back("ENOSPC");
  }
  for (const char* k : {"open", "opendir", "mkstemp", "rename", "lstat", "stat", "readlink",
                        "realpath", "fchmod"}) {
    if (kind == k) actions.push_back("EACCES");
  }
  for (const char* k : {"open", "read", "pread", "write", "fsync", "close", "opendir", "mkstemp"}) {
    if (kind == k) actions.push_back("EINTR");
  }
  for (const char* k : {"read", "pread", "write"}) {
    if (kind == k) actions.push_back("short");
  }
  return actions;
}

// Occurrences 1 to `count`, or a sample of them beyond 36: the first and last twelve and twelve
// spread between.
std::vector<long> occurrences(long count) {
  std::vector<long> picked;
  for (long n = 1; n <= count; ++n) {
    const bool sampled = count <= 36 || n <= 12 || n > count - 12 || (n - 12) % ((count - 24) / 12 + 1) == 0;
    if (sampled) picked.push_back(n);
  }
  return picked;
}

// The file a fault hit, as the fault library logged it: what the run was doing.
enum class Target { log, settings, summary, output, program, none };
Target target_of(const std::string& fault_log, const std::string& log_dir) {
  const std::optional<std::string> line = read_file(fault_log);
  if (!line || line->empty()) return Target::none;
  std::string lower = *line;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The log, or the listing of its directory.
  if (lower.find("mosdak.tel") != std::string::npos) return Target::log;
  if (line->find("\t" + log_dir) != std::string::npos) return Target::log;
  if (lower.find("plovik.cfg") != std::string::npos) return Target::settings;
  if (lower.find("<stdout>") != std::string::npos) return Target::output;
  if (lower.find("/proc/self/exe") != std::string::npos) return Target::program;
  return Target::summary;
}

}  // namespace

class FaultInjection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    log_dir_ = new TempDir;
    // Found by its listing: the log's name is in lower case.
    write_file(*log_dir_ / "mosdak.tel", big_log());
  }
  static void TearDownTestSuite() {
    delete log_dir_;
    log_dir_ = nullptr;
  }
  static std::string log_dir() { return log_dir_->path; }
  static TempDir* log_dir_;
};
TempDir* FaultInjection::log_dir_ = nullptr;

TEST_F(FaultInjection, EveryCallOfEveryKindFailsInTurn) {
  const Base bases[] = {
      {"settings and a summary beside them that is a link", "\n", "plovik.dat", "plovik.dat",
       true, {"5"}, ""},
      {"a prefix into a subdirectory, whose summary has a case twin", "sub/ and more words\n",
       "sub/PLOVIK.DAT", "sub/plovik.dat", false, {"4"}, ""},
      {"no settings, the clock's month under faketime", "", "", "", false, {}, "2026-05-20"},
  };
  std::map<std::string, std::size_t> faults_per_kind;
  std::mutex mutex;
  for (const Base& base : bases) {
    SCOPED_TRACE(base.name);
    TempDir work;
    // The run without a fault, with the calls counted; and the same run without the library.
    const std::string clean_dir = work / "clean";
    prepare(base, clean_dir);
    const std::string old_state = summary_state(base, clean_dir);
    ProgramRun clean;
    clean.arguments = base.arguments;
    clean.environment = {{"MOSDAK", log_dir()}};
    clean.directory = clean_dir;
    clean.date = base.date;
    const ProgramOutcome plain = run_program(clean);
    ASSERT_EQ(plain.status, 0) << plain.out;
    const std::string new_state = summary_state(base, clean_dir);
    const std::string new_summary =
        base.summary.empty() ? ""
                             : *read_file(clean_dir + "/" + (base.summary_is_link ? "real.dat"
                                                                                  : base.summary));

    const std::string counted_dir = work / "counted";
    prepare(base, counted_dir);
    ProgramRun counted = clean;
    counted.directory = counted_dir;
    counted.preload = true;
    counted.environment["PLOVIK_FAULT_COUNTS"] = work / "counts";
    const ProgramOutcome with_library = run_program(counted);
    ASSERT_EQ(with_library.status, 0);
    ASSERT_EQ(with_library.out, plain.out);
    ASSERT_EQ(summary_state(base, counted_dir), new_state);
    const std::map<std::string, long> counts = read_call_counts(work / "counts");
    ASSERT_GE(counts.count("pread") ? counts.at("pread") : 0, 3);  // the log fills 3 buffers, read once
    if (!base.settings.empty()) {
      ASSERT_NE(old_state, new_state);
    }

    std::vector<Fault> faults;
    for (const auto& [kind, count] : counts) {
      for (const std::string& action : actions_for(kind)) {
        for (long n : occurrences(count)) faults.push_back({kind, n, action});
      }
    }
    for (const Fault& f : faults) ++faults_per_kind[f.kind];

    run_in_parallel(faults.size(), [&](std::size_t i) {
      const Fault& f = faults[i];
      const std::string name = f.kind + ":" + std::to_string(f.nth) + ":" + f.action;
      const std::string dir = work / ("run" + std::to_string(i));
      prepare(base, dir);
      const std::string fault_log = dir + ".faults";
      ProgramRun run = clean;
      run.directory = dir;
      run.fault = name;
      run.environment["PLOVIK_FAULT_LOG"] = fault_log;
      const ProgramOutcome r = run_program(run);
      const std::string state = summary_state(base, dir);
      Target target = target_of(fault_log, log_dir());
      // Without settings the only listing of the current directory looks for them.
      if (base.settings.empty() && target == Target::summary) target = Target::settings;

      std::lock_guard<std::mutex> lock(mutex);
      SCOPED_TRACE(name);
      ASSERT_FALSE(r.hung);
      ASSERT_EQ(r.signal, 0);
      ASSERT_NE(target, Target::none) << "the fault was not reached";
      EXPECT_TRUE(temporary_files(dir).empty() && temporary_files(dir + "/sub").empty());
      const FaultedRun faulted{r.status, r.out, state};
      const FaultBaseline before{plain.out, old_state, new_state, base.shown_path};
      if (f.transient()) {
        expect_nothing_changed(faulted, before);
        return;
      }
      switch (target) {
        case Target::log:
          expect_log_fault(faulted, before);
          break;
        case Target::settings:
          expect_settings_fault(faulted, before);
          break;
        case Target::summary:
          if (f.kind == "opendir" && f.action == "EACCES" && base.summary != base.shown_path) {
            // A directory we may not list hides the case twin: the exact name is written.
            EXPECT_TRUE(reported(faulted, before));
            EXPECT_EQ(read_file(dir + "/" + base.summary), kOldSummary);
            EXPECT_EQ(read_file(dir + "/" + base.shown_path), new_summary);
          } else {
            expect_summary_fault(faulted, before);
          }
          break;
        case Target::output:
          // The summary is written before the report: it is the new one whatever the output.
          EXPECT_TRUE(reported(faulted, before) ||
                      (r.status == 1 && r.out.size() < plain.out.size() &&
                       plain.out.compare(0, r.out.size(), r.out) == 0))
              << r.status << " " << r.out;
          EXPECT_EQ(state, new_state);
          break;
        case Target::program:
          EXPECT_TRUE(reported(faulted, before));
          EXPECT_EQ(state, new_state);
          break;
        case Target::none:
          break;
      }
    });
  }
  print_fault_figures(faults_per_kind);
}

namespace {

// A run in a directory of its own with the log, the settings "\n" and what `setup` adds; the
// fault library logs the faults it carries out to `faults`.
struct SmallRun {
  TempDir dir;
  std::string faults() const { return dir / "faults"; }
  ProgramOutcome run(const std::string& fault) const {
    ProgramRun r;
    r.arguments = {"5"};
    r.directory = dir.path;
    r.fault = fault;
    r.environment["PLOVIK_FAULT_LOG"] = faults();
    return run_program(r);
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
  const ProgramOutcome clean = SmallRun().run("");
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
    const ProgramOutcome r = s.run(c.fault);
    EXPECT_EQ(read_file(s.faults()), std::string(c.fault).substr(0, 7) + "\t.\n");
    EXPECT_EQ(read_file(s.dir / "PLOVIK.DAT"), kOldSummary);
    if (c.written) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.out, report);
      EXPECT_EQ(read_file(s.dir / "plovik.dat"), small_summary());
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, text(texts::kBanner) + summary_message("plovik.dat"));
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
    const ProgramOutcome r = s.run(std::string("lstat:4:") + error);
    EXPECT_EQ(read_file(s.faults()), "lstat\tplovik.dat\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, text(texts::kBanner) + summary_message("plovik.dat"));
    EXPECT_TRUE(std::filesystem::is_symlink(s.dir / "plovik.dat"));
    EXPECT_EQ(read_file(s.dir / "real.dat"), kOldSummary);
    EXPECT_TRUE(temporary_files(s.dir.path).empty());
  }
}

TEST(SummaryUnderFaults, ATemporaryFileThatCannotBeRemovedIsLeftAlone) {
  SmallRun s;
  write_file(s.dir / "plovik.dat", kOldSummary);
  const ProgramOutcome failed = s.run("rename:1:EIO,unlink:1:EIO");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, text(texts::kBanner) + summary_message("plovik.dat"));
  EXPECT_EQ(read_file(s.dir / "plovik.dat"), kOldSummary);
  const std::vector<std::string> left = temporary_files(s.dir.path);
  ASSERT_EQ(left.size(), 1u);
  // A later run replaces the summary and leaves the file it did not make where it was.
  const ProgramOutcome later = s.run("");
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

// The log is read once for both tallies, yet a read error is the telephone charges' only when
// their pass would have read that far: where only the sessions' pass meets it, a month without
// charges still gets its own message.
TEST(LogUnderFaults, AReadErrorCountsForThePassThatMeetsIt) {
  // 3000 sessions of May and April, three of the reader's buffers: the second read fails.
  auto log_with_first = [](int first_fee, int second_fee) {
    std::string log = record(5, 8, 0, 10, 0, first_fee) + record(4, 8, 0, 10, 0, second_fee);
    for (int i = 2; i < 3000; ++i) log += record(4 + i % 2, 9, 0, 5, 0, 30);
    return log;
  };
  // 1500 sessions of each month, and the charges of those the first pass reads.
  auto month = [](wrap::i32 phone_charge) {
    return MonthTally{.phone_charge = phone_charge, .call_minutes = 9005,
                      .service_charge = 150100, .logins = 1500, .early_logins = 1500};
  };
  auto may_report = [](const MonthTally& may, const MonthTally& april) {
    return MonthReport{.selected_month = 5, .day_divisor = 31, .this_month = may,
                       .last_month = april};
  };
  struct Case {
    const char* name;
    std::string log;
    std::string without_fault;  // the whole output without the fault, on 20 December
    std::string with_fault;     // and with it
  } cases[] = {
      {"the charges' pass reads the whole log", log_with_first(40, 20),
       banner() + report_text(may_report(month(45010), month(44990))),
       banner() + text(texts::kLogUnreadable)},
      {"the charges end at the first record: no charges for May", log_with_first(0, 20),
       banner() + text(texts::kNoMonth), banner() + text(texts::kNoMonth)},
      {"the charges end at the second record, May has some", log_with_first(40, 0),
       banner() + report_text(may_report(month(40), month(0))),
       banner() + text(texts::kLogUnreadable)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", c.log);
    ProgramRun run;
    run.arguments = {"5"};
    run.directory = dir.path;
    run.date = "2026-12-20";
    const ProgramOutcome plain = run_program(run);
    EXPECT_EQ(plain.out, c.without_fault);
    run.fault = "pread:2:EIO";
    run.environment["PLOVIK_FAULT_LOG"] = dir / "faults";
    const ProgramOutcome r = run_program(run);
    EXPECT_EQ(read_file(dir / "faults"), "pread\tMOSDAK.TEL\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.with_fault);
  }
}
