// The built plovik.exe under the conditions of a Windows user's folder: many runs at once with the
// same settings, the summary or the log held by another program with no sharing, and runs killed
// at random moments and at each step of the summary's replacement.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "report/texts.h"
#include "tests/test_util.h"

namespace {

std::wstring wide(const std::string& utf8) { return fs_path(utf8).native(); }

// A program started with its standard output into a file (or nowhere), with this process's
// environment and `variables` over it.
struct Started {
  HANDLE process = nullptr;
  ~Started() {
    if (process != nullptr) CloseHandle(process);
  }
  // Waits for the end (at most `ms`); the exit status, or -1 when it still runs.
  int wait(DWORD ms = 60000) const {
    if (WaitForSingleObject(process, ms) != WAIT_OBJECT_0) return -1;
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    return static_cast<int>(status);
  }
};

void start(Started& started, const std::string& program, const std::vector<std::string>& arguments,
           const std::map<std::string, std::string>& variables, const std::string& directory,
           const std::string& out_file = "", HANDLE out = nullptr) {
  std::wstring block;
  wchar_t* all = GetEnvironmentStringsW();
  for (const wchar_t* p = all; *p != L'\0'; p += std::wcslen(p) + 1) {
    const std::wstring one = p;
    const std::wstring name = one.substr(0, one.find(L'=', 1));
    bool replaced = false;
    for (const auto& [n, v] : variables) replaced = replaced || _wcsicmp(wide(n).c_str(), name.c_str()) == 0;
    if (!replaced && _wcsicmp(name.c_str(), L"MOSDAK") != 0) block += one + L'\0';
  }
  FreeEnvironmentStringsW(all);
  for (const auto& [n, v] : variables) block += wide(n + "=" + v) + L'\0';
  block += L'\0';

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = out;
  if (file == nullptr) {
    file = CreateFileW(out_file.empty() ? L"NUL" : wide(out_file).c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = file;
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (!out_file.empty()) {
    errors = CreateFileW(wide(out_file + ".err").c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  startup.hStdError = errors;
  std::wstring command = L"\"" + wide(program) + L"\"";
  for (const std::string& a : arguments) command += L" " + wide(a);
  PROCESS_INFORMATION info{};
  const std::wstring dir = wide(directory);
  if (!CreateProcessW(wide(program).c_str(), command.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, block.data(), dir.c_str(), &startup, &info)) {
    throw std::runtime_error("cannot start " + program);
  }
  if (out == nullptr) CloseHandle(file);
  if (!out_file.empty()) CloseHandle(errors);
  CloseHandle(info.hThread);
  started.process = info.hProcess;
}

// About one start in a few thousand fails under wine before the program runs (wine says so on
// standard error, which went to `out_file`.err): such a start is made again.
bool wine_failed(const std::string& out_file) {
  const std::string errors = read_file(out_file + ".err").value_or("");
  return errors.find("failed to map the shared user data") != std::string::npos;
}

// A run to its end: the status and what it printed.
struct Ran {
  int status;
  std::string out;
};
Ran run_to_end(const std::string& program, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& variables, const std::string& directory,
               const std::string& out_file) {
  for (int attempt = 0;; ++attempt) {
    Started s;
    start(s, program, arguments, variables, directory, out_file);
    const int status = s.wait();
    if (attempt < 2 && wine_failed(out_file)) continue;
    return {status, read_file(out_file).value_or("")};
  }
}

// Another program that holds `path` with no sharing for `ms` from now on.
void hold(Started& holder, const std::string& path, int ms) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  start(holder, PLOVIK_HOLD, {"\"" + path + "\"", std::to_string(ms)}, {}, ".", "", write);
  CloseHandle(write);
  char said[8] = {};
  DWORD n = 0;
  ReadFile(read, said, 4, &n, nullptr);
  CloseHandle(read);
  ASSERT_EQ(std::string(said, n), "held");
}

}  // namespace

// Runs at once in one folder with the same settings, for different months: each gets its own
// report, and the summary afterwards is one run's, whole.
TEST(WindowsRuns, ManyRunsAtOnceLeaveOneWholeSummary) {
  constexpr int kRuns = 32, kRounds = 5;
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", log_of(3000));
  std::map<int, Ran> alone;
  std::set<std::string> summaries;
  {
    TempDir one;
    write_file(one / "plovik.cfg", "\r\n");
    for (int month = 1; month <= 12; ++month) {
      alone[month] = run_to_end(PLOVIK_BINARY, {std::to_string(month)}, {{"MOSDAK", dir.path}},
                                one.path, one / "out");
      ASSERT_EQ(alone[month].status, 0);
      summaries.insert(read_file(one / "plovik.dat").value_or(""));
    }
  }
  make_dir(dir / "runs");
  write_file(dir / "runs/plovik.cfg", "\r\n");
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Started> runs(kRuns);
    for (int i = 0; i < kRuns; ++i) {
      start(runs[i], PLOVIK_BINARY, {std::to_string(1 + i % 12)}, {{"MOSDAK", dir.path}},
            dir / "runs", dir / ("out" + std::to_string(i)));
    }
    for (int i = 0; i < kRuns; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", run " + std::to_string(i));
      const std::string out = dir / ("out" + std::to_string(i));
      int status = runs[i].wait();
      if (status != 0 && wine_failed(out)) {
        std::cout << "wine failed to start a run; it is run again\n";
        status = run_to_end(PLOVIK_BINARY, {std::to_string(1 + i % 12)}, {{"MOSDAK", dir.path}},
                            dir / "runs", out).status;
      }
      EXPECT_EQ(status, 0);
      EXPECT_EQ(read_file(out), alone[1 + i % 12].out);
    }
    EXPECT_EQ(summaries.count(read_file(dir / "runs/plovik.dat").value_or("")), 1u);
    EXPECT_TRUE(temporary_files(dir / "runs").empty());
  }
}

// Another program (a sync client, the indexer, a virus scanner) holds the summary or the log with
// no sharing from just before the run: a hold of a second is waited out; a longer one ends the
// run by itself, with the old summary as it was.
TEST(WindowsRuns, AFileHeldByAnotherProgram) {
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
    write_file(dir / "plovik.dat", "old summary");
    Started holder;
    hold(holder, dir / c.held, c.hold_ms);
    const auto began = std::chrono::steady_clock::now();
    const Ran r = run_to_end(PLOVIK_BINARY, {"5"}, {}, dir.path, dir / "out");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const bool still_held = holder.wait(0) == -1;
    TerminateProcess(holder.process, 0);
    holder.wait();
    std::cout << c.name << ": the run took " << seconds << " s\n";
    if (c.reported) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_NE(r.out.find(piped(text(texts::kBanner))), std::string::npos);
      EXPECT_EQ(read_file(dir / "plovik.dat").value_or("").substr(0, 2), "5\t");
    } else {
      EXPECT_TRUE(still_held) << "the run waited for the hold to end";
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, piped(text(texts::kBanner) + summary_message("plovik.dat")));
      EXPECT_EQ(read_file(dir / "plovik.dat"), "old summary");
    }
    EXPECT_TRUE(temporary_files(dir.path).empty());
  }
}

namespace {

std::map<std::string, long> read_counts(const std::string& path) {
  std::map<std::string, long> counts;
  const std::string all = read_file(path).value_or("");
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = all.find('\n', at);
    const std::string line = all.substr(at, end - at);
    const std::size_t space = line.find(' ');
    if (space != std::string::npos) counts[line.substr(0, space)] = std::stol(line.substr(space + 1));
    at = end == std::string::npos ? all.size() : end + 1;
  }
  return counts;
}

}  // namespace

// Killed at each step of the summary's replacement (just before and just after each call of the
// run: tests/faulty_calls.h ends the process there) and at random moments of a run on a large
// log: plovik.dat is the old summary or the new one, and a later run works as if the temporary
// files left behind were not there (and leaves them where they are).
TEST(WindowsRuns, TheSummaryIsTheOldOrTheNewAfterAKill) {
  constexpr int kRandomKills = 200;
  TempDir dir;
  make_dir(dir / "steps");
  make_dir(dir / "random");
  write_file(dir / "steps/MOSDAK.TEL", log_of(300));
  write_file(dir / "random/MOSDAK.TEL", log_of(200000));  // 11 MB
  const std::string old_summary = "old summary";
  std::string killed_at;
  int left_behind = 0;

  // Each step.
  const std::string steps = dir / "steps";
  write_file(steps + "/plovik.cfg", "\r\n");
  write_file(steps + "/plovik.dat", old_summary);
  SetFileAttributesW(wide(steps + "/plovik.dat").c_str(), FILE_ATTRIBUTE_HIDDEN);
  const Ran counted = run_to_end(PLOVIK_FAULTY, {"5"}, {{"PLOVIK_FAULT_COUNTS", dir / "counts"}},
                                 steps, dir / "out");
  ASSERT_EQ(counted.status, 0);
  const std::string new_summary = read_file(steps + "/plovik.dat").value_or("");
  ASSERT_NE(new_summary, old_summary);
  const std::map<std::string, long> counts = read_counts(dir / "counts");
  ASSERT_FALSE(counts.empty());
  int step_kills = 0;
  for (const auto& [kind, count] : counts) {
    for (long n = 1; n <= count; ++n) {
      for (const char* when : {"kill-before", "kill-after"}) {
        const std::string fault = kind + ":" + std::to_string(n) + ":" + when;
        SCOPED_TRACE(fault);
        write_file(steps + "/plovik.dat", old_summary);
        SetFileAttributesW(wide(steps + "/plovik.dat").c_str(), FILE_ATTRIBUTE_HIDDEN);
        const Ran r = run_to_end(PLOVIK_FAULTY, {"5"}, {{"PLOVIK_FAULT", fault}}, steps,
                                 dir / "out");
        EXPECT_EQ(r.status, 99);  // killed there
        const std::string now = read_file(steps + "/plovik.dat").value_or("[none]");
        EXPECT_TRUE(now == old_summary || now == new_summary) << now;
        ++step_kills;
      }
    }
  }
  const std::vector<std::string> left_by_steps = temporary_files(steps);
  left_behind += static_cast<int>(left_by_steps.size());
  EXPECT_FALSE(left_by_steps.empty());  // killed after the temporary file was made
  write_file(steps + "/plovik.dat", old_summary);
  EXPECT_EQ(run_to_end(PLOVIK_BINARY, {"5"}, {}, steps, dir / "out").status, 0);
  EXPECT_EQ(read_file(steps + "/plovik.dat"), new_summary);
  EXPECT_EQ(temporary_files(steps), left_by_steps);

  // Random moments: spread over the time a whole run takes (the shortest of three).
  const std::string random = dir / "random";
  write_file(random + "/plovik.cfg", "\r\n");
  long long whole = 0;
  for (int i = 0; i < 3; ++i) {
    write_file(random + "/plovik.dat", old_summary);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(run_to_end(PLOVIK_BINARY, {"5"}, {}, random, dir / "out").status, 0);
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - began).count();
    whole = i == 0 ? ms : std::min(whole, ms);
  }
  const std::string new_random = read_file(random + "/plovik.dat").value_or("");
  std::mt19937 pick(16);
  int finished = 0;
  for (int i = 0; i < kRandomKills; ++i) {
    write_file(random + "/plovik.dat", old_summary);
    const DWORD after_ms = static_cast<DWORD>(pick() % (whole + 1));
    SCOPED_TRACE("killed after " + std::to_string(after_ms) + " ms");
    Started s;
    start(s, PLOVIK_BINARY, {"5"}, {}, random);
    if (s.wait(after_ms) == -1) {
      TerminateProcess(s.process, 137);
    } else {
      ++finished;
    }
    s.wait();
    const std::string now = read_file(random + "/plovik.dat").value_or("[none]");
    EXPECT_TRUE(now == old_summary || now == new_random) << now;
  }
  const std::vector<std::string> left = temporary_files(random);
  left_behind += static_cast<int>(left.size());

  // A later run, among what the kills left behind.
  write_file(random + "/plovik.dat", old_summary);
  const Ran later = run_to_end(PLOVIK_BINARY, {"5"}, {}, random, dir / "out");
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(read_file(random + "/plovik.dat"), new_random);
  EXPECT_EQ(temporary_files(random), left);
  std::cout << "kills: " << step_kills << " at each step, " << kRandomKills
            << " at random moments of a " << whole << " ms run (" << finished
            << " ended before); temporary files left behind: " << left_behind << "\n";
}
