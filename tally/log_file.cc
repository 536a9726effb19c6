#include "tally/log_file.h"

#include <algorithm>

#include "tally/leading_int.h"

// A read walks the bytes from its offset: a CR is passed over, a Ctrl-Z or the end of the data
// stops it. Runs of CRs are what could make reads slow, since every record that lies in a run of
// thousands of CRs starts its reads there. So a run longer than a record is kept, with the byte
// after it, among the last kCrRunsKept such runs met, and a read that comes to a kept run jumps
// to its end: each run is walked once, and a read in it looks at a record's bytes at most.

namespace {

constexpr std::size_t kBufferSize = kBufferRecords * kRecordSize;

// Fills the buffer from the start of the record that holds `offset`, so that every field of a
// record comes from one fill.
void fill(TextFile& text, std::uint64_t offset) {
  const std::uint64_t start = offset - offset % kRecordSize;
  const long long n = host::read_at(text.file.file, start, text.buffer.get(), kBufferSize);
  text.buffer_start = start;
  text.buffer_size = n < 0 ? 0 : static_cast<std::size_t>(n);
  text.buffer_reaches_end = n >= 0 && text.buffer_size < kBufferSize;
  text.failed = n < 0;
}

bool held(const TextFile& text, std::uint64_t offset) {
  return offset - text.buffer_start < text.buffer_size;  // also false before the buffer
}

// The kept runs fill the table from its first place, an empty one (end 0) after the last.
CrRun* kept_run_holding(TextFile& text, std::uint64_t offset) {
  for (CrRun& run : text.cr_runs) {
    if (run.end == 0) break;
    if (run.start <= offset && offset < run.end) return &run;
  }
  return nullptr;
}

// The first offset in [offset, limit) that holds no CR, or `limit`. The CRs are walked in the
// buffer, which is filled as they go on past it.
std::uint64_t skip_crs(TextFile& text, std::uint64_t offset, std::uint64_t limit) {
  while (offset < limit && byte_at(text, offset) == '\r') {
    const char* const bytes = text.buffer.get() - text.buffer_start;  // bytes[offset]
    const std::uint64_t stop = std::min(limit, text.buffer_start + text.buffer_size);
    while (offset < stop && bytes[offset] == '\r') ++offset;
  }
  return offset;
}

// The run of CRs from `start`, which goes on past `walked`, kept: the kept run that it reaches, or
// a new one, walked to its end, in the first empty place or that of the run met longest ago.
// None when the file cannot be read.
CrRun* keep_run(TextFile& text, std::uint64_t start, std::uint64_t walked) {
  CrRun* run = kept_run_holding(text, walked);
  if (run == nullptr) {
    std::uint64_t next_start = UINT64_MAX;  // where the next kept run begins
    for (const CrRun& kept : text.cr_runs) {
      if (kept.end == 0) break;
      if (kept.start > walked) next_start = std::min(next_start, kept.start);
    }
    const std::uint64_t end = skip_crs(text, walked, next_start);
    if (text.failed) return nullptr;
    if (end == next_start) {
      run = kept_run_holding(text, end);
    } else {
      auto met_earlier = [](const CrRun& a, const CrRun& b) { return a.last_met < b.last_met; };
      run = std::min_element(std::begin(text.cr_runs), std::end(text.cr_runs), met_earlier);
      *run = {start, end, byte_at(text, end)};
    }
  }
  run->start = std::min(run->start, start);
  return run;
}

// A byte other than CR, and where it is; -1 where the data ends first.
struct TextByte {
  std::uint64_t at;
  int byte;
};

// The first byte from `offset` on that is no CR. A run of CRs no longer than a record is walked;
// a longer one is jumped over when it is kept, and kept otherwise.
TextByte next_text_byte(TextFile& text, std::uint64_t offset) {
  if (held(text, offset) && text.buffer[offset - text.buffer_start] != '\r') {
    return {offset, static_cast<unsigned char>(text.buffer[offset - text.buffer_start])};
  }
  CrRun* run = kept_run_holding(text, offset);
  if (run == nullptr) {
    const std::uint64_t end = skip_crs(text, offset, offset + kRecordSize + 1);
    if (end <= offset + kRecordSize || text.failed) return {end, byte_at(text, end)};
    run = keep_run(text, offset, end);
    if (run == nullptr) return {end, -1};
  }
  run->last_met = ++text.runs_met;
  return {run->end, run->after};
}

}  // namespace

TextFile text_file(host::File file) {
  TextFile text;
  text.file = OwnedFile(file);
  text.buffer.reset(new char[kBufferSize]);  // not cleared: only the bytes read into it are used
  return text;
}

int byte_at(TextFile& text, std::uint64_t offset) {
  if (!held(text, offset)) {
    const bool past_the_end = text.buffer_reaches_end && offset >= text.buffer_start;
    if (text.failed || past_the_end) return -1;
    fill(text, offset);
    if (!held(text, offset)) return -1;
  }
  return static_cast<unsigned char>(text.buffer[offset - text.buffer_start]);
}

FieldRead read_text(TextFile& text, std::uint64_t offset, std::size_t width) {
  if (width > kMaxFieldWidth) width = kMaxFieldWidth;
  char kept[kMaxFieldWidth];
  FieldRead read{0, 0, false};
  for (std::uint64_t at = offset; read.kept < width; ++at) {
    const TextByte next = next_text_byte(text, at);
    if (next.byte < 0 || next.byte == kCtrlZ) {
      read.ran_into_end = true;
      break;
    }
    kept[read.kept++] = static_cast<char>(next.byte);
    at = next.at;
  }
  read.value = leading_int({kept, read.kept});
  return read;
}
