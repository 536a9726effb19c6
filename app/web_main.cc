// plovik on the page (web/): the page's entry points, as app/main.cc is the console's. The page's
// worker (web/worker.js) calls plovik_page_run for each report it shows, with what a user at a
// console would have: the log in the current folder, the month argument or none, the local date,
// and the settings file when the summary is wanted. What the run prints, and the summary it
// writes, reach the page through the host (host/web.h). For the log's history beside the report
// it calls plovik_page_history, which reads the log as a run reads it and hands the page the
// history's CSV.
#include "app/run.h"
#include "host/web.h"
#include "report/history_csv.h"
#include "report/texts.h"
#include "tally/history.h"
#include "tally/locate.h"

namespace {

Environment page_environment() {
  return [](const char* name) { return host::environment(name); };
}

}  // namespace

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
  inputs.environment = page_environment();
  inputs.date = {month, day};
  inputs.program_path = host::program_path(nullptr);

  Output out;
  const int status = run(inputs, out);
  return host::show(out, status, {});
}

// The history of the log that the page's number `log_file` names: the log found as a run finds
// it, in the folder as MOSDAK.TEL, and read in one walk, a window at a time as a run reads it.
// The page gets its CSV (host::show_history), or none when the log could not be read. Returns 0,
// or 1 when the log could not be read.
extern "C" int plovik_page_history(int log_file) {
  host::clear_folder();
  host::add_page_file(kLogName, log_file);
  host::HistoryNotes notes;
  notes.years_kept = kHistoryYears;
  LocatedLog located = find_session_log(page_environment(), host::program_path(nullptr));
  if (located.status == LocateStatus::missing) {
    notes.unreadable = true;
    host::show_history({}, notes);
    return 1;
  }
  const LogHistory history = log_history(located.log);
  notes.unreadable = history.status != HistoryStatus::ok;
  notes.records_of_no_month = history.records_of_no_month;
  notes.records_of_other_years = history.records_of_other_years;
  host::show_history(notes.unreadable ? std::string() : history_csv(history), notes);
  return notes.unreadable ? 1 : 0;
}
