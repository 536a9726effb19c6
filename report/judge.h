// The pace judgements: an emoticon, a colour and a remark on how the month is going against the
// month before.
#pragma once

#include "report/output.h"
#include "tally/wrap.h"

// Percent = projection * 100 / last total (a last total of 0 counts as 1); the line chosen by it
// shows the percent and the projection. 50 and 100 belong to the lower band, 80 and 200 to the
// upper one.
void judge_month_pace(Output& out, wrap::i32 projection, wrap::i32 last_total);

// Daily rate = early * 100 / day divisor, last rate = last early (0 counts as 1) * 100 / 31,
// ratio = daily rate * 100 / last rate; the line chosen by the ratio shows the early logins that
// the month reaches at this rate. 50, 100, 200 and 300 belong to the upper band.
void judge_early_pace(Output& out, wrap::i32 early_logins, wrap::i32 last_early_logins,
                      wrap::i16 day_divisor);
