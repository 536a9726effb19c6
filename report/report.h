// The month's report on the console.
#pragma once

#include <string_view>

#include "report/month_figures.h"
#include "report/output.h"
#include "tally/wrap.h"

// The total divided by the day divisor; an average of 0 shows as 1.
wrap::i32 daily_average(wrap::i32 total, wrap::i16 day_divisor);

// The label, a "+" when the difference is above 0, then the tail with the difference and the
// last total.
void print_comparison(Output& out, Format<0> label, wrap::i32 difference,
                      wrap::i32 last_total, Format<2> tail);

// Four figures (telephone charge, call minutes, service charge, logins), each with its total,
// pace, daily average and comparison, then the early logins; without a previous month only the
// totals, the averages and the early-login line.
void print_report(Output& out, const MonthFigures& figures);
