// The session log and how its fields are read.
//
// The log is written by the dial-up program, one fixed-length record of 56 bytes per online
// session; record k (from 0) begins at byte 56*k. Of each record the program reads the fields of
// decimal text in kRecordFields below, each at a fixed offset and of a fixed width. A record as the
// dial-up program writes it is 54 characters and CR LF, for example
//   "1996/05/10 07:12:00 00:12:40   120" padded with spaces.
// The other bytes carry nothing the program uses.
//
// The log is read as an MS-DOS text stream wherever it now lies: a field read starts at raw byte
// 56*k + offset and takes bytes one at a time; a CR byte is dropped and does not count toward the
// width; a Ctrl-Z byte or the end of the file stops the read ("runs into the end of the data"),
// keeping what came before it. Each read stands alone, so a read positioned past a Ctrl-Z reads
// what is there. The text kept is converted by leading_int, so " 5" and "05" are 5 and a blank or
// empty field is 0.
//
// The log is never loaded whole: reads go through a buffer of whole records, so a field costs no
// system call when its bytes are already held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "host/host.h"
#include "tally/leading_int.h"
#include "tally/wrap.h"

inline constexpr std::uint64_t kRecordSize = 56;

struct FieldSpec {
  std::uint64_t offset;  // from the record's first byte
  std::size_t width;     // characters
  friend constexpr bool operator==(const FieldSpec&, const FieldSpec&) = default;
};

// Every field the program reads of a record. Nothing else of a record is read, and the bounds of
// the reads in place below are worked out from this table.
inline constexpr FieldSpec kRecordFields[] = {
    {5, 2},   // month, 1 to 12
    {11, 2},  // start hour, 0 to 23
    {20, 2},  // length, hours
    {23, 2},  // length, minutes
    {26, 2},  // length, seconds
    {30, 4},  // telephone charge in yen, right-aligned
};
inline constexpr const FieldSpec& kMonthField = kRecordFields[0];
inline constexpr const FieldSpec& kStartHourField = kRecordFields[1];
inline constexpr const FieldSpec& kLengthHoursField = kRecordFields[2];
inline constexpr const FieldSpec& kLengthMinutesField = kRecordFields[3];
inline constexpr const FieldSpec& kLengthSecondsField = kRecordFields[4];
inline constexpr const FieldSpec& kFeeField = kRecordFields[5];

inline constexpr char kCtrlZ = 0x1A;

// A read keeps at most this many characters, whatever width it is asked for.
inline constexpr std::size_t kMaxFieldWidth = 8;

// Where the fields of a record begin: the first and the last offset of the table.
inline constexpr std::uint64_t kFirstFieldOffset = [] {
  std::uint64_t first = kRecordSize;
  for (const FieldSpec& field : kRecordFields) first = field.offset < first ? field.offset : first;
  return first;
}();
inline constexpr std::uint64_t kLastFieldOffset = [] {
  std::uint64_t last = 0;
  for (const FieldSpec& field : kRecordFields) last = field.offset > last ? field.offset : last;
  return last;
}();
// Whether `field` is one of the table's, which the reads in place vouch for.
constexpr bool in_record_table(const FieldSpec& field) {
  for (const FieldSpec& known : kRecordFields) {
    if (known == field) return true;
  }
  return false;
}
static_assert([] {
  for (const FieldSpec& field : kRecordFields) {
    if (field.width > kMaxFieldWidth || field.offset + field.width > kRecordSize) return false;
  }
  return true;
}(), "every field is read whole, within its record");

// Records held at once; 98280 bytes.
inline constexpr std::size_t kBufferRecords = 1755;

// Bytes other than CR that reads have found, kept so that a read that crosses CR bytes does not
// walk them again: every byte other than CR at the file offsets [from_offset, to_offset), in order,
// with its offset. Only the last kTextKept are kept; from_offset moves on as older ones go.
//
// The kept bytes are numbered from the first ever kept: kept byte n is at [n % kTextKept] of
// `offsets` and `bytes`. first_kept, end_kept and last_read_kept are such numbers.
inline constexpr std::size_t kTextKept = 256;
struct TextFound {
  std::uint64_t from_offset = 0;
  std::uint64_t to_offset = 0;
  bool ends = false;  // the data ends at to_offset: the file ends there, or it cannot be read
  std::uint64_t first_kept = 0;      // the oldest kept byte
  std::uint64_t end_kept = 0;        // one past the newest
  std::uint64_t last_read_kept = 0;  // where the last read stopped: the next read's bytes are near
  std::uint64_t offsets[kTextKept];
  char bytes[kTextKept];
};

// The buffer starts on a page, as the blocks the system copies it from do. It is not cleared: only
// the bytes read into it are ever used.
inline constexpr std::size_t kBufferAlignment = 4096;
struct BufferDelete {
  void operator()(char* bytes) const {
    ::operator delete[](bytes, std::align_val_t{kBufferAlignment});
  }
};

// A file read through the text-stream rules, at absolute offsets, with a buffer of its own.
struct TextFile {
  host::File file;
  std::unique_ptr<char[], BufferDelete> buffer;
  std::uint64_t buffer_start = 0;  // file offset of buffer[0]
  std::size_t buffer_size = 0;     // bytes held
  bool buffer_reaches_end = false; // the file ends right after the bytes held
  bool failed = false;             // a read failed: the file could not be read
  // Where fields are taken straight from the buffer: a read of at most kMaxFieldWidth characters
  // that starts at an offset in [plain_start, plain_start + plain_limit) lies wholly among the
  // bytes held. log_file.cc keeps these whenever the buffer is filled.
  std::uint64_t plain_start = 0;
  std::size_t plain_limit = 0;
  const char* plain_bytes = nullptr;  // the byte at plain_start, in the buffer
  TextFound found;
};

// Takes an open file; its reads start with an empty buffer.
TextFile text_file(host::File file);
void close(TextFile& text);

// The byte at `offset`, or -1 past the end of the file or when it cannot be read (failed is then
// set). No text-stream rule is applied here.
int byte_at(TextFile& text, std::uint64_t offset);

struct FieldRead {
  wrap::i32 value;    // leading_int of the text kept
  std::size_t kept;   // bytes kept
  bool ran_into_end;  // stopped at the end of the data before the width was filled
};

// Reads `width` characters at `offset` under the text-stream rules: from the bytes other than CR
// found so far (text.found) when they reach `offset`; otherwise straight from the buffer when the
// read ends within a few dozen bytes held; otherwise from bytes found afresh, filling the buffer
// as it goes. Every read can be made this way; read_text takes it when it must.
//
// Whatever the bytes, a walk over the log record by record looks at each byte a bounded number
// of times: the bytes found are kept from a record before the read on, so that the reads of a
// record, and of the records after it, that start among CR bytes already passed take the bytes
// found after them without a look at the CRs; a read straight from the buffer looks at a few
// dozen bytes at most.
FieldRead read_text_found(TextFile& text, std::uint64_t offset, std::size_t width);

// Reads `width` characters at `offset` under the text-stream rules.
//
// Nearly every field of a log lies wholly in the buffer and holds neither CR nor Ctrl-Z: then its
// bytes are the text kept as they stand and the width is filled, so it is converted in place. Any
// other read goes through read_text_found.
inline FieldRead read_text(TextFile& text, std::uint64_t offset, std::size_t width) {
  const std::uint64_t at = offset - text.plain_start;  // very large when before it
  if (width <= kMaxFieldWidth && at < text.plain_limit) {
    const std::string_view field{text.plain_bytes + at, width};
    bool plain = true;
    for (const char c : field) plain &= c != '\r' && c != kCtrlZ;
    if (plain) return {leading_int(field), width, false};
  }
  return read_text_found(text, offset, width);
}

inline FieldRead read_field(TextFile& log, std::uint64_t record, FieldSpec field) {
  return read_text(log, record * kRecordSize + field.offset, field.width);
}

// For a walk over the log record by record: how many records from `record` on have all their
// fields among the bytes that read_text takes in place (0 when `record` has not), with `bytes`
// pointed at byte 0 of `record` in the buffer. The walk then reads those records' fields straight
// from the buffer with plain_field, without a look at the buffer's bounds per field. The bytes
// stay valid until the next read through read_text or byte_at.
inline std::uint64_t plain_records(const TextFile& text, std::uint64_t record,
                                   const char*& bytes) {
  if (text.plain_limit == 0) return 0;
  const std::uint64_t start = record * kRecordSize;
  if (start + kFirstFieldOffset < text.plain_start) return 0;
  const std::uint64_t last_read_start = text.plain_start + text.plain_limit - 1;
  const std::uint64_t last_field = start + kLastFieldOffset;
  if (last_field > last_read_start) return 0;
  // The buffer starts at a record, so `start` is among the bytes held.
  bytes = text.buffer.get() + (start - text.buffer_start);
  return (last_read_start - last_field) / kRecordSize + 1;
}

// The shapes in which the dial-up program writes the fields, read in place. Each gives true, with
// `value` set to what leading_int gives, for text of its shape, and false for any other text.

// Spaces, then digits, either of them possibly none: the fee ("  80", " 120", "    ").
constexpr bool spaces_then_digits(std::string_view text, wrap::i32& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  wrap::u32 number = 0;
  for (; i < text.size(); ++i) {
    const wrap::u32 digit = static_cast<unsigned char>(text[i]) - wrap::u32{'0'};
    if (digit > 9) return false;
    number = number * 10 + digit;
  }
  value = wrap::to32(number);
  return true;
}

// Two digits: the month and the session's times ("05"). `value` is set whatever the bytes.
constexpr bool two_digits(const char* text, wrap::i32& value) {
  const wrap::u32 tens = static_cast<unsigned char>(text[0]) - wrap::u32{'0'};
  const wrap::u32 ones = static_cast<unsigned char>(text[1]) - wrap::u32{'0'};
  value = wrap::to32(tens * 10 + ones);
  return tens <= 9 && ones <= 9;
}

// A field of a record that plain_records gave, read in place: true, with the value read_field
// would give, when the field is in its shape (two digits for a field of two, spaces then digits for
// the fee); false for any other text (" 5", say), which must be read with read_field. Only a field
// of kRecordFields lies among the bytes that plain_records vouches for.
template <FieldSpec field>
constexpr bool plain_field(const char* record_bytes, wrap::i32& value) {
  static_assert(in_record_table(field), "a field read in place must be in kRecordFields");
  if constexpr (field.width == 2) {
    return two_digits(record_bytes + field.offset, value);
  } else {
    return spaces_then_digits({record_bytes + field.offset, field.width}, value);
  }
}
