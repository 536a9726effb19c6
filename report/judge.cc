#include "report/judge.h"

#include "report/texts.h"

using wrap::i32;

void judge_month_pace(Output& out, i32 projection, i32 last_total) {
  if (last_total == 0) last_total = 1;
  const i32 percent = wrap::div(wrap::mul(projection, 100), last_total);
  std::string_view line = percent <= 50    ? texts::kPaceUnderHalf.view()
                          : percent < 80   ? texts::kPaceGood.view()
                          : percent <= 100 ? texts::kPaceSame.view()
                          : percent < 200  ? texts::kPaceOver.view()
                                           : texts::kPaceDouble.view();
  print(out, line, {percent, projection});
}

void judge_early_pace(Output& out, i32 early_logins, i32 last_early_logins, wrap::i16 day_divisor) {
  if (last_early_logins == 0) last_early_logins = 1;
  const i32 daily_rate = wrap::div(wrap::mul(early_logins, 100), day_divisor);
  const i32 last_rate = wrap::div(wrap::mul(last_early_logins, 100), 31);
  const i32 ratio = wrap::div(wrap::mul(daily_rate, 100), last_rate);
  const i32 projected = wrap::div(wrap::mul(daily_rate, 31), 100);
  std::string_view line = ratio < 50    ? texts::kEarlyTryHarder.view()
                          : ratio < 100 ? texts::kEarlyMore.view()
                          : ratio < 200 ? texts::kEarlyGood.view()
                          : ratio < 300 ? texts::kEarlyGreat.view()
                                        : texts::kEarlyHooray.view();
  print(out, line, {projected});
}
