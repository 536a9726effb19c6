// Runs of the built program on POSIX hosts, the one way the tests start it: with its standard
// output in a pipe and a deadline, and as a test asks, under faketime, killed at a chosen moment,
// without /proc or as another user. run_binary (tests/test_util.h) is a run of these.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/test_util.h"

// What every host's run_binary takes (the arguments, the environment added to a small clean one,
// the current directory, the date, the program by its path or by a bare name looked up in the
// run's PATH as a shell looks it up, a moment to kill it at), and what only a POSIX run does.
struct ProgramRun : BinaryOptions {
  int deadline_ms = 30000;  // a run still going by then is killed and counted as hung
  bool hide_proc = false;   // in a mount namespace of its own, where an empty file system covers
                            // /proc (as on systems that have none); Linux's only
  bool as_nobody = false;   // as user and group 65534 (nobody), when the tests run as root
};

struct ProgramOutcome {
  int status = -1;  // the exit status, or -1 after a signal; 125 when the mount namespace or the
                    // user asked for cannot be had here
  int signal = 0;   // the signal that ended it, or 0
  bool hung = false;
  std::string out;  // standard output
};

// Starts the program as `run` says (a program that cannot be started fails the test) and waits
// for its end. The program is named in its argv[0] as `run.program` names it; under faketime,
// by the path it was found at.
ProgramOutcome run_program(const ProgramRun& run);
