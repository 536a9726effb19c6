/*
 * Prints the report from a table: one loop takes each row's figure from both months and prints its
 * total, pace, average and comparison. The early logins come after the loop, since they show a
 * share and have a judgement of their own. The order of the calls is the order of the text.
 */
#include "report/report.h"

#include "report/judge.h"
#include "report/texts.h"

using wrap::i32;

namespace {

struct Figure {
  Format<1> total_line;
  Format<1> average_line;
  Format<0> label;
  Format<2> tail;
  bool empty_line_after;
  // One pointer reads both months, so a comparison cannot mix two figures.
  i32 MonthTally::*total;
};

constexpr Figure kFigures[] = {
    {texts::kChargeTotal, texts::kChargeAverage, texts::kChargeLabel, texts::kChargeTail, false,
     &MonthTally::phone_charge},
    {texts::kMinutesTotal, texts::kMinutesAverage, texts::kMinutesLabel, texts::kMinutesTail,
     false, &MonthTally::call_minutes},
    {texts::kServiceTotal, texts::kServiceAverage, texts::kServiceLabel, texts::kServiceTail, true,
     &MonthTally::service_charge},
    {texts::kLoginsTotal, texts::kLoginsAverage, texts::kLoginsLabel, texts::kLoginsTail, true,
     &MonthTally::logins},
};

}  // namespace

i32 daily_average(i32 total, wrap::i16 day_divisor) {
  const i32 average = wrap::div(total, day_divisor);
  // The 1 reaches the projection too: a total of 0 is judged as 1 * 31 = 31.
  return average == 0 ? 1 : average;
}

void print_comparison(Output& out, Format<0> label, i32 difference, i32 last_total,
                      Format<2> tail) {
  print(out, label);
  if (difference > 0) print(out, "+");
  print(out, tail, {difference, last_total});
}

void print_report(Output& out, const MonthFigures& figures) {
  const bool compare = !figures.no_previous;
  print(out, texts::kHeader, {figures.selected_month});
  for (const Figure& figure : kFigures) {
    const i32 total = figures.this_month.*figure.total;
    const i32 last_total = figures.last_month.*figure.total;
    const i32 average = daily_average(total, figures.day_divisor);
    print(out, figure.total_line, {total});
    if (compare) {
      // The projection multiplies the truncated average: 15 minutes by the 10th average 1 and give
      // 31, not 46. The judgement also ends the total's line, as the other branch does itself.
      judge_month_pace(out, wrap::mul(average, 31), last_total);
    } else {
      print(out, texts::kLineEnd);
    }
    print(out, figure.average_line, {average});
    if (compare) {
      print_comparison(out, figure.label, wrap::sub(total, last_total), last_total, figure.tail);
      if (figure.empty_line_after) print(out, texts::kLineEnd);
    }
  }

  const MonthTally& now = figures.this_month;
  const MonthTally& last = figures.last_month;
  // Multiplied first, since the division truncates: 2 early of 3 logins give 200 / 3 = 66, while 2
  // / 3 would give 0.
  const i32 share = wrap::div(wrap::mul(now.early_logins, 100), now.logins);  // 0 logins: 0
  print(out, texts::kEarlyLine, {now.early_logins, share});
  if (compare) {
    print_comparison(out, texts::kEarlyLabel, wrap::sub(now.early_logins, last.early_logins),
                     last.early_logins, texts::kEarlyTail);
    judge_early_pace(out, now.early_logins, last.early_logins, figures.day_divisor);
  }
}
