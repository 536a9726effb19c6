// A table of Windows calls for the tests (host/windows_calls.h): the system's own functions,
// counted by kind, with chosen calls made to fail with the errors Windows gives, to fail for a
// moment and then work, to come back short, or to end the process just before or after.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/windows_calls.h"

// The exit status of a process that a fault ended (kill-before, kill-after).
constexpr UINT kKilledStatus = 99;

struct CallFault {
  enum Action { fail, transient, cut_short, kill_before, kill_after };
  std::string kind;  // a name of kinds(): "create_file", "move_file_ex", ...
  long nth = 0;      // from 1
  Action action = fail;
  // fail: this call fails with `error`, and so does every later one of its kind on the same file
  // (a failing close_handle still closes the handle); transient: this call and the next of its
  // kind fail with it, then they work.
  DWORD error = ERROR_IO_DEVICE;
};

// What the process is given in place of the system's (each when set).
struct FakeProcess {
  std::optional<std::map<std::string, std::string>> environment;  // only these variables
  std::optional<std::wstring> command_line;
  std::optional<std::wstring> module_path;
  std::optional<SYSTEMTIME> date;
};

struct FaultyCalls {
  explicit FaultyCalls(std::vector<CallFault> faults = {}, FakeProcess process = {});
  FaultyCalls(const FaultyCalls&) = delete;
  FaultyCalls& operator=(const FaultyCalls&) = delete;

  host::WindowsCalls table;
  std::map<std::string, long> counts;  // the calls made, per kind
  // For each fault carried out, the kind and the file it touched: the name, or the name the
  // handle was opened with ("<stdout>" for standard output, "" for another it did not open).
  std::vector<std::pair<std::string, std::wstring>> hits;
  DWORD slept_ms = 0;  // the sleeps asked for; none is slept (unless real_sleep)
  bool real_sleep = false;

  // The calls made, as PLOVIK_FAULT_COUNTS has them: a line "KIND COUNT" per kind.
  std::string counts_text() const;
  // The faults carried out, as PLOVIK_FAULT_LOG has them: a line "KIND<TAB>FILE" each, the file
  // in UTF-8 ("<program>" for the program's path, "<process>" for the environment, the command
  // line and the clock).
  std::string hits_text() const;

 private:
  std::vector<CallFault> faults_;
  FakeProcess process_;
  std::map<HANDLE, std::wstring> names_;  // the handles opened, with their names
  std::map<std::size_t, std::wstring> failing_;  // the file of each fault that has failed
  // Counts the call and gives the fault it gets, if any.
  const CallFault* next(const std::string& kind, const std::wstring& name);
  std::wstring name_of(HANDLE handle) const;
};

// Every kind of call in the table, in its order.
const std::vector<std::string>& kinds();

// A fault spelt "KIND:N:ACTION", several parted by commas; ACTION is kill-before, kill-after,
// short, or an error's number (failing from then on on that file) or the number with "~" before it (transient).
std::vector<CallFault> parse_faults(const std::string& list);
