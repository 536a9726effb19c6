#include "tally/log_file.h"

#include <algorithm>

namespace {
constexpr std::size_t kBufferSize = kBufferRecords * kRecordSize;

// Sets where fields may be taken straight from the buffer, after the bytes held or the CR run
// changed: the bytes held from the end of the CR run on when it ends among them or past them,
// otherwise all of them; less the last kMaxFieldWidth - 1, so that a read that starts in them
// ends in them.
void find_plain_bytes(TextFile& text) {
  const std::uint64_t end = text.buffer_start + text.buffer_size;
  std::uint64_t from = text.buffer_start;
  if (text.cr_start < end && text.cr_end > text.buffer_start) from = std::min(text.cr_end, end);
  text.plain_start = from;
  text.plain_limit = end - from >= kMaxFieldWidth ? end - from - (kMaxFieldWidth - 1) : 0;
  text.plain_bytes = text.buffer.get() + (from - text.buffer_start);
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
}  // namespace

TextFile text_file(host::File file) {
  TextFile text;
  text.file = file;
  text.buffer = std::make_unique<char[]>(kBufferSize);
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

FieldRead read_text_bytewise(TextFile& text, std::uint64_t offset, std::size_t width) {
  char kept[kMaxFieldWidth];
  if (width > sizeof kept) width = sizeof kept;
  FieldRead read{0, 0, false};
  std::uint64_t at = offset;
  while (read.kept < width) {
    if (at >= text.cr_start && at < text.cr_end) at = text.cr_end;
    const int c = byte_at(text, at);
    if (c < 0 || c == kCtrlZ) {
      read.ran_into_end = true;
      break;
    }
    if (c == '\r') {
      if (at != text.cr_end) text.cr_start = at;
      text.cr_end = at + 1;
      find_plain_bytes(text);
    } else {
      kept[read.kept++] = static_cast<char>(c);
    }
    ++at;
  }
  read.value = leading_int({kept, read.kept});
  return read;
}
