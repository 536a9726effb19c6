#include "report/judge.h"

#include "report/texts.h"

using wrap::i32;

void judge_month_pace(Output& out, i32 projection, i32 last_total) {
  if (last_total == 0) last_total = 1;
  const i32 percent = wrap::div(wrap::mul(projection, 100), last_total);
  const Format<2> line = percent <= 50    ? Format<2>(texts::kPaceUnderHalf)
                         : percent < 80   ? Format<2>(texts::kPaceGood)
                         : percent <= 100 ? Format<2>(texts::kPaceSame)
                         : percent < 200  ? Format<2>(texts::kPaceOver)
                                          : Format<2>(texts::kPaceDouble);
  print(out, line, {percent, projection});
}

void judge_early_pace(Output& out, i32 early_logins, i32 last_early_logins, wrap::i16 day_divisor) {
  if (last_early_logins == 0) last_early_logins = 1;
  const i32 daily_rate = wrap::div(wrap::mul(early_logins, 100), day_divisor);
  const i32 last_rate = wrap::div(wrap::mul(last_early_logins, 100), 31);
  const i32 ratio = wrap::div(wrap::mul(daily_rate, 100), last_rate);
  const i32 projected = wrap::div(wrap::mul(daily_rate, 31), 100);
  const Format<1> line = ratio < 50    ? Format<1>(texts::kEarlyTryHarder)
                         : ratio < 100 ? Format<1>(texts::kEarlyMore)
                         : ratio < 200 ? Format<1>(texts::kEarlyGood)
                         : ratio < 300 ? Format<1>(texts::kEarlyGreat)
                                       : Format<1>(texts::kEarlyHooray);
  print(out, line, {projected});
}
