#include "tally/log_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tally/leading_int.h"

// A read keeps the characters other than CR from its offset on, up to its width, and stops at a
// Ctrl-Z or the end of the data. What makes reads slow is runs of CRs: every record that lies in
// a run of thousands of CRs starts its reads there, and reads that went back to walk the run
// again for each record would cost the log's size times the run's length. So the reader keeps
// the window of the record being read (TextWindow): the characters other than CR from the
// record's first byte on, each with where it lies, as far as its reads have needed. A read takes
// its characters from the window, and walks bytes only past its end, adding what it meets; a read
// of the next record drops the characters before that record's start and keeps the rest. The
// window's end only moves forward while records are read in order, so every byte is walked once,
// and a record in a long run of CRs finds the characters after the run in its window. A read of an
// earlier record, which only the tests and a pass made again from the first record make, starts
// the window again at that record.
//
// The buffer is filled from the start of the record that holds the first byte not held, so that a
// record whose bytes a fill holds is held whole (the walk reads those in place: records_held, in
// tally/log_file.h). Read in order, the log is filled once, a buffer's length at a time.

namespace {

constexpr std::size_t kBufferSize = kBufferRecords * kRecordSize;

// Fills the buffer from the start of the record that holds `offset`. A read that fails leaves
// nothing held.
void fill(TextFile& text, std::uint64_t offset) {
  FileBuffer& b = text.buffer;
  const std::uint64_t start = offset - offset % kRecordSize;
  const long long n = read_at(text.source, start, b.bytes, kBufferSize);
  ++text.fills;
  b.start = start;
  b.size = n < 0 ? 0 : static_cast<std::size_t>(n);
  b.reaches_end = n >= 0 && b.size < kBufferSize;
  if (n < 0) text.failed = true;
}

// The bytes held from `offset` to the buffer's end, the buffer filled when it does not hold
// `offset`; none past the end of the file or once a read has failed.
std::string_view held_from(TextFile& text, std::uint64_t offset) {
  const FileBuffer* b = &text.buffer;
  if (offset - b->start >= b->size) {  // also before the buffer
    if (text.failed || (b->reaches_end && offset >= b->start)) return {};
    fill(text, offset);
    if (offset - b->start >= b->size) return {};
  }
  const auto at = static_cast<std::size_t>(offset - b->start);  // below the size held
  return {b->bytes + at, b->size - at};
}

// The window made the one of `record`: the characters it holds from that record's start on are
// kept when the record lies ahead of its own, and none otherwise.
void window_at(TextWindow& w, std::uint64_t record) {
  if (record == w.record) return;
  const std::uint64_t start = record * kRecordSize;
  if (record > w.record && start <= w.end) {
    while (w.count > 0 && w.at[w.first] < start) {
      w.first = (w.first + 1) % kWindowSize;
      --w.count;
    }
  } else {
    w.count = 0;
    w.end = start;
    w.ends_data = false;
  }
  w.record = record;
}

// Whether the 8 bytes from `p` are all CR: a run of CRs is passed over 8 bytes at a time.
bool eight_crs(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word == 0x0D0D0D0D0D0D0D0Du;
}

// Walks the bytes from the window's end, keeping every character other than CR, until it has
// kept `wanted` characters at or after `from`, or a Ctrl-Z there (which ends the read that comes
// to it), or the data ends.
void keep_characters(TextFile& text, std::uint64_t from, std::size_t wanted) {
  TextWindow& w = text.window;
  while (wanted > 0 && !w.ends_data) {
    const std::string_view bytes = held_from(text, w.end);
    if (bytes.empty()) {
      w.ends_data = true;
      break;
    }
    std::size_t i = 0;
    while (i < bytes.size() && wanted > 0) {
      const char c = bytes[i++];
      if (c == '\r') {  // the rest of the run passed over
        while (bytes.size() - i >= 8 && eight_crs(bytes.data() + i)) i += 8;
        while (i < bytes.size() && bytes[i] == '\r') ++i;
        continue;
      }
      const std::uint64_t at = w.end + i - 1;
      const std::size_t slot = (w.first + w.count++) % kWindowSize;
      w.at[slot] = at;
      w.byte[slot] = c;
      if (at >= from) wanted = c == kCtrlZ ? 0 : wanted - 1;
    }
    w.end += i;
  }
}

// The place in the window's ring of the first character kept at or after `offset`, counted from
// its first; `count` when there is none. The characters lie one a byte at most from the record's
// start, so that place is no further than the offset is from there.
std::size_t first_at_or_after(const TextWindow& w, std::uint64_t offset) {
  if (w.count == 0 || w.at[w.first] >= offset) return 0;  // as for every record in a run of CRs
  const std::uint64_t from_start = offset - w.record * kRecordSize;
  auto i = static_cast<std::size_t>(std::min<std::uint64_t>(w.count, from_start));
  while (i > 0 && w.at[(w.first + i - 1) % kWindowSize] >= offset) --i;
  return i;
}

}  // namespace

long long read_at(const ByteSource& source, std::uint64_t offset, char* buffer, std::size_t size) {
  if (!source.in_memory) return host::read_at(source.file.file, offset, buffer, size);
  if (offset >= source.bytes.size()) return 0;
  const std::uint64_t left = source.bytes.size() - offset;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
  if (n > 0 && offset + n > source.unreadable_from) return -1;
  std::copy_n(source.bytes.data() + offset, n, buffer);
  return static_cast<long long>(n);
}

namespace {
TextFile text_from(ByteSource source) {
  TextFile text;
  text.source = std::move(source);
  text.storage.reset(new char[kBufferSize]);  // not cleared: only the bytes read are used
  text.buffer.bytes = text.storage.get();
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
  const std::string_view bytes = held_from(text, offset);
  return bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0]);
}

FieldRead read_text(TextFile& text, std::uint64_t offset, std::size_t width) {
  if (width > kMaxFieldWidth) width = kMaxFieldWidth;
  TextWindow& w = text.window;
  window_at(w, offset / kRecordSize);
  char kept[kMaxFieldWidth];
  FieldRead read{0, 0, false};
  std::size_t first = first_at_or_after(w, offset);  // the read's first character
  while (read.kept < width) {
    if (first + read.kept == w.count) {
      keep_characters(text, offset, width - read.kept);
      first = first_at_or_after(w, offset);
    }
    const std::size_t i = first + read.kept;
    if (i == w.count || w.byte[(w.first + i) % kWindowSize] == kCtrlZ) {
      read.ran_into_end = true;
      break;
    }
    kept[read.kept++] = w.byte[(w.first + i) % kWindowSize];
  }
  read.value = leading_int({kept, read.kept});
  return read;
}
