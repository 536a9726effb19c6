#include "tally/log_file.h"

namespace {
constexpr std::size_t kBufferSize = kBufferRecords * kRecordSize;

bool refill(TextFile& text, std::uint64_t offset) {
  // Start at the beginning of the record that holds `offset`, so that every field of a record
  // comes from one fill.
  const std::uint64_t start = offset - offset % kRecordSize;
  const long long n = host::read_at(text.file, start, text.buffer.get(), kBufferSize);
  if (n < 0) {
    text.failed = true;
    text.buffer_size = 0;
    return false;
  }
  text.buffer_start = start;
  text.buffer_size = static_cast<std::size_t>(n);
  text.buffer_reaches_end = text.buffer_size < kBufferSize;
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
    } else {
      kept[read.kept++] = static_cast<char>(c);
    }
    ++at;
  }
  read.value = leading_int({kept, read.kept});
  return read;
}
