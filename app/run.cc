#include "app/run.h"

#include "report/month_figures.h"
#include "report/report.h"
#include "report/summary.h"
#include "report/texts.h"
#include "tally/leading_int.h"

using wrap::i16;

namespace {

// The state of one run, from finding the log to the last line of the report.
struct RunState {
  wrap::i16 current_month = 0;   // month of the local date, read once
  wrap::i16 today = 0;           // day of the month of the local date, read once
  wrap::i16 previous_month = 0;  // the month before the selected one: 12 before 1
  // The selected month, the day divisor, both months' totals and the no-previous flag: what the
  // report and the summary show.
  MonthFigures figures;
  TextFile log;  // open, read-only, for the whole run
};

}  // namespace

int run(const RunInputs& inputs, Output& out) {
  RunState state;
  LocatedLog located = find_session_log(inputs.environment, inputs.program_path);
  if (located.status == LocateStatus::missing) {
    print(out, texts::kNoLog);
    return 1;
  }
  state.log = std::move(located.log);

  state.current_month = wrap::to16(inputs.date.month);
  state.today = wrap::to16(inputs.date.day);
  print(out, texts::kBanner);

  if (inputs.arguments.size() >= 2) {
    print(out, texts::kInputError);
    return 1;
  }
  MonthFigures& figures = state.figures;
  figures.selected_month = inputs.arguments.empty()
                               ? state.current_month
                               : wrap::to16(leading_int(inputs.arguments[0]));
  state.previous_month = month_before(figures.selected_month);
  figures.day_divisor = figures.selected_month == state.current_month ? state.today : i16{31};

  // Both passes in one walk over the log; their results are looked at in the passes' order.
  const LogTally tallied = tally_log(state.log, figures.selected_month, state.previous_month,
                                     figures.this_month, figures.last_month);
  if (tallied.charges.status != PassStatus::ok) {
    print(out, texts::kLogUnreadable);
    return 1;
  }
  if (figures.this_month.phone_charge == 0) {
    print(out, texts::kNoMonth);
    return 1;
  }
  if (tallied.sessions.status != PassStatus::ok) {
    print(out, texts::kLogUnreadable);
    return 1;
  }
  figures.no_previous = figures.last_month.service_charge == 0;

  const SummaryResult summary = write_summary(figures);
  if (summary.status == SummaryStatus::cannot_write) {
    print(out, texts::kRed);
    print_outside(out, summary.path);
    print(out, texts::kCannotWrite);
    return 1;
  }

  print_report(out, figures);
  return 0;
}
