// A stand-in for the history as CSV, until the core's own lands: UTF-8 with a byte-order mark,
// CR LF, one header line in Japanese, one line for each year and month present.
#pragma once

#include <string>

#include "tally/history.h"

std::string history_csv(const LogHistory& history);
