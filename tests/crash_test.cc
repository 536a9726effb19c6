// The built program killed part-way, run many times at once, and run on a log that grows while it
// is read: the summary is always one whole file, the old or a new one, and every run ends by
// itself.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "report/texts.h"
#include "tests/program_runs.h"
#include "tests/test_util.h"

namespace {

ProgramRun run_in(const std::string& dir, const std::string& log_dir, const std::string& month) {
  ProgramRun run;
  run.arguments = {month};
  run.directory = dir;
  run.environment["MOSDAK"] = log_dir;
  return run;
}

// A directory for one run: the settings "\n" and the old summary beside them.
std::string prepared(const TempDir& work, const std::string& name) {
  const std::string dir = work / name;
  std::filesystem::create_directories(dir);
  write_file(dir + "/plovik.cfg", "\n");
  write_file(dir + "/plovik.dat", kOldSummary);
  return dir;
}

}  // namespace

TEST(Crashes, TheSummaryIsTheOldOrTheNewAfterAKill) {
  TempDir work;
  const std::string log_dir = work / "log";
  std::filesystem::create_directories(log_dir);
  write_file(log_dir + "/MOSDAK.TEL", log_of(200000));  // about 11 MB

  ProgramRun clean = run_in(prepared(work, "clean"), log_dir, "5");
  clean.preload = true;
  clean.environment["PLOVIK_FAULT_COUNTS"] = work / "counts";
  const auto started = std::chrono::steady_clock::now();
  const ProgramOutcome reference = run_program(clean);
  const long run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
  ASSERT_EQ(reference.status, 0);
  const std::string new_summary = *read_file(clean.directory + "/plovik.dat");
  ASSERT_NE(new_summary, kOldSummary);

  // Killed just before and just after each call the run makes on its files (the steps of the
  // summary's replacement among them: the temporary file made, written, flushed, closed and put
  // in place, the directory flushed), then at random moments of whole runs.
  std::vector<ProgramRun> runs;
  for (const auto& [kind, count] : read_call_counts(work / "counts")) {
    for (long n = 1; n <= count; ++n) {
      // Of the log's many reads, the first and last four and four spread between.
      const bool sampled = count <= 12 || n <= 4 || n > count - 4 || n % (count / 4) == 0;
      if (!sampled) continue;
      for (const char* when : {"kill-before", "kill-after"}) {
        ProgramRun run = run_in("", log_dir, "5");
        run.fault = kind + ":" + std::to_string(n) + ":" + when;
        runs.push_back(run);
      }
    }
  }
  const std::size_t chosen = runs.size();
  std::mt19937 random(20261220);
  std::uniform_int_distribution<long> moment(0, run_us + run_us / 4);
  for (int i = 0; i < 200; ++i) {
    ProgramRun run = run_in("", log_dir, "5");
    run.kill_after_us = moment(random);
    runs.push_back(run);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].directory = prepared(work, "run" + std::to_string(i));
  }

  std::mutex mutex;
  std::size_t killed = 0, left_behind = 0, left_by_chosen = 0, old_kept = 0;
  run_in_parallel(runs.size(), [&](std::size_t i) {
    const ProgramOutcome r = run_program(runs[i]);
    const std::optional<std::string> summary = read_file(runs[i].directory + "/plovik.dat");
    const std::size_t temps = temporary_files(runs[i].directory).size();
    std::lock_guard<std::mutex> lock(mutex);
    SCOPED_TRACE(runs[i].fault.empty() ? "killed after " + std::to_string(runs[i].kill_after_us) +
                                             " us"
                                       : runs[i].fault);
    EXPECT_FALSE(r.hung);
    EXPECT_TRUE(summary == kOldSummary || summary == new_summary) << summary.value_or("[none]");
    if (r.signal == SIGKILL) ++killed;
    if (i < chosen) {
      EXPECT_EQ(r.signal, SIGKILL);
    }
    if (summary == kOldSummary) ++old_kept;
    // A killed run leaves at most its own temporary file.
    EXPECT_LE(temps, 1u);
    left_behind += temps;
    if (i < chosen) left_by_chosen += temps;
  });

  // A later run where kills left temporary files works as if they were not there, and leaves them.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::vector<std::string> temps = temporary_files(runs[i].directory);
    if (temps.empty()) continue;
    ProgramRun again = runs[i];
    again.fault.clear();
    again.kill_after_us = -1;
    const ProgramOutcome r = run_program(again);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, reference.out);
    EXPECT_EQ(read_file(again.directory + "/plovik.dat"), new_summary);
    EXPECT_EQ(temporary_files(again.directory), temps);
    break;
  }
  std::cout << "runs killed: " << killed << " of " << runs.size() << " (" << chosen
            << " at chosen calls); the old summary kept by " << old_kept << "; "
            << left_behind << " temporary files left (" << left_by_chosen
            << " by the kills at chosen calls)\n";
}

TEST(Concurrency, ManyRunsAtOnceLeaveOneWholeSummary) {
  TempDir work;
  const std::string log_dir = work / "log";
  std::filesystem::create_directories(log_dir);
  write_file(log_dir + "/MOSDAK.TEL", log_of(20000));

  // Each month's report and summary, from a run of its own.
  std::map<std::string, std::string> outputs;
  std::set<std::string> summaries;
  for (int month = 1; month <= 12; ++month) {
    const std::string dir = prepared(work, "alone" + std::to_string(month));
    const ProgramOutcome r = run_program(run_in(dir, log_dir, std::to_string(month)));
    ASSERT_EQ(r.status, 0);
    outputs[std::to_string(month)] = r.out;
    summaries.insert(*read_file(dir + "/plovik.dat"));
  }

  constexpr int kRuns = 32, kRounds = 5;
  const std::string shared = prepared(work, "shared");
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<ProgramOutcome> outcomes(kRuns);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i) {
      threads.emplace_back([&, i] {
        outcomes[i] = run_program(run_in(shared, log_dir, std::to_string(1 + (i + round) % 12)));
      });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kRuns; ++i) {
      EXPECT_EQ(outcomes[i].status, 0);
      EXPECT_EQ(outcomes[i].out, outputs[std::to_string(1 + (i + round) % 12)]);
    }
    const std::optional<std::string> summary = read_file(shared + "/plovik.dat");
    EXPECT_TRUE(summary && summaries.count(*summary) == 1) << summary.value_or("[none]");
    EXPECT_EQ(list_dir(shared), (std::vector<std::string>{"plovik.cfg", "plovik.dat"}));
  }
  std::cout << "concurrent runs: " << kRuns << " at once, " << kRounds << " times\n";
}

TEST(GrowingLog, RunsThatOverlapTheWritesEndByThemselves) {
  TempDir work;
  const std::string log = work / "MOSDAK.TEL";
  write_file(log, log_of(20000));

  // The dial-up program appends sessions, each in two writes, so that runs also meet a record
  // cut short.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    for (int i = 0; !stop; ++i) {
      const std::string r = record(5, 9, 0, 10, 0, 30 + i % 100);
      if (write(fd, r.data(), 30) != 30 || write(fd, r.data() + 30, r.size() - 30) !=
                                               static_cast<ssize_t>(r.size() - 30)) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    close(fd);
  });

  constexpr int kRuns = 64;
  std::vector<ProgramOutcome> outcomes(kRuns);
  run_in_parallel(kRuns, [&](std::size_t i) {
    outcomes[i] = run_program(run_in(work.path, work.path, i % 2 ? "5" : "4"));
  });
  stop = true;
  writer.join();

  const std::string banner = text(texts::kBanner);
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(i);
    const ProgramOutcome& r = outcomes[i];
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.signal, 0);
    ASSERT_EQ(r.out.substr(0, banner.size()), banner);
    if (r.status == 0) {
      // The whole report: it ends with the early logins' judgement and the colours reset.
      EXPECT_NE(r.out.find(sjis("早朝ログイン回数は")), std::string::npos);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out == banner + text(texts::kNoMonth) ||
                  r.out == banner + text(texts::kLogUnreadable));
    }
  }
}
