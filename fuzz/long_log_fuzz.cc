// Long logs, up to 512 KiB, tallied as a run tallies them: whatever the bytes, the walk must cost
// no more than a bounded multiple of a well-formed log of the same size. The values are held
// against the plain reading by the passes' target; here the walk must end within the file's
// records plus one, with few fills of the reader's buffer, and in time.
//
// Few fills: at most kFillsPerBuffer for every buffer's length of the log, and as many more. A
// reader that goes back for the bytes of a record after reading past it makes a few for every
// record instead, thousands on such a log.
//
// In time: the walk on the log (the reader opened, the walk, the log closed) against the same on a
// well-formed log of the same size rounded up to 4 KiB, timed in this process once for each size,
// the fastest of 5. A log fails past kMultiple times the well-formed log plus kMargin, and only
// when the fastest of 5 more timings of it is past that too, so that a busy machine's pauses do
// not fail it. bench/run's aim for the program is 3 times plus 5 ms; here, under the sanitizers
// and the fuzzer's coverage, which compares through a call, a record read field by field costs up
// to about 10 times one read in place (a CR before each character: 6.6 ms against 0.65 ms for
// 512 KiB in memory), and opening and closing the file add their own, hence the multiple. It
// fails a reader whose cost grows with the log's size times the length of its runs of CRs
// (seconds on these logs); a reader that fills its buffer again for every record costs here about
// what those runs of 55 CRs cost, and is for the fills' rule.
//
// Input: byte 0 says how the rest makes the log.
//   0x00-0x3F: the rest is the log as it stands.
//   0x40-0x7F: the rest is pieces of two bytes, a count and a byte: the byte count times when the
//              count is below 0x80, otherwise (count - 0x7F) KiB times (1 to 128 KiB); so a few
//              bytes make runs of CRs longer than the reader's buffer with a few bytes between.
//   0x80-0xFF: the rest is repeated until it fills (byte 0 - 0x7F) * 4 KiB.
// Byte 1 picks the month. A log longer than 512 KiB is cut there.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "fuzz/support.h"
#include "host/host.h"
#include "tally/tally.h"

namespace {

constexpr std::size_t kMostBytes = 512 * 1024;
constexpr std::size_t kSizeStep = 4096;
constexpr double kMultiple = 100;
constexpr double kMargin = 0.020;  // seconds
constexpr int kTimings = 5;
constexpr std::uint64_t kFillsPerBuffer = 8;

std::string log_bytes(const std::uint8_t* data, std::size_t size) {
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string bytes;
  if (data[0] < 0x40) {
    bytes = rest;
  } else if (data[0] < 0x80) {
    for (std::size_t i = 0; i + 1 < rest.size() && bytes.size() < kMostBytes; i += 2) {
      const auto count = static_cast<unsigned char>(rest[i]);
      const std::size_t n = count < 0x80 ? count : (count - 0x7Fu) * 1024;
      bytes.append(std::min(n, kMostBytes - bytes.size()), rest[i + 1]);
    }
  } else if (!rest.empty()) {
    const std::size_t want = std::size_t{data[0] - 0x7Fu} * kSizeStep;
    bytes = rest;
    bytes.reserve(want);
    while (bytes.size() < want) bytes.append(bytes, 0, std::min(bytes.size(), want - bytes.size()));
  }
  if (bytes.size() > kMostBytes) bytes.resize(kMostBytes);
  return bytes;
}

// The walk over the log at `path`, as a run makes it, and the seconds it took.
struct Timed {
  LogTally walked;
  std::uint64_t fills;
  bool failed;
  double seconds;
};

Timed timed_walk(const std::string& path, wrap::i16 selected) {
  const auto start = std::chrono::steady_clock::now();
  host::File file;
  FUZZ_CHECK(host::open_for_reading(path, file) == host::OpenStatus::ok);
  Timed t{};
  {
    TextFile log = text_file(file);
    MonthTally this_month, last_month;
    t.walked = tally_log(log, selected, month_before(selected), this_month, last_month);
    t.fills = log.fills;
    t.failed = log.failed;
  }
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return t;
}

double fastest_walk(const std::string& path, wrap::i16 selected) {
  double fastest = timed_walk(path, selected).seconds;
  for (int i = 1; i < kTimings; ++i) {
    fastest = std::min(fastest, timed_walk(path, selected).seconds);
  }
  return fastest;
}

// A well-formed log of `size` bytes, as the dial-up program writes it: the months in blocks of
// 200 records, every session of a few minutes, the last record cut.
std::string well_formed_log(std::size_t size) {
  std::string bytes;
  bytes.reserve(size + kRecordSize);
  char record[kRecordSize + 1];
  for (std::uint64_t k = 0; bytes.size() < size; ++k) {
    std::snprintf(record, sizeof record, "1996/%02d/%02d %02d:%02d:00 00:%02d:%02d %5d%20s\r\n",
                  static_cast<int>(k / 200 % 12 + 1), static_cast<int>(k % 28 + 1),
                  static_cast<int>(k % 24), static_cast<int>(k % 60),
                  static_cast<int>(k % 50 + 1), static_cast<int>(k * 7 % 60),
                  static_cast<int>(k % 300 + 10), "");
    bytes.append(record, kRecordSize);
  }
  bytes.resize(size);
  return bytes;
}

// The fastest walk over a well-formed log of `size` bytes rounded up to kSizeStep, for month 5,
// timed once for each size.
double well_formed_seconds(std::size_t size) {
  static double seconds[kMostBytes / kSizeStep + 1] = {};
  const std::size_t step = (size + kSizeStep - 1) / kSizeStep;
  if (seconds[step] == 0) {
    const std::string path = fuzz::scratch_dir() + "/WELL.TEL";
    fuzz::put_file(path, well_formed_log(step * kSizeStep));
    seconds[step] = fastest_walk(path, 5);
  }
  return seconds[step];
}

bool in_time(double seconds, std::size_t size) {
  return seconds <= kMultiple * well_formed_seconds(size) + kMargin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::string path = fuzz::scratch_dir() + "/MOSDAK.TEL";
  const std::string bytes = log_bytes(data, size);
  fuzz::put_file(path, bytes);

  constexpr wrap::i16 kMonths[] = {0, 1, 5, 12, 13, -1};
  const wrap::i16 selected = kMonths[data[1] % std::size(kMonths)];
  const Timed t = timed_walk(path, selected);
  const std::uint64_t bound = (bytes.size() + kRecordSize - 1) / kRecordSize + 1;
  FUZZ_CHECK(t.walked.charges.status == PassStatus::ok &&
             t.walked.sessions.status == PassStatus::ok);
  FUZZ_CHECK(t.walked.charges.records <= bound && t.walked.sessions.records <= bound);
  FUZZ_CHECK(!t.failed);
  const std::uint64_t buffers = bytes.size() / (kBufferRecords * kRecordSize) + 1;
  FUZZ_CHECK(t.fills <= kFillsPerBuffer * buffers);
  if (!in_time(t.seconds, bytes.size())) {
    // Timed again, the machine's pauses aside.
    const double again = fastest_walk(path, selected);
    if (!in_time(again, bytes.size())) {
      std::fprintf(stderr, "long_log: %zu bytes took %.2f ms, a well-formed log %.2f ms\n",
                   bytes.size(), again * 1e3, well_formed_seconds(bytes.size()) * 1e3);
      FUZZ_CHECK(in_time(again, bytes.size()));
    }
  }
  return 0;
}
