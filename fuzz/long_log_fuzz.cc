// Long logs, a few hundred KiB, tallied as a run tallies them: whatever the bytes, the walk must
// end in time that grows with the log's size alone. tools/fuzz runs this target with a timeout
// that a reader which walks the same bytes again and again, as many times as a run of CRs is long,
// cannot meet on such a log. The values are held against the plain reading by the passes' target;
// here the walk must end within the file's records plus one.
//
// Input: byte 0 says how the rest makes the log. Below 0x80 the rest is the log as it stands;
// from 0x80 on the rest is repeated until it fills (byte 0 - 0x7F) * 4 KiB, so that a few bytes
// can make a log of up to 512 KiB with CR runs of any length. Byte 1 picks the month.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "fuzz/support.h"
#include "host/host.h"
#include "tally/tally.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::string path = fuzz::scratch_dir() + "/MOSDAK.TEL";
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string bytes = rest;
  if (data[0] >= 0x80 && !rest.empty()) {
    const std::size_t want = std::size_t{data[0] - 0x7Fu} * 4096;
    bytes.reserve(want);
    while (bytes.size() < want) bytes.append(bytes, 0, std::min(bytes.size(), want - bytes.size()));
  }
  fuzz::put_file(path, bytes);

  constexpr wrap::i16 kMonths[] = {0, 1, 5, 12, 13, -1};
  const wrap::i16 selected = kMonths[data[1] % std::size(kMonths)];
  host::File file;
  FUZZ_CHECK(host::open_for_reading(path, file) == host::OpenStatus::ok);
  TextFile log = text_file(file);
  MonthTally this_month, last_month;
  const LogTally walked = tally_log(log, selected, month_before(selected), this_month, last_month);
  const std::uint64_t bound = (bytes.size() + kRecordSize - 1) / kRecordSize + 1;
  FUZZ_CHECK(walked.charges.status == PassStatus::ok && walked.sessions.status == PassStatus::ok);
  FUZZ_CHECK(walked.charges.records <= bound && walked.sessions.records <= bound);
  FUZZ_CHECK(!log.failed);
  return 0;
}
