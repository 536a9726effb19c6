#include "tally/log_file.h"

#include <algorithm>

namespace {
constexpr std::size_t kBufferSize = kBufferRecords * kRecordSize;

// Sets where fields may be taken straight from the buffer after it was filled: the bytes held,
// less the last kMaxFieldWidth - 1, so that a read that starts in them ends in them.
void find_plain_bytes(TextFile& text) {
  text.plain_start = text.buffer_start;
  text.plain_limit =
      text.buffer_size >= kMaxFieldWidth ? text.buffer_size - (kMaxFieldWidth - 1) : 0;
  text.plain_bytes = text.buffer.get();
}

bool refill(TextFile& text, std::uint64_t offset) {
  // Start at the beginning of the record that holds `offset`, so that every field of a record
  // comes from one fill.
  const std::uint64_t start = offset - offset % kRecordSize;
  const long long n = host::read_at(text.file, start, text.buffer.get(), kBufferSize);
  if (n < 0) {
    text.failed = true;
    text.buffer_size = 0;
    find_plain_bytes(text);
    return false;
  }
  text.buffer_start = start;
  text.buffer_size = static_cast<std::size_t>(n);
  text.buffer_reaches_end = text.buffer_size < kBufferSize;
  find_plain_bytes(text);
  return true;
}

// Finds the next byte other than CR from found.to on and keeps it; false when the data ends
// first. The CRs are passed over in the buffer, each looked at once; the buffer is filled when
// they reach past it.
bool find_next(TextFile& text) {
  TextFound& found = text.found;
  while (!found.ends) {
    const std::uint64_t at = found.to;
    if (at >= text.buffer_start && at - text.buffer_start < text.buffer_size) {
      const char* const held_end = text.buffer.get() + text.buffer_size;
      const char* const start = text.buffer.get() + (at - text.buffer_start);
      const char* p = start;
      while (p != held_end && *p == '\r') ++p;
      found.to = at + static_cast<std::uint64_t>(p - start);
      if (p == held_end) continue;  // the CRs go on past the bytes held
      if (found.last - found.first == kTextKept) {  // the oldest goes
        found.from = found.offsets[found.first % kTextKept] + 1;
        ++found.first;
      }
      found.offsets[found.last % kTextKept] = found.to;
      found.bytes[found.last % kTextKept] = *p;
      ++found.last;
      ++found.to;
      return true;
    }
    if (byte_at(text, at) < 0) found.ends = true;  // otherwise `at` is held now
  }
  return false;
}
}  // namespace

TextFile text_file(host::File file) {
  TextFile text;
  text.file = file;
  text.buffer.reset(new (std::align_val_t{kBufferAlignment}) char[kBufferSize]);
  return text;
}

void close(TextFile& text) { host::close(text.file); }

int byte_at(TextFile& text, std::uint64_t offset) {
  if (offset < text.buffer_start || offset - text.buffer_start >= text.buffer_size) {
    if (text.failed) return -1;
    const bool past_known_end = text.buffer_reaches_end && offset >= text.buffer_start &&
                                offset - text.buffer_start >= text.buffer_size;
    if (past_known_end) return -1;
    if (!refill(text, offset)) return -1;
    if (offset - text.buffer_start >= text.buffer_size) return -1;
  }
  return static_cast<unsigned char>(text.buffer[offset - text.buffer_start]);
}

FieldRead read_text_found(TextFile& text, std::uint64_t offset, std::size_t width) {
  TextFound& found = text.found;
  if (offset < found.from || offset > found.to) {
    // Nothing found between: start afresh here.
    found.from = found.to = offset;
    found.first = found.last;
    found.ends = false;
  } else if (offset - found.from > kRecordSize) {
    // The reads of a record start within kRecordSize bytes of each other, and the records'
    // reads move on with them: what lies further back is needed no more.
    found.from = offset - kRecordSize;
    while (found.first != found.last && found.offsets[found.first % kTextKept] < found.from) {
      ++found.first;
    }
  }
  std::uint64_t n = found.first;
  while (n != found.last && found.offsets[n % kTextKept] < offset) ++n;

  char kept[kMaxFieldWidth];
  if (width > sizeof kept) width = sizeof kept;
  FieldRead read{0, 0, false};
  while (read.kept < width) {
    if (n == found.last && !find_next(text)) {
      read.ran_into_end = true;
      break;
    }
    const char c = found.bytes[n % kTextKept];
    ++n;
    if (c == kCtrlZ) {
      read.ran_into_end = true;
      break;
    }
    kept[read.kept++] = c;
  }
  read.value = leading_int({kept, read.kept});
  return read;
}
