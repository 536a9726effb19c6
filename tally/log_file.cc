#include "tally/log_file.h"

#include <algorithm>
#include <utility>

#include "tally/leading_int.h"

// A read walks the bytes from its offset: a CR is passed over, a Ctrl-Z or the end of the data
// stops it. Runs of CRs are what could make reads slow, since every record that lies in a run of
// thousands of CRs starts its reads there. So a run longer than a record is kept, with the byte
// after it, among the last kCrRunsKept such runs met, and a read that comes to a kept run jumps
// to its end: each run is walked once, and a read in it looks at a record's bytes at most.
//
// The bytes come through two buffers, and a fill replaces the one read from less lately, so that
// the reads of one record never undo each other's fills. Every read of a record goes on through
// the same bytes from where its field starts, and none past the fee's, which starts last and
// keeps 4 characters; a character that comes straight after a kept run is kept with the run and
// needs no buffer. So past the record's own bytes its reads need bytes in at most two places more
// than a buffer apart, where the fee's second and fourth characters lie (each after a run), and a
// record whose fields lie in one long run needs those two alone, which stay held while the run's
// records are read. With one buffer, every record of a run before 2 characters and a run longer
// than the buffer filled it twice.

namespace {

constexpr std::size_t kBufferSize = kBufferRecords * kRecordSize;

// Fills the buffer read from less lately, buffers[1], from the start of the record that holds
// `offset`, so that every field of a record comes from one fill; it becomes buffers[0], the one
// read from last. A read that fails leaves nothing held.
void fill(TextFile& text, std::uint64_t offset) {
  FileBuffer& b = text.buffers[1];
  const std::uint64_t start = offset - offset % kRecordSize;
  const long long n = read_at(text.source, start, b.bytes, kBufferSize);
  ++text.fills;
  b.start = start;
  b.size = n < 0 ? 0 : static_cast<std::size_t>(n);
  b.reaches_end = n >= 0 && b.size < kBufferSize;
  std::swap(text.buffers[0], text.buffers[1]);
  if (n < 0) {
    text.failed = true;
    text.buffers[0].size = text.buffers[1].size = 0;
  }
}

bool holds(const FileBuffer& b, std::uint64_t offset) {
  return offset - b.start < b.size;  // also false before the buffer
}

// The byte at `offset` when a buffer holds it, that buffer then buffers[0], the one read from
// last; else nullptr.
const char* held(TextFile& text, std::uint64_t offset) {
  if (!holds(text.buffers[0], offset)) {
    if (!holds(text.buffers[1], offset)) return nullptr;
    std::swap(text.buffers[0], text.buffers[1]);
  }
  return text.buffers[0].bytes + (offset - text.buffers[0].start);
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
    const FileBuffer& b = text.buffers[0];  // byte_at left it the one that holds offset
    const char* const bytes = b.bytes - b.start;  // bytes[offset]
    const std::uint64_t stop = std::min(limit, b.start + b.size);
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
  if (const char* byte = held(text, offset); byte != nullptr && *byte != '\r') {
    return {offset, static_cast<unsigned char>(*byte)};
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

long long read_at(const ByteSource& source, std::uint64_t offset, char* buffer, std::size_t size) {
  if (!source.in_memory) return host::read_at(source.file.file, offset, buffer, size);
  if (offset >= source.bytes.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(size, source.bytes.size() - offset);
  if (n > 0 && offset + n > source.unreadable_from) return -1;
  std::copy_n(source.bytes.data() + offset, n, buffer);
  return static_cast<long long>(n);
}

namespace {
TextFile text_from(ByteSource source) {
  TextFile text;
  text.source = std::move(source);
  text.storage.reset(new char[2 * kBufferSize]);  // not cleared: only the bytes read are used
  text.buffers[0].bytes = text.storage.get();
  text.buffers[1].bytes = text.storage.get() + kBufferSize;
  return text;
}
}  // namespace

TextFile text_file(host::File file) {
  ByteSource source;
  source.file = OwnedFile(file);
  return text_from(std::move(source));
}

TextFile text_in_memory(std::string_view bytes, std::uint64_t unreadable_from) {
  ByteSource source;
  source.in_memory = true;
  source.bytes = bytes;
  source.unreadable_from = unreadable_from;
  return text_from(std::move(source));
}

int byte_at(TextFile& text, std::uint64_t offset) {
  const char* byte = held(text, offset);
  if (byte == nullptr) {
    if (text.failed) return -1;
    for (const FileBuffer& b : text.buffers) {
      if (b.reaches_end && offset >= b.start) return -1;  // past the end of the file
    }
    fill(text, offset);
    byte = held(text, offset);
    if (byte == nullptr) return -1;
  }
  return static_cast<unsigned char>(*byte);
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
