#include "tally/log_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// The first byte in [p, end) that is no CR, or `end`. Eight bytes at a time while there are
// eight: a word of CRs is the same word on any host, and in a word xor'ed with it the first byte
// that is no CR is the first that is not 0, the lowest on a little-endian host, the highest on a
// big-endian one.
const char* skip_crs(const char* p, const char* end) {
  constexpr std::uint64_t kCRs = 0x0D0D0D0D0D0D0D0Dull;
  static_assert('\r' == 0x0D);
  if (p != end && *p != '\r') return p;  // a single CR
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (const std::uint64_t others = word ^ kCRs; others != 0) {
      const int bits = std::endian::native == std::endian::little ? std::countr_zero(others)
                                                                  : std::countl_zero(others);
      return p + bits / 8;
    }
    p += 8;
  }
  while (p != end && *p == '\r') ++p;
  return p;
}

void keep(TextFound& found, std::uint64_t offset, char byte) {
  if (found.end_kept - found.first_kept == kTextKept) {  // the oldest goes
    found.from_offset = found.offsets[found.first_kept % kTextKept] + 1;
    ++found.first_kept;
  }
  found.offsets[found.end_kept % kTextKept] = offset;
  found.bytes[found.end_kept % kTextKept] = byte;
  ++found.end_kept;
}

// Finds the bytes other than CR from found.to_offset on and keeps them, until `wanted` of them at
// or past `offset` are kept, or a Ctrl-Z at or past it; stops sooner where the data ends. The CRs
// are passed over in the buffer, each looked at once; the buffer is filled when they reach past
// it.
void find_more(TextFile& text, std::uint64_t offset, std::size_t wanted) {
  TextFound& found = text.found;
  while (!found.ends) {
    const std::uint64_t at = found.to_offset;
    if (at >= text.buffer_start && at - text.buffer_start < text.buffer_size) {
      const char* const held = text.buffer.get();
      const char* const held_end = held + text.buffer_size;
      for (const char* p = held + (at - text.buffer_start); p != held_end;) {
        if (*p == '\r') {
          p = skip_crs(p + 1, held_end);
          continue;
        }
        const std::uint64_t byte_offset = text.buffer_start + static_cast<std::uint64_t>(p - held);
        keep(found, byte_offset, *p);
        found.to_offset = byte_offset + 1;
        if (byte_offset >= offset && (--wanted == 0 || *p == kCtrlZ)) return;
        ++p;
      }
      found.to_offset = text.buffer_start + text.buffer_size;  // the CRs go on past the bytes held
      continue;
    }
    if (byte_at(text, at) < 0) found.ends = true;  // otherwise `at` is held now
  }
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

namespace {
// A read whose characters lie within the kShortRead bytes from its offset, all held: its bytes
// are taken from the buffer as they stand, CRs dropped. True with the read made; false, having
// changed nothing, when the read goes further or past the bytes held. No byte is looked at by
// more than the reads that start within kShortRead bytes before it.
constexpr std::size_t kShortRead = 64;

bool read_short(const TextFile& text, std::uint64_t offset, std::size_t width, FieldRead& read) {
  if (offset < text.buffer_start || offset - text.buffer_start >= text.buffer_size) return false;
  const char* const held = text.buffer.get();
  const std::size_t from = static_cast<std::size_t>(offset - text.buffer_start);
  const std::size_t until = std::min(text.buffer_size, from + kShortRead);
  const char* p = held + from;
  const char* const end = held + until;
  char kept[kMaxFieldWidth];
  read = {0, 0, false};
  while (read.kept < width) {
    p = skip_crs(p, end);
    if (p == end) {
      // Past the bytes held the data ends only where the file is known to end.
      if (until != text.buffer_size || !text.buffer_reaches_end) return false;
      read.ran_into_end = true;
      break;
    }
    if (*p == kCtrlZ) {
      read.ran_into_end = true;
      break;
    }
    kept[read.kept++] = *p++;
  }
  read.value = leading_int({kept, read.kept});
  return true;
}
}  // namespace

FieldRead read_text_found(TextFile& text, std::uint64_t offset, std::size_t width) {
  if (width > kMaxFieldWidth) width = kMaxFieldWidth;
  TextFound& found = text.found;
  const bool found_here = offset >= found.from_offset && offset <= found.to_offset;
  if (FieldRead read; !found_here && read_short(text, offset, width, read)) return read;
  if (!found_here) {
    // Nothing found here: start afresh, from the first field of the record that holds `offset`
    // when it lies past it, so that the reads of the record's other fields find their bytes.
    const std::uint64_t in_record = offset % kRecordSize;
    found.from_offset = found.to_offset =
        offset - (in_record > kFirstFieldOffset ? in_record - kFirstFieldOffset : 0);
    found.first_kept = found.end_kept;
    found.ends = false;
  } else if (offset - found.from_offset > kRecordSize) {
    // The reads of a record start within kRecordSize bytes of each other, and the records'
    // reads move on with them: what lies further back is needed no more.
    found.from_offset = offset - kRecordSize;
    while (found.first_kept != found.end_kept &&
           found.offsets[found.first_kept % kTextKept] < found.from_offset) {
      ++found.first_kept;
    }
  }
  // The first byte kept at or past `offset` from byte n on.
  auto first_at_offset = [&found, offset](std::uint64_t n) {
    while (n != found.end_kept && found.offsets[n % kTextKept] < offset) ++n;
    return n;
  };
  // Looked for from where the last read's bytes were: the reads of a record lie within
  // kRecordSize bytes of each other and move on with the records, so it is a few bytes away.
  std::uint64_t n = std::clamp(found.last_read_kept, found.first_kept, found.end_kept);
  while (n != found.first_kept && found.offsets[(n - 1) % kTextKept] >= offset) --n;
  n = first_at_offset(n);

  char kept[kMaxFieldWidth];
  FieldRead read{0, 0, false};
  while (read.kept < width) {
    if (n == found.end_kept) {
      find_more(text, offset, width - read.kept);
      n = first_at_offset(n);
      if (n == found.end_kept) {
        read.ran_into_end = true;
        break;
      }
    }
    const char c = found.bytes[n % kTextKept];
    ++n;
    if (c == kCtrlZ) {
      read.ran_into_end = true;
      break;
    }
    kept[read.kept++] = c;
  }
  found.last_read_kept = n;
  read.value = leading_int({kept, read.kept});
  return read;
}
