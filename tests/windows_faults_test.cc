// The Windows host with its calls made to fail (tests/faulty_calls.h), in process: the waiting
// for a file that another program holds, and every call of every kind failed in turn with the
// errors Windows gives, made transient, or cut short.
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <iostream>

#include <gtest/gtest.h>

#include "app/run.h"
#include "host/host.h"
#include "host/windows_calls.h"
#include "report/texts.h"
#include "tests/faulty_calls.h"
#include "tests/test_util.h"

namespace {

// A log of several of the reader's buffers (98,280 bytes each): 5000 sessions, May and April
// among them, no fee 0 (the first pass runs through it all).
std::string big_log() { return log_of(5000); }

struct Outcome {
  int status;
  std::string out;
};

// A whole run in process, in the current directory, as main makes it, through `calls`.
Outcome run_through(FaultyCalls& calls, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv_text = {"plovik.exe"};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  host::use_windows_calls(&calls.table);
  RunInputs inputs;
  inputs.arguments = host::arguments(static_cast<int>(argv.size()), argv.data());
  inputs.environment = [](const char* name) { return host::environment(name); };
  inputs.date = host::local_date();
  inputs.program_path = host::program_path(argv[0]);
  Output out;
  const int status = run(inputs, out);
  host::use_windows_calls(nullptr);
  return {status, out.bytes};
}

// What the process is given: the command line of `arguments`, the environment `variables`, a
// program in a folder that does not exist, and 20 May.
FakeProcess process(const std::vector<std::string>& arguments,
                    std::map<std::string, std::string> variables) {
  FakeProcess p;
  std::wstring line = L"plovik.exe";
  for (const std::string& a : arguments) line += L" " + std::wstring(a.begin(), a.end());
  p.command_line = line;
  p.environment = std::move(variables);
  p.module_path = L"C:\\no-such-folder\\plovik.exe";
  SYSTEMTIME may{};
  may.wYear = 1996;
  may.wMonth = 5;
  may.wDay = 20;
  p.date = may;
  return p;
}

}  // namespace

// How long a run waits for a file: only for the errors of a file held, and for 2 s in all.
TEST(WindowsWaiting, OnlyAHeldFileIsWaitedForAndOnlySoLong) {
  TempDir logs;
  write_file(logs / "MOSDAK.TEL", record(4, 8, 0, 20, 0, 70) + record(5, 7, 0, 10, 0, 40));
  const std::string banner = text(texts::kBanner);
  enum class Stage { none, read_only, no_folder, log_directory, log_also_here };
  struct Case {
    const char* name;
    std::string faults;
    Stage stage;
    int status;
    std::string out_start;  // the start of the output
    DWORD slept_ms;         // the sleeps asked for in all
  } cases[] = {
      {"the replacement refused for a moment (another run's in flight)", "move_file_ex:1:~5",
       Stage::none, 0, banner + "\n", 3},  // 5 is ERROR_ACCESS_DENIED: two sleeps, 1 + 2 ms
      {"the old summary held for good", "move_file_ex:1:32", Stage::none, 1,
       banner + summary_message("plovik.dat"), host::kWaitingMs},  // ERROR_SHARING_VIOLATION
      {"the temporary file's removal refused for a moment", "move_file_ex:1:1117,delete_file:1:~32",
       Stage::none, 1, banner + summary_message("plovik.dat"), 3},  // ERROR_IO_DEVICE
      {"the log held for good: passed over", "create_file:1:32", Stage::none, 1,
       text(texts::kNoLog), host::kWaitingMs},
      {"the log held, then the summary: 2 s for both", "create_file:1:~33,move_file_ex:1:33",
       Stage::none, 1, banner + summary_message("plovik.dat"), host::kWaitingMs},  // LOCK_VIOLATION
      {"the log held for good by another program, one found after it", "", Stage::log_also_here,
       0, banner + "\n", host::kWaitingMs},
      {"a full disk", "write_file:1:112", Stage::none, 1, banner + summary_message("plovik.dat"), 0},
      {"a read-only summary", "", Stage::read_only, 1, banner + summary_message("plovik.dat"), 0},
      {"no such folder", "", Stage::no_folder, 1, banner + summary_message("nowhere\\plovik.dat"),
       0},
      {"a folder named MOSDAK.TEL", "", Stage::log_directory, 1, text(texts::kNoLog), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "plovik.cfg", c.stage == Stage::no_folder ? "nowhere\\\r\n" : "\r\n");
    write_file(dir / "plovik.dat", "old summary");
    if (c.stage == Stage::read_only) {
      ASSERT_TRUE(SetFileAttributesW(fs_path(dir / "plovik.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    std::string log_dir = logs.path;
    if (c.stage == Stage::log_directory) {
      make_dir(dir / "sub");
      make_dir(dir / "sub/MOSDAK.TEL");
      log_dir = dir / "sub";
    }
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.stage == Stage::log_also_here) {
      write_file(dir / "MOSDAK.TEL", record(5, 7, 0, 10, 0, 40));
      holder = CreateFileW(fs_path(logs / "MOSDAK.TEL").c_str(), GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    ScopedChdir in(dir.path);
    FaultyCalls calls(parse_faults(c.faults), process({"5"}, {{"MOSDAK", log_dir}}));
    const Outcome r = run_through(calls, {"5"});
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out_start.size()), c.out_start);
    if (c.status == 1) {
      EXPECT_EQ(r.out, c.out_start);
      EXPECT_EQ(read_file("plovik.dat"), "old summary");
    }
    EXPECT_EQ(calls.slept_ms, c.slept_ms);
    EXPECT_TRUE(temporary_files(dir.path).empty());
  }
}

namespace {

// One starting point of the sweep's runs.
struct Base {
  const char* name;
  std::string settings;    // "" for none
  std::string summary;     // the old summary's path under the run's directory, or ""
  std::string shown_path;  // the summary's path as a failure message shows it
  bool log_here;           // the log in the run's directory as "mosdak.tel", not through MOSDAK
  std::vector<std::string> arguments;
};

constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY |
                         FILE_ATTRIBUTE_SYSTEM;

void prepare(const Base& base, const std::string& dir, const std::string& log) {
  std::filesystem::create_directories(fs_path(dir + "/sub"));
  if (!base.settings.empty()) write_file(dir + "/plovik.cfg", base.settings);
  if (!base.summary.empty()) {
    write_file(dir + "/" + base.summary, kOldSummary);
    SetFileAttributesW(fs_path(dir + "/" + base.summary).c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  }
  if (base.log_here) write_file(dir + "/mosdak.tel", log);
}

// The summary's bytes and marks, and what lies in the folders it could be written to.
std::string summary_state(const Base& base, const std::string& dir) {
  std::string state;
  if (!base.summary.empty()) {
    const std::string path = dir + "/" + base.summary;
    state += read_file(path).value_or("[none]");
    state += " marks " + std::to_string(GetFileAttributesW(fs_path(path).c_str()) & kMarks);
  }
  for (const std::string sub : {"", "/sub"}) {
    for (const std::string& name : list_dir(dir + sub)) state += " " + sub + name;
  }
  return state;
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

// What the failed call was working on.
enum class Target { log, settings, summary, process };
Target target_of(const std::string& kind, std::wstring name) {
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
  if (name.find(L"mosdak.tel") != std::wstring::npos) return Target::log;
  if (name.find(L"plovik.cfg") != std::wstring::npos) return Target::settings;
  if (name.find(L"plovik.dat") != std::wstring::npos) return Target::summary;
  EXPECT_TRUE(kind == "get_environment_variable" || kind == "get_command_line" ||
              kind == "get_module_file_name")
      << kind;
  return Target::process;
}

bool waits(const std::string& kind) {
  for (const char* k : {"create_file", "get_file_attributes", "set_file_attributes",
                        "move_file_ex", "delete_file"}) {
    if (kind == k) return true;
  }
  return false;
}

}  // namespace

TEST(WindowsFaults, EveryCallOfEveryKindFailsInTurn) {
  TempDir logs;
  const std::string log = big_log();
  write_file(logs / "MOSDAK.TEL", log);
  const Base bases[] = {
      {"settings, and a hidden summary beside them", "\r\n", "plovik.dat", "plovik.dat", false,
       {"5"}},
      {"a prefix into a folder whose summary has a case twin, the log here", "sub\\ and more\r\n",
       "sub/PLOVIK.DAT", "sub\\plovik.dat", true, {"4"}},
      {"no settings, the clock's month", "", "", "", false, {}},
  };
  const DWORD hard_errors[] = {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL,
                               ERROR_HANDLE_DISK_FULL, ERROR_IO_DEVICE, ERROR_LOCK_VIOLATION};
  const DWORD transient_errors[] = {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,
                                    ERROR_LOCK_VIOLATION};
  std::map<std::string, std::size_t> faults_per_kind;
  std::size_t runs = 0;
  for (const Base& base : bases) {
    SCOPED_TRACE(base.name);
    TempDir work;
    std::map<std::string, std::string> variables;
    if (!base.log_here) variables["MOSDAK"] = logs.path;
    const FakeProcess fake = process(base.arguments, variables);

    const std::string clean_dir = work / "clean";
    prepare(base, clean_dir, log);
    const std::string old_state = summary_state(base, clean_dir);
    Outcome plain;
    std::map<std::string, long> counts;
    {
      ScopedChdir in(clean_dir);
      FaultyCalls calls({}, fake);
      plain = run_through(calls, base.arguments);
      counts = calls.counts;
    }
    ASSERT_EQ(plain.status, 0) << plain.out;
    const std::string new_state = summary_state(base, clean_dir);
    if (!base.settings.empty()) {
      ASSERT_NE(old_state, new_state);
    }
    ASSERT_GE(counts["read_file"], 3);  // the log fills 3 buffers

    std::vector<CallFault> faults;
    for (const auto& [kind, count] : counts) {
      if (kind == "get_local_time") continue;  // it cannot fail
      for (long n : occurrences(count)) {
        for (DWORD e : hard_errors) faults.push_back({kind, n, CallFault::fail, e});
        if (waits(kind)) {
          for (DWORD e : transient_errors) faults.push_back({kind, n, CallFault::transient, e});
        }
        if (kind == "read_file" || kind == "write_file") {
          faults.push_back({kind, n, CallFault::cut_short, 0});
        }
      }
    }
    for (const CallFault& f : faults) {
      ++faults_per_kind[f.kind];
      const std::string name = f.kind + ":" + std::to_string(f.nth) +
                               (f.action == CallFault::cut_short   ? ":short"
                                : f.action == CallFault::transient ? ":~" : ":") +
                               std::to_string(f.error);
      SCOPED_TRACE(name);
      const std::string dir = work / ("run" + std::to_string(runs++));
      prepare(base, dir, log);
      FaultyCalls calls({f}, fake);
      Outcome r;
      {
        ScopedChdir in(dir);
        r = run_through(calls, base.arguments);
      }
      const std::string state = summary_state(base, dir);
      ASSERT_FALSE(calls.hits.empty()) << "the fault was not reached";
      EXPECT_TRUE(temporary_files(dir).empty() && temporary_files(dir + "/sub").empty()) << state;
      const FaultedRun run{r.status, r.out, state};
      const FaultBaseline before{plain.out, old_state, new_state, base.shown_path};
      if (f.action != CallFault::fail) {
        expect_nothing_changed(run, before);
        continue;
      }
      switch (target_of(calls.hits[0].first, calls.hits[0].second)) {
        case Target::log:
        case Target::process:  // what finds the log: the environment, the program's path
          expect_log_fault(run, before);
          break;
        case Target::settings:
          expect_settings_fault(run, before);
          break;
        case Target::summary:
          expect_summary_fault(run, before);
          break;
      }
    }
  }
  print_fault_figures(faults_per_kind);
}
