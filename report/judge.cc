/*
 * Reduces a pair of totals to a whole-number ratio in wrapping 32-bit arithmetic, then prints the
 * line of the band holding that ratio.
 */
#include "report/judge.h"

#include "report/texts.h"

using wrap::i32;

constexpr PaceBand<2> kMonthPaceBands[5] = {
    {INT32_MIN, texts::kPaceUnderHalf},  // 50 or less
    {51, texts::kPaceGood},
    {80, texts::kPaceSame},
    {101, texts::kPaceOver},
    {200, texts::kPaceDouble},
};

constexpr PaceBand<1> kEarlyPaceBands[5] = {
    {INT32_MIN, texts::kEarlyTryHarder},  // below 50
    {50, texts::kEarlyMore},
    {100, texts::kEarlyGood},
    {200, texts::kEarlyGreat},
    {300, texts::kEarlyHooray},
};

namespace {

template <std::size_t N>
Format<N> band_line(const PaceBand<N> (&bands)[5], i32 figure) {
  // Both tables start at INT32_MIN, so a negative or wrapped figure still finds a band.
  const PaceBand<N>* band = &bands[0];
  for (const PaceBand<N>& next : bands) {
    // The last match wins, so the bands must ascend: 80 passes 51 and 80, fails 101, and gets
    // kPaceSame.
    if (figure >= next.from) band = &next;
  }
  return band->line;
}

}  // namespace

void judge_month_pace(Output& out, i32 projection, i32 last_total) {
  if (last_total == 0) last_total = 1;
  const i32 percent = wrap::div(wrap::mul(projection, 100), last_total);
  print(out, band_line(kMonthPaceBands, percent), {percent, projection});
}

void judge_early_pace(Output& out, i32 early_logins, i32 last_early_logins, wrap::i16 day_divisor) {
  if (last_early_logins == 0) last_early_logins = 1;
  // Hundredths of a login per day: 5 logins over 15 days give 33.
  const i32 daily_rate = wrap::div(wrap::mul(early_logins, 100), day_divisor);
  const i32 last_rate = wrap::div(wrap::mul(last_early_logins, 100), 31);
  const i32 ratio = wrap::div(wrap::mul(daily_rate, 100), last_rate);
  // Truncating twice can lose one: 100 logins over 31 days give 322, then 9982 / 100 = 99.
  const i32 projected = wrap::div(wrap::mul(daily_rate, 31), 100);
  print(out, band_line(kEarlyPaceBands, ratio), {projected});
}
