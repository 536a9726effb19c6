// Plain readings of a log held wholly in memory, to hold the program's buffered reader and its two
// passes against: every field read walks the bytes one by one under the text-stream rules, with
// no buffer and nothing remembered between reads. Written apart from tally/ on purpose, so that a
// fault in the program's own code cannot hide here too. Built without the fuzzer's coverage: what
// it finds is the program's to find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <string_view>

#include "tally/history.h"
#include "tally/tally.h"
#include "tally/wrap.h"

namespace ref {

// Whitespace, one optional sign, decimal digits; no digits give 0; arithmetic modulo 2^32.
wrap::i32 leading_int(std::string_view text);

struct Read {
  wrap::i32 value;
  std::size_t kept;
  bool ran_into_end;
};

// `width` characters from byte `offset`: CR dropped and not counted, Ctrl-Z or the end of the
// bytes stops the read, what came before is kept.
Read read_text(const std::string& bytes, std::uint64_t offset, std::size_t width);

// The first pass: every record's fee goes to its month, up to and with the first fee that reads
// 0. Returns the records looked at.
std::uint64_t phone_charges(const std::string& bytes, wrap::i16 selected, wrap::i16 previous,
                            MonthTally& this_month, MonthTally& last_month);

// The second pass. A record whose month read keeps nothing ends it and counts nothing; a record of
// neither month ends it when its month read ran into the end of the data; a record of either month
// is counted, and ends it when its seconds read ran into the end of the data. Returns the records
// looked at.
std::uint64_t sessions(const std::string& bytes, wrap::i16 selected, wrap::i16 previous,
                       MonthTally& this_month, MonthTally& last_month);

// The history (tally/history.h) read plainly: record after record, for each pass that goes on,
// each record's figures going to its year's month for a month 1 to 12 (its year read only then)
// while the years met number kHistoryYears at most, and nowhere else: a record that goes nowhere
// has its session left unread, as a record of neither month in the second pass. Its months as a
// map from (year, month), with the records of no month and of other years counted.
struct History {
  std::map<std::pair<wrap::i32, int>, MonthTally> months;
  std::uint64_t charges_records = 0;   // the records each pass looked at
  std::uint64_t sessions_records = 0;
  std::uint64_t of_no_month = 0;
  std::uint64_t of_other_years = 0;
};
History history(const std::string& bytes);

}  // namespace ref
