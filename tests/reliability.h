// What the reliability runs (tests/reliability_test.cc) take from the host: how a run of the
// program is given a fault in one of its calls, how it is ended at a chosen moment, and which
// faults each kind of call can get there. The scenarios are written once; tests/test_util_posix.cc
// and tests/test_util_windows.cc say how each host does these.
//
// Both hosts' fault mechanisms are driven alike, and report alike:
//   PLOVIK_FAULT         "KIND:N:ACTION", several parted by commas: the N-th call (from 1) of KIND
//                        gets ACTION, which is a failure, a transient one, a short count, or
//                        kill-before or kill-after (the program ends just before or after the call)
//   PLOVIK_FAULT_COUNTS  a file that gets, at the end, one line "KIND COUNT" per kind called
//   PLOVIK_FAULT_LOG     a file that gets one line "KIND<TAB>FILE" per fault carried out
// On POSIX hosts they are the fault library's, preloaded into the program (tests/fault_inject.c),
// its kinds the C library's calls (open, pread, rename, ...), its errors errno's names (EIO). On
// Windows they are those of the host's table of calls (tests/faulty_calls.h), its kinds that
// table's (create_file, move_file_ex, ...), its errors Windows' numbers ("5", "~32" for a
// transient one).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/test_util.h"

struct FaultyRun : BinaryOptions {
  std::string fault;        // PLOVIK_FAULT, or "" for none
  std::string counts_file;  // PLOVIK_FAULT_COUNTS, or ""
  std::string fault_log;    // PLOVIK_FAULT_LOG, or ""
  long kill_after_us = -1;  // the test ends the program this long after its start
  // The run is a process of its own, which its fault or the test may end. Otherwise a host may
  // make it in process, through the same calls (Windows does: a run there is far quicker).
  bool own_process = false;
};

struct FaultyOutcome {
  int status = -1;      // the exit status, when it ended by itself
  bool killed = false;  // ended by its fault or by the test
  bool hung = false;    // did not end by itself in time, and was ended
  std::string out;      // standard output, as a pipe gets it
};

FaultyOutcome run_faulty(const FaultyRun& run);

// Runs fn(0) to fn(n - 1): on a few threads at once where each run is a process of its own, one
// after the other where a host makes its runs in process.
void for_each_run(std::size_t n, const std::function<void(std::size_t)>& fn);

// The faults tried on each occurrence of `kind` in the sweep of every call: the errors the call
// gives most often, and a transient failure or a short count where the call can have them.
std::vector<std::string> sweep_actions(const std::string& kind);
// Whether `action` is one that a run must get through as if nothing had happened.
bool transient(const std::string& action);
// The kind of call by which the log is read: pread on POSIX, read_file on Windows.
std::string log_read_kind();
// A failure for good of any call: EIO on POSIX, ERROR_IO_DEVICE ("1117") on Windows.
std::string hard_failure();

// The calls of each kind that a run made, from its PLOVIK_FAULT_COUNTS file.
std::map<std::string, long> read_call_counts(const std::string& counts_file);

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
