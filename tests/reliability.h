// What the reliability runs (tests/reliability_test.cc) take from the host. Faults come through
// the host's table of calls (tests/faulty_calls.h), alike on every host: in process, or in
// plovik_faulty, a process of its own that a fault or the test ends. What differs per host is
// declared here and defined in tests/test_util_posix.cc and tests/test_util_windows.cc.
#pragma once

#include <string>
#include <vector>

#include "tests/faulty_calls.h"
#include "tests/test_util.h"

// A whole run in process, in the current directory, as main makes it, through the table of
// `calls` and in the process it makes up: its status, and its output as a pipe gets it.
RunResult run_faulted(FaultyCalls& calls);

// The faults tried on each occurrence of `kind` in the sweep of every call: the errors the call
// gives most often, and a transient failure or a short count where the call can have them.
std::vector<std::string> sweep_actions(const std::string& kind);
// The kind of call by which the log is read: pread on POSIX, read_file on Windows.
std::string log_read_kind();
// A failure for good of any call: EIO on POSIX, ERROR_IO_DEVICE ("1117") on Windows.
std::string hard_failure();

// An old summary at `path`, holding kOldSummary, as this host's users keep theirs: on POSIX a
// link to "real.dat" beside it, on Windows hidden and archived.
void keep_old_summary(const std::string& path);
// What stands at `path`, with what the host keeps with it: the bytes, and whether it is still a
// link (POSIX) or its marks (Windows).
std::string kept_summary_state(const std::string& path);

// The path `relative` ("sub/plovik.dat") as this host's users write it and the program shows it.
std::string native_path(const std::string& relative);

// Another program that holds the file at `path` with no sharing from now on, for `ms`; `held`
// is false on a host where no program can keep another from a file (POSIX: locks are advisory).
struct HeldFile {
  HeldFile(const std::string& path, int ms);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool still_held() const;
  bool held = false;
  void* holder = nullptr;
};
