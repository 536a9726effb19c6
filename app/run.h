// One run of the program: its inputs in, its exit status out.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"
#include "report/output.h"
#include "report/texts.h"
#include "tally/locate.h"

// Each field may be left out where it is named (RunInputs{.arguments = {"5"}}): it is then empty.
struct RunInputs {
  std::vector<std::string> arguments{};  // the command line after the program's name
  Environment environment{};
  host::Date date{};           // the local date, month and day of the month
  std::string program_path{};  // the program's own full path, "" when it cannot be told
};

// Finds the log, chooses the month, tallies it and the month before, writes the summary when
// asked to, and puts what it prints in `out`. Returns the exit status: 0 after a full run, 1
// after a failure.
int run(const RunInputs& inputs, Output& out);

// The inputs of a run as the console program has them from the host: its command line, its
// environment, the local date and its own path. Inline, as run_from_host is.
inline RunInputs inputs_from_host(int argc, char** argv) {
  RunInputs inputs;
  inputs.arguments = host::arguments(argc, argv);
  inputs.environment = [](const char* name) { return host::environment(name); };
  inputs.date = host::local_date();
  inputs.program_path = host::program_path(argc > 0 ? argv[0] : nullptr);
  return inputs;
}

// A run as the console program makes it (app/main.cc): its inputs gathered from the host, and what
// it prints shown on standard output at its end (host::show), which fails the run when it cannot
// be written; a console that closes with the program keeps it until a key. Inline, so that only a
// program that calls it has it: the page gathers its run's inputs itself (app/web_main.cc), and
// its host has neither a command line nor a clock of its own.
inline int run_from_host(int argc, char** argv) {
  Output out;
  const int status = run(inputs_from_host(argc, argv), out);
  // Shown once the summary is written; a console that closes with the program keeps the report,
  // or the message, until a key.
  return host::show(out, status, texts::kPressAnyKey.view());
}
