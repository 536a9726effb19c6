// plovik on the page (web/): the page's entry point, as app/main.cc is the console's. The page's
// worker (web/worker.js) calls plovik_page_run for each report it shows, with what a user at a
// console would have: the log in the current folder, the month argument or none, the local date,
// and the settings file when the summary is wanted. What the run prints, and the summary it
// writes, reach the page through the host (host/web.h).
#include "app/run.h"
#include "host/web.h"
#include "report/texts.h"
#include "tally/locate.h"

// One run. `log_file` is the page's number for the log that the user chose, put in the folder as
// MOSDAK.TEL (-1: no log); `argument` the month argument, or null for none; `month` and `day` the
// browser's local date; `summary` nonzero puts an empty plovik.cfg in the folder, which names the
// current folder, so that the run writes plovik.dat there. Returns the run's exit status.
extern "C" int plovik_page_run(int log_file, const char* argument, int month, int day,
                               int summary) {
  host::clear_folder();
  if (log_file >= 0) host::add_page_file(kLogName, log_file);
  if (summary != 0) host::add_held_file(texts::kSettingsName, "");

  RunInputs inputs;
  if (argument != nullptr) inputs.arguments.emplace_back(argument);
  inputs.environment = [](const char* name) { return host::environment(name); };
  inputs.date = {month, day};
  inputs.program_path = host::program_path(nullptr);

  Output out;
  const int status = run(inputs, out);
  return host::show(out, status, {});
}
