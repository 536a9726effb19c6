// The two passes over any bytes a log may hold, for several months, read through the program's
// buffered reader from a real file and held against a plain reading of the same bytes in memory;
// and the walk that feeds both passes from one reading of the log, as a run makes it, held against
// both. Both passes must end, within the file's records plus one, with the same totals, and the
// walk with what they give.
//
// Input: the first byte says how often the rest is repeated (see fuzz::stretch); the rest is the
// log. A log as given is tallied for each of the months 0, 1, 5, 12, 13 and -1; a stretched one,
// a thousand records and more, for the one of them that the first byte names, to keep each run
// short.
#include <cstdint>
#include <iterator>
#include <string>

#include "fuzz/reference.h"
#include "fuzz/support.h"
#include "host/host.h"
#include "tally/tally.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::scratch_dir() + "/MOSDAK.TEL";
  const std::string bytes = fuzz::stretch(data, size);
  fuzz::put_file(path, bytes);

  host::File file, walk_file;
  FUZZ_CHECK(host::open_for_reading(path, file) == host::OpenStatus::ok);
  FUZZ_CHECK(host::open_for_reading(path, walk_file) == host::OpenStatus::ok);
  // One reader for every month, as one run keeps one for both passes: the buffer is left
  // wherever the last pass left it. The walk has a reader of its own, kept likewise.
  TextFile log = text_file(file);
  TextFile walk_log = text_file(walk_file);
  const std::uint64_t bound = (bytes.size() + kRecordSize - 1) / kRecordSize + 1;
  constexpr wrap::i16 kMonths[] = {0, 1, 5, 12, 13, -1};
  const bool stretched = size > 1 && data[0] >= 0xF0;
  const std::size_t first_month = stretched ? data[0] % std::size(kMonths) : 0;
  const std::size_t months = stretched ? 1 : std::size(kMonths);
  for (std::size_t m = first_month; m < first_month + months; ++m) {
    const wrap::i16 selected = kMonths[m];
    const wrap::i16 previous = month_before(selected);
    MonthTally this_month, last_month, want_this, want_last;

    const PassResult first = tally_phone_charges(log, selected, previous, this_month, last_month);
    const std::uint64_t want_first =
        ref::phone_charges(bytes, selected, previous, want_this, want_last);
    FUZZ_CHECK(first.status == PassStatus::ok);
    FUZZ_CHECK(first.records == want_first);
    FUZZ_CHECK(first.records <= bound);

    const PassResult second = tally_sessions(log, selected, previous, this_month, last_month);
    const std::uint64_t want_second =
        ref::sessions(bytes, selected, previous, want_this, want_last);
    FUZZ_CHECK(second.status == PassStatus::ok);
    FUZZ_CHECK(second.records == want_second);
    FUZZ_CHECK(second.records <= bound);

    FUZZ_CHECK(this_month == want_this);
    FUZZ_CHECK(last_month == want_last);

    MonthTally walk_this, walk_last;
    const LogTally walked = tally_log(walk_log, selected, previous, walk_this, walk_last);
    FUZZ_CHECK(walked.charges == first);
    FUZZ_CHECK(walked.sessions == second);
    FUZZ_CHECK(walk_this == this_month);
    FUZZ_CHECK(walk_last == last_month);
  }
  FUZZ_CHECK(!log.failed);
  FUZZ_CHECK(!walk_log.failed);
  return 0;
}
