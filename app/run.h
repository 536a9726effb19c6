// One run of the program: its inputs in, its exit status out.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"
#include "report/output.h"
#include "tally/locate.h"

struct RunInputs {
  std::vector<std::string> arguments;  // the command line after the program's name
  Environment environment;
  host::Date date;           // the local date, month and day of the month
  std::string program_path;  // the program's own full path
};

// Finds the log, chooses the month, tallies it and the month before, and prints to `out`.
// Returns the exit status: 0 after a full run, 1 after a failure or when the output failed.
int run(const RunInputs& inputs, Output& out);

// An output to the host's console, which must outlive it.
Output console_output(host::Console& console);

// A run as the program makes it: its inputs gathered from the host, its output to standard
// output, and a console that closes with the program kept until a key (host::console_pause).
int run_from_host(int argc, char** argv);
