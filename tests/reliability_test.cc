// The reliability runs, on every host: whatever the system hands the program, a run ends by
// itself with the report or one of its messages, and the summary is the old file or the new one,
// whole. Every call of every kind fails in turn; the program is killed at each of its calls and
// at random moments; many runs share one folder; another program holds a file; the log grows
// while it is read. How a host injects a fault and starts the program is in tests/reliability.h.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "report/texts.h"
#include "tests/reliability.h"
#include "tests/test_util.h"

namespace {

// A folder `name` in `work` for one run: the settings "\r\n", as Notepad saves them, and the old
// summary beside them (as the host's users keep one when `kept`).
std::string prepared(const TempDir& work, const std::string& name, bool kept) {
  const std::string dir = work / name;
  std::filesystem::create_directories(fs_path(dir));
  write_file(dir + "/plovik.cfg", "\r\n");
  if (kept) {
    keep_old_summary(dir + "/plovik.dat");
  } else {
    write_file(dir + "/plovik.dat", kOldSummary);
  }
  return dir;
}

// A log folder in `work` holding `log` as MOSDAK.TEL.
std::string log_folder(const TempDir& work, const std::string& log) {
  const std::string dir = work / "log";
  std::filesystem::create_directories(fs_path(dir));
  write_file(dir + "/MOSDAK.TEL", log);
  return dir;
}

// Occurrences 1 to `count`, or a sample of them beyond 36: the first and last twelve and twelve
// spread between.
std::vector<long> occurrences(long count) {
  std::vector<long> picked;
  for (long n = 1; n <= count; ++n) {
    if (count <= 36 || n <= 12 || n > count - 12 || (n - 12) % ((count - 24) / 12 + 1) == 0) {
      picked.push_back(n);
    }
  }
  return picked;
}

// One starting point of the sweep's runs.
struct Base {
  const char* name;
  std::string settings;    // the settings' contents, or "" for none
  std::string summary;     // the old summary's path under the run's directory, or ""
  std::string shown_path;  // the summary's path as a failure message shows it
  std::vector<std::string> arguments;
  std::optional<host::Date> date;  // the clock's when not set
};

void prepare(const Base& base, const std::string& dir) {
  std::filesystem::create_directories(fs_path(dir + "/sub"));
  if (!base.settings.empty()) write_file(dir + "/plovik.cfg", base.settings);
  if (!base.summary.empty()) keep_old_summary(dir + "/" + base.summary);
}

// What stands at the summary's place, with what the host keeps with it, and what else lies in
// the folders it could be written to.
std::string summary_state(const Base& base, const std::string& dir) {
  std::string state;
  if (!base.summary.empty()) state += kept_summary_state(dir + "/" + base.summary);
  for (const std::string sub : {"", "/sub"}) {
    for (const std::string& name : list_dir(dir + sub)) state += " " + sub + name;
  }
  return state;
}

// A run in process in `dir` through `calls`.
RunResult run_in(const std::string& dir, FaultyCalls& calls) {
  ScopedChdir in(dir);
  return run_faulted(calls);
}

// What the run was working on when its first fault came.
enum class Target { log, settings, summary, output, program, process, none };
Target target_of(const FaultyCalls& calls, const std::string& log_dir) {
  if (calls.hits.empty()) return Target::none;
  const std::string& file = calls.hits.front().second;
  std::string lower = file;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The log, or the listing of its folder.
  if (lower.find("mosdak.tel") != std::string::npos || file.rfind(log_dir, 0) == 0) {
    return Target::log;
  }
  if (lower.find("plovik.cfg") != std::string::npos) return Target::settings;
  if (file == "<stdout>") return Target::output;
  if (file == "<program>") return Target::program;  // which a log beside it is looked for by
  if (file == "<process>") return Target::process;  // what finds the log, and the month
  return Target::summary;
}

// Whether a run of the sweep ended as it must after a fault of `target`: `r` and `state` are the
// faulted run's outcome and the summary's state after it; `clean` what the run without the fault
// printed, `old_state` and `new_state` the summary's state before a run and after one without it.
struct Sweep {
  std::string clean{}, old_state{}, new_state{}, shown_path{};
};
void expect_ended_well(Target target, const RunResult& r, const std::string& state,
                       const Sweep& sweep) {
  const bool reported = r.status == 0 && r.out == sweep.clean;
  switch (target) {
    case Target::log:
    case Target::process:  // the report and the new summary, or the log's message and the old
      if (reported) break;
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out == piped(text(texts::kNoLog)) ||
                  r.out == piped(banner() + text(texts::kLogUnreadable)))
          << r.out;
      EXPECT_EQ(state, sweep.old_state);
      return;
    case Target::settings:  // taken as none: no message, and the summary the old or the new
      EXPECT_TRUE(reported) << r.out;
      EXPECT_TRUE(state == sweep.new_state || state == sweep.old_state) << state;
      return;
    case Target::summary:  // the report and the new summary, or its message and the old one
      if (reported) break;
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, piped(banner() + summary_message(sweep.shown_path)));
      EXPECT_EQ(state, sweep.old_state);
      return;
    case Target::output:  // the summary is written before the report: the new one whatever
      EXPECT_TRUE(reported || (r.status == 1 && r.out.size() < sweep.clean.size() &&
                               sweep.clean.compare(0, r.out.size(), r.out) == 0))
          << r.status << " " << r.out;
      break;
    case Target::program:
      EXPECT_TRUE(reported) << r.out;
      break;
    case Target::none:
      ADD_FAILURE() << "the fault was not reached";
      return;
  }
  EXPECT_EQ(state, sweep.new_state);
}

}  // namespace

// Each fault in a run of its own, over three base cases with a log of several of the reader's
// buffers (98,280 bytes each: 5000 sessions, every month among them, no fee 0, named in lower
// case): every occurrence of every kind of call (a sample of those made very often) gets each of
// the host's faults, in process through the host's table of calls. A fault that passes changes
// nothing; a hard one ends the run by itself with the report and the new summary, or with the
// program's own message for what failed, status 1 and the old summary as it was; no temporary
// file is left either way.
TEST(FaultInjection, EveryCallOfEveryKindFailsInTurn) {
  TempDir logs;
  write_file(logs / "mosdak.tel", log_of(5000));
  const Base bases[] = {
      {"settings, and the summary beside them kept as the host keeps one", "\r\n", "plovik.dat",
       "plovik.dat", {"5"}, {}},
      {"a prefix into a subfolder, whose summary has a case twin",
       native_path("sub/") + " and more words\r\n", "sub/PLOVIK.DAT",
       native_path("sub/plovik.dat"), {"4"}, {}},
      {"no settings, the clock's month", "", "", "", {}, host::Date{5, 20}},
  };
  std::map<std::string, std::size_t> faults_per_kind;
  for (const Base& base : bases) {
    SCOPED_TRACE(base.name);
    TempDir work;
    const FakeProcess process{.arguments = base.arguments,
                              .environment = {{"MOSDAK", logs.path}},
                              .date = base.date};
    // The run without a fault, its calls counted.
    Sweep sweep{.shown_path = base.shown_path};
    prepare(base, work / "clean");
    sweep.old_state = summary_state(base, work / "clean");
    FaultyCalls counted("", process);
    const RunResult plain = run_in(work / "clean", counted);
    ASSERT_EQ(plain.status, 0) << plain.out;
    sweep.clean = plain.out;
    sweep.new_state = summary_state(base, work / "clean");
    const std::string new_summary =
        base.summary.empty() ? "" : *read_file(work / "clean/" + base.summary);
    if (!base.settings.empty()) {
      ASSERT_NE(sweep.old_state, sweep.new_state);
    }
    ASSERT_GE(counted.counts[log_read_kind()], 3);  // the log fills 3 buffers, read once

    std::vector<std::string> faults;
    for (const auto& [kind, count] : counted.counts) {
      for (const std::string& action : sweep_actions(kind)) {
        for (long n : occurrences(count)) {
          faults.push_back(kind + ":" + std::to_string(n) + ":" + action);
          ++faults_per_kind[kind];
        }
      }
    }

    for (std::size_t i = 0; i < faults.size(); ++i) {
      const std::string& fault = faults[i];
      SCOPED_TRACE(fault);
      const std::string dir = work / ("run" + std::to_string(i));
      prepare(base, dir);
      FaultyCalls calls(fault, process);
      const RunResult r = run_in(dir, calls);
      const std::string state = summary_state(base, dir);
      Target target = target_of(calls, logs.path);
      // Without settings the only listing of the current directory looks for them.
      if (base.settings.empty() && target == Target::summary) target = Target::settings;
      EXPECT_TRUE(temporary_files(dir).empty() && temporary_files(dir + "/sub").empty()) << state;
      const std::string action = fault.substr(fault.rfind(':') + 1);
      if (action == "short" || action[0] == '~') {  // a fault that passes changes nothing
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, sweep.clean);
        EXPECT_EQ(state, sweep.new_state);
      } else if (target == Target::summary && fault.rfind("opendir:", 0) == 0 &&
                 action == "EACCES" && base.summary != base.shown_path) {
        // A directory we may not list hides the case twin: the exact name is written.
        EXPECT_EQ(r.out, sweep.clean);
        EXPECT_EQ(read_file(dir + "/" + base.summary), kOldSummary);
        EXPECT_EQ(read_file(dir + "/" + base.shown_path), new_summary);
      } else {
        expect_ended_well(target, r, state, sweep);
      }
    }
  }
  std::string figures;
  std::size_t total = 0;
  for (const auto& [kind, n] : faults_per_kind) {
    figures += " " + kind + " " + std::to_string(n);
    total += n;
  }
  std::cout << "faults injected: " << total << ";" << figures << "\n";
}

// The program on a large log, in a process of its own, killed just before and just after each
// call it makes (the steps of the summary's replacement among them: the temporary file made,
// written, flushed, closed and put in place; of the log's many reads, the first and last four and
// four spread between), then at random moments of whole runs: plovik.dat is the old summary or
// the new one, as the host keeps it, and a later run among the temporary files left behind works
// as if they were not there and leaves them where they are.
TEST(Crashes, TheSummaryIsTheOldOrTheNewAfterAKill) {
  TempDir work;
  const std::string log_dir = log_folder(work, log_of(200000));  // about 11 MB
  auto run_in_dir = [&](const std::string& dir) {
    return BinaryOptions{.arguments = {"5"}, .environment = {{"MOSDAK", log_dir}}, .directory = dir};
  };

  const std::string old_state = kept_summary_state(prepared(work, "old", true) + "/plovik.dat");
  const std::string clean_dir = prepared(work, "clean", true);
  const RunResult reference = run_binary(run_in_dir(clean_dir));
  ASSERT_EQ(reference.status, 0);
  const std::string new_state = kept_summary_state(clean_dir + "/plovik.dat");
  ASSERT_NE(new_state, old_state);
  // The calls that such a run makes, counted.
  BinaryOptions counted = run_in_dir(prepared(work, "counted", true));
  counted.program = PLOVIK_FAULTY;
  counted.environment["PLOVIK_FAULT_COUNTS"] = work / "counts";
  ASSERT_EQ(run_binary(counted).status, 0);
  std::map<std::string, long> counts;
  std::ifstream in(fs_path(work / "counts"));
  for (std::string kind; in >> kind;) in >> counts[kind];
  ASSERT_FALSE(counts.empty());
  // How long a whole run takes, from its start to its end: the shortest of three.
  long run_us = 0;
  for (int i = 0; i < 3; ++i) {
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run_binary(run_in_dir(prepared(work, "timed" + std::to_string(i), true))).status, 0);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
    run_us = i == 0 ? static_cast<long>(us) : std::min(run_us, static_cast<long>(us));
  }

  std::vector<BinaryOptions> runs;
  std::vector<std::string> named;  // each run's fault, or when it was killed
  for (const auto& [kind, count] : counts) {
    for (long n = 1; n <= count; ++n) {
      const bool sampled = count <= 12 || n <= 4 || n > count - 4 || n % (count / 4) == 0;
      if (!sampled) continue;
      for (const char* when : {"kill-before", "kill-after"}) {
        BinaryOptions run = run_in_dir("");
        run.program = PLOVIK_FAULTY;
        run.environment["PLOVIK_FAULT"] = kind + ":" + std::to_string(n) + ":" + when;
        named.push_back(run.environment["PLOVIK_FAULT"]);
        runs.push_back(run);
      }
    }
  }
  const std::size_t chosen = runs.size();
  std::mt19937 random(20261220);
  std::uniform_int_distribution<long> moment(0, run_us + run_us / 4);
  for (int i = 0; i < 200; ++i) {
    BinaryOptions run = run_in_dir("");
    run.kill_after_us = moment(random);
    named.push_back("killed after " + std::to_string(run.kill_after_us) + " us");
    runs.push_back(run);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    runs[i].directory = prepared(work, "run" + std::to_string(i), true);
  }

  std::mutex mutex;
  std::size_t killed = 0, left_behind = 0, left_by_chosen = 0, old_kept = 0;
  run_in_parallel(runs.size(), [&](std::size_t i) {
    const RunResult r = run_binary(runs[i]);
    const std::string state = kept_summary_state(runs[i].directory + "/plovik.dat");
    const std::size_t temps = temporary_files(runs[i].directory).size();
    std::lock_guard<std::mutex> lock(mutex);
    SCOPED_TRACE(named[i]);
    EXPECT_TRUE(r.status == 0 || r.status == kKilledStatus) << r.status;
    EXPECT_TRUE(state == old_state || state == new_state) << state;
    if (r.status == kKilledStatus) ++killed;
    if (i < chosen) {
      EXPECT_EQ(r.status, kKilledStatus);
      left_by_chosen += temps;
    }
    if (state == old_state) ++old_kept;
    EXPECT_LE(temps, 1u);  // a killed run leaves at most its own temporary file
    left_behind += temps;
  });
  EXPECT_GT(left_by_chosen, 0u);  // killed after the temporary file was made

  // A later run where kills left temporary files works as if they were not there, and leaves them.
  for (const BinaryOptions& run : runs) {
    const std::vector<std::string> temps = temporary_files(run.directory);
    if (temps.empty()) continue;
    const RunResult r = run_binary(run_in_dir(run.directory));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, reference.out);
    EXPECT_EQ(kept_summary_state(run.directory + "/plovik.dat"), new_state);
    EXPECT_EQ(temporary_files(run.directory), temps);
    break;
  }
  std::cout << "runs killed: " << killed << " of " << runs.size() << " (" << chosen
            << " at chosen calls) of a " << run_us / 1000 << " ms run; the old summary kept by "
            << old_kept << "; " << left_behind << " temporary files left (" << left_by_chosen
            << " by the kills at chosen calls)\n";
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
    return MonthFigures{.selected_month = 5, .day_divisor = 31, .this_month = may,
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
    const FakeProcess process{.arguments = {"5"}, .date = host::Date{12, 20}};
    FaultyCalls clean("", process);
    EXPECT_EQ(run_in(dir.path, clean).out, piped(c.without_fault));
    FaultyCalls faulty(log_read_kind() + ":2:" + hard_failure(), process);
    const RunResult r = run_in(dir.path, faulty);
    ASSERT_FALSE(faulty.hits.empty());
    EXPECT_EQ(faulty.hits.front().first, log_read_kind());
    EXPECT_EQ(target_of(faulty, dir.path), Target::log);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, piped(c.with_fault));
  }
}

// Many runs at once in one folder with the same settings, for different months: each gets the
// report it gets alone, and the summary afterwards is one run's, whole, with nothing beside it.
TEST(Concurrency, ManyRunsAtOnceLeaveOneWholeSummary) {
  TempDir work;
  const std::string log_dir = log_folder(work, log_of(20000));
  auto run_in = [&](const std::string& dir, int month) {
    return run_binary({.arguments = {std::to_string(month)},
                       .environment = {{"MOSDAK", log_dir}},
                       .directory = dir});
  };

  // Each month's report and summary, from a run of its own.
  std::map<int, std::string> outputs;
  std::set<std::string> summaries;
  for (int month = 1; month <= 12; ++month) {
    const std::string dir = prepared(work, "alone" + std::to_string(month), false);
    const RunResult r = run_in(dir, month);
    ASSERT_EQ(r.status, 0);
    outputs[month] = r.out;
    summaries.insert(*read_file(dir + "/plovik.dat"));
  }

  constexpr int kRuns = 32, kRounds = 5;
  const std::string shared = prepared(work, "shared", false);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<RunResult> results(kRuns);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRuns; ++i) {
      threads.emplace_back([&, i] { results[i] = run_in(shared, 1 + (i + round) % 12); });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kRuns; ++i) {
      EXPECT_EQ(results[i].status, 0);
      EXPECT_EQ(results[i].out, outputs[1 + (i + round) % 12]);
    }
    const std::optional<std::string> summary = read_file(shared + "/plovik.dat");
    EXPECT_TRUE(summary && summaries.count(*summary) == 1) << summary.value_or("[none]");
    EXPECT_EQ(list_dir(shared), (std::vector<std::string>{"plovik.cfg", "plovik.dat"}));
  }
  std::cout << "concurrent runs: " << kRuns << " at once, " << kRounds << " times\n";
}

// Another program (a sync client, the indexer, a virus scanner) holds the summary or the log with
// no sharing from just before the run: a hold of a second is waited out; a longer one ends the
// run by itself, with the old summary as it was.
TEST(HeldFiles, AFileHeldByAnotherProgram) {
  struct Case {
    const char* name;
    const char* held;  // the file held
    int hold_ms;
    bool reported;  // the report and the new summary, or the summary's message and the old one
  } cases[] = {
      {"the summary held for a second", "plovik.dat", 1000, true},
      {"the summary held for 20 seconds", "plovik.dat", 20000, false},
      {"the log held for a second", "MOSDAK.TEL", 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", log_of(200));
    write_file(dir / "plovik.cfg", "\r\n");
    write_file(dir / "plovik.dat", kOldSummary);
    std::optional<HeldFile> holder;
    holder.emplace(dir / c.held, c.hold_ms);
    if (!holder->held) GTEST_SKIP() << "no program can keep another from a file on this host";
    const auto began = std::chrono::steady_clock::now();
    const RunResult r = run_binary({.arguments = {"5"}, .directory = dir.path});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const bool still_held = holder->still_held();
    holder.reset();  // the file let go, to be read
    std::cout << c.name << ": the run took " << seconds << " s\n";
    if (c.reported) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out.substr(0, piped(banner()).size()), piped(banner()));
      EXPECT_EQ(read_file(dir / "plovik.dat").value_or("").substr(0, 2), "5\t");
    } else {
      EXPECT_TRUE(still_held) << "the run waited for the hold to end";
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, piped(banner() + summary_message("plovik.dat")));
      EXPECT_EQ(read_file(dir / "plovik.dat"), kOldSummary);
    }
    EXPECT_TRUE(temporary_files(dir.path).empty());
  }
}

// Runs while the dial-up program appends sessions to the log, each in two writes, so that runs
// also meet a record cut short: each ends by itself with the report or a message.
TEST(GrowingLog, RunsThatOverlapTheWritesEndByThemselves) {
  TempDir work;
  const std::string log = work / "MOSDAK.TEL";
  write_file(log, log_of(20000));

  std::atomic<bool> stop{false};
  std::thread writer([&] {
    std::ofstream out(fs_path(log), std::ios::binary | std::ios::app);
    for (int i = 0; !stop && out; ++i) {
      const std::string r = record(5, 9, 0, 10, 0, 30 + i % 100);
      out.write(r.data(), 30).flush();
      out.write(r.data() + 30, static_cast<std::streamsize>(r.size() - 30)).flush();
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });

  constexpr int kRuns = 64;
  std::vector<RunResult> results(kRuns);
  run_in_parallel(kRuns, [&](std::size_t i) {
    results[i] = run_binary({.arguments = {i % 2 ? "5" : "4"},
                             .environment = {{"MOSDAK", work.path}},
                             .directory = work.path});
  });
  stop = true;
  writer.join();

  const std::string shown_banner = piped(banner());
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(i);
    const RunResult& r = results[i];
    ASSERT_EQ(r.out.substr(0, shown_banner.size()), shown_banner);
    if (r.status == 0) {
      // The report, as far as its early logins' line.
      EXPECT_NE(r.out.find(sjis("早朝ログイン回数は")), std::string::npos);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out == piped(banner() + text(texts::kNoMonth)) ||
                  r.out == piped(banner() + text(texts::kLogUnreadable)));
    }
  }
}
