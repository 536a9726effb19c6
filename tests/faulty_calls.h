// The host's system calls made to fail, for the tests: the host's table of calls
// (host/posix_calls.h, host/windows_calls.h) filled with the system's own functions, counted by
// kind, with chosen calls given a fault. The faults are spelt alike on every host,
// "KIND:N:ACTION", several parted by commas: the N-th call (from 1) of KIND, a name of the
// host's table (pread, rename, ...; read_file, move_file_ex, ...), gets ACTION:
//   ERROR        fails with that error, and so does every later call of its kind on the same file
//                (POSIX: errno's name, EIO; Windows: the error's number, 5)
//   ~ERROR       fails with it, and so does the next call of its kind; then they work
//   short        reads or writes half the bytes asked for (at least one)
//   kill-before  the process ends as if killed, just before the call
//   kill-after   ... or just after it
// A run in process is given a process that the test makes up (FakeProcess); plovik_faulty
// (tests/faulty_program.cc) is the program with this table in a process of its own, its faults
// from PLOVIK_FAULT. Each host's table is in tests/faulty_calls_posix.cc and
// tests/faulty_calls_windows.cc.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

// The status of a process that a fault or a test ended: 128 + SIGKILL on POSIX, and what the
// tests end a Windows process with.
inline constexpr int kKilledStatus = 137;

struct CallFault {
  enum Action { fail, transient, cut_short, kill_before, kill_after };
  std::string kind;
  long nth = 0;
  Action action = fail;
  int error = 0;  // errno on POSIX, the error's number on Windows
};

// The process that a run in process is given in place of the system's: its command line, its
// environment, its clock and a program in a folder that does not exist; what it writes to
// standard output goes to FaultyCalls::out, as into a pipe.
struct FakeProcess {
  std::vector<std::string> arguments{};              // after the program's name
  std::map<std::string, std::string> environment{};  // only these variables
  std::optional<host::Date> date{};                  // the clock's when not set
};

struct FaultyCalls {
  explicit FaultyCalls(const std::string& faults, std::optional<FakeProcess> process = {});
  FaultyCalls(const FaultyCalls&) = delete;
  FaultyCalls& operator=(const FaultyCalls&) = delete;

  std::map<std::string, long> counts;  // the calls made, per kind
  // For each fault carried out, its kind and the file it touched: the path, or the path that the
  // descriptor, handle or directory was opened with; "<stdout>" for standard output,
  // "<program>" for the program's own path, "<process>" for the environment, the command line
  // and the clock.
  std::vector<std::pair<std::string, std::string>> hits;
  std::optional<FakeProcess> process;
  std::string out;       // what a made-up process wrote to standard output
  unsigned long slept_ms = 0;  // the sleeps that the host asked for, none slept unless real_sleep
  bool real_sleep = false;
  std::map<std::uintptr_t, std::string> names;  // what is open, with the path it was opened with

  // Counts a call of `kind` on `file` and gives the fault it gets, or nullptr; ends the process
  // here for kill-before.
  const CallFault* next(const std::string& kind, const std::string& file);
  // The name that `handle` was opened with ("" when none).
  std::string name_of(std::uintptr_t handle) const;

  // The call made through `call` (given the size it may move, cut short by the fault), unless the
  // fault fails it: then `failed`, with the fault's error. Ends the process after it for
  // kill-after.
  template <class Result, class Call>
  Result through(const std::string& kind, const std::string& file, Result failed, Call call,
                 std::size_t size = 0) {
    const CallFault* f = next(kind, file);
    if (f != nullptr && (f->action == CallFault::fail || f->action == CallFault::transient)) {
      set_error(f->error);
      return failed;
    }
    const bool cut = f != nullptr && f->action == CallFault::cut_short && size > 1;
    const Result result = call(cut ? size / 2 : size);
    if (f != nullptr && f->action == CallFault::kill_after) end_process();
    return result;
  }

 private:
  std::vector<CallFault> faults_;
  std::map<std::size_t, std::string> failing_;  // the file of each fault that has failed
  static void set_error(int error);             // errno, or the thread's last error
  [[noreturn]] static void end_process();
};

// A host's error by its name in a fault: errno's name on POSIX, the number on Windows; -1 when
// unknown.
int error_named(const std::string& name);

// Puts the table of `calls` in the place of the host's (the system's again with nullptr).
void use_faulty_calls(FaultyCalls* calls);
