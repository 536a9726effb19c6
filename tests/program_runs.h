// Runs of the built program for the reliability tests: many at once, each with a deadline, with
// system calls made to fail by the preloaded fault library (tests/fault_inject.c), or killed at a
// chosen moment.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

struct ProgramRun {
  std::vector<std::string> arguments;
  std::map<std::string, std::string> environment;  // added to a small clean environment
  std::string directory = ".";                     // the current directory of the run
  std::string date;                                // "YYYY-MM-DD" for faketime, or "" for now
  std::string fault;         // PLOVIK_FAULT for the fault library ("" preloads nothing)
  bool preload = false;      // preload the fault library even without a fault (to count calls)
  long kill_after_us = -1;   // SIGKILL the program this long after it was started
  int deadline_ms = 30000;   // a run still going by then is killed and counted as hung
};

struct ProgramOutcome {
  int status = -1;  // the exit status, or -1 after a signal
  int signal = 0;   // the signal that ended it, or 0
  bool hung = false;
  std::string out;  // standard output
};

ProgramOutcome run_program(const ProgramRun& run);

// Runs fn(0) to fn(n - 1) on a few threads (at most 8).
void run_in_parallel(std::size_t n, const std::function<void(std::size_t)>& fn);

// The calls of each kind a run made, as the fault library counted them in `counts_file`.
std::map<std::string, long> read_call_counts(const std::string& counts_file);
