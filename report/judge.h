// The pace judgements: an emoticon, a colour and a remark on how the month is going against the
// month before.
#pragma once

#include <cstdint>

#include "report/output.h"
#include "tally/wrap.h"

// Each judgement prints the line of the band that its figure falls in: the bands, and their edges,
// are the tables below, in report/judge.cc.
template <std::size_t N>
struct PaceBand {
  wrap::i32 from;  // the band's first figure; it holds every figure up to the next band's from
  Format<N> line;
};
// By percent, lowest first; the line shows the percent and the projection.
extern const PaceBand<2> kMonthPaceBands[5];
// By ratio, lowest first; the line shows the early logins that the month reaches at this rate.
extern const PaceBand<1> kEarlyPaceBands[5];

// Percent = projection * 100 / last total (a last total of 0 counts as 1).
void judge_month_pace(Output& out, wrap::i32 projection, wrap::i32 last_total);

// Daily rate = early * 100 / day divisor, last rate = last early (0 counts as 1) * 100 / 31,
// ratio = daily rate * 100 / last rate.
void judge_early_pace(Output& out, wrap::i32 early_logins, wrap::i32 last_early_logins,
                      wrap::i16 day_divisor);
