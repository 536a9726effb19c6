// The session log and how its fields are read.
//
// The log is written by the dial-up program, one fixed-length record of 56 bytes per online
// session; record k (from 0) begins at byte 56*k. Of each record the program reads the six fields
// of decimal text below, each at a fixed offset and of a fixed width, and the log's history
// (tally/history.h) the year too. A record as the dial-up program writes it is 54 characters and
// CR LF, for example
//   "1996/05/10 07:12:00 00:12:40   120" padded with spaces.
// The other bytes carry nothing the program uses.
//
// The log is read as an MS-DOS text stream wherever it now lies: a field read starts at raw byte
// 56*k + offset and takes bytes one at a time; a CR byte is passed over and does not count toward
// the width; a Ctrl-Z byte or the end of the file stops the read ("runs into the end of the data"),
// keeping what came before it. Each read stands alone, so a read positioned past a Ctrl-Z reads
// what is there. The text kept is converted by leading_int, so " 5" and "05" are 5 and a blank or
// empty field is 0.
//
// The log is never loaded whole: it is read through one buffer of whole records, and the
// characters other than CR met from the start of the record being read are kept (its window), so
// that the reads of one record and of the records after it walk no byte twice, however long its
// runs of CRs. The bytes come from an open file, or from memory (the tests, and tools that hold a
// log already).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "host/host.h"
#include "tally/wrap.h"

inline constexpr std::uint64_t kRecordSize = 56;

struct FieldSpec {
  std::uint64_t offset;  // from the record's first byte
  std::size_t width;     // characters
  friend constexpr bool operator==(const FieldSpec&, const FieldSpec&) = default;
};

inline constexpr FieldSpec kYearField{0, 4};            // 1996: the history's only
inline constexpr FieldSpec kMonthField{5, 2};           // 1 to 12
inline constexpr FieldSpec kStartHourField{11, 2};      // 0 to 23
inline constexpr FieldSpec kLengthHoursField{20, 2};    // the session's length: hours,
inline constexpr FieldSpec kLengthMinutesField{23, 2};  // minutes
inline constexpr FieldSpec kLengthSecondsField{26, 2};  // and seconds
inline constexpr FieldSpec kFeeField{30, 4};            // telephone charge in yen, right-aligned

// Where the fields of a record end: the fee, the field that lies last.
inline constexpr std::uint64_t kFieldsEnd = kFeeField.offset + kFeeField.width;

inline constexpr char kCtrlZ = 0x1A;

// A read keeps at most this many characters, whatever width it is asked for.
inline constexpr std::size_t kMaxFieldWidth = 8;

// Records that the buffer holds; 98280 bytes.
inline constexpr std::size_t kBufferRecords = 1755;

// The open file, closed when it goes.
struct OwnedFile {
  host::File file;
  OwnedFile() = default;
  explicit OwnedFile(host::File f) : file(f) {}
  OwnedFile(OwnedFile&& other) noexcept : file(std::exchange(other.file, host::File{})) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept {
    std::swap(file, other.file);
    return *this;
  }
  ~OwnedFile() { host::close(file); }
};

// Where a reader's bytes come from: an open file, read through the host, or bytes in memory that
// the caller keeps for as long as the reader reads them.
struct ByteSource {
  OwnedFile file;          // read through host::read_at, unless in_memory
  bool in_memory = false;
  std::string_view bytes;  // in memory: the bytes
  // In memory: the bytes from this offset on cannot be read, as on a failing disk: a read that
  // would give any of them fails.
  std::uint64_t unreadable_from = UINT64_MAX;
};

// Reads up to `size` bytes at absolute `offset`, as host::read_at reads a file: the number of
// bytes read, smaller than `size` only at the end of the bytes, or -1 when they cannot be read.
long long read_at(const ByteSource& source, std::uint64_t offset, char* buffer, std::size_t size);

// The reader's buffer: whole records of the file from `start`, in the reader's storage.
struct FileBuffer {
  char* bytes = nullptr;
  std::uint64_t start = 0;   // file offset of bytes[0], always a record's first byte
  std::size_t size = 0;      // bytes held
  bool reaches_end = false;  // the file ends right after the bytes held
};

// The window of the record being read: the characters other than CR from its first byte on, as
// far as its reads (and those of the records before it) have walked the bytes. No read of a
// record keeps more than kMaxFieldWidth characters nor starts past the record's last byte, so the
// window never holds more than kWindowSize.
inline constexpr std::size_t kWindowSize = 64;
static_assert(kRecordSize - 1 + kMaxFieldWidth <= kWindowSize);

struct TextWindow {
  std::uint64_t record = 0;  // every byte from its start to `end` that is no CR is kept, in order
  std::uint64_t end = 0;
  bool ends_data = false;    // nothing can be read at `end`: the data ends there, or a read failed
  std::size_t first = 0;     // the kept characters: a ring from `first`, `count` of them,
  std::size_t count = 0;
  std::uint64_t at[kWindowSize];  // each with the offset it lies at
  char byte[kWindowSize];
};

// A log (or any file) read through the text-stream rules, at absolute offsets.
struct TextFile {
  ByteSource source;
  std::unique_ptr<char[]> storage;  // the buffer's bytes
  FileBuffer buffer;
  std::uint64_t fills = 0;  // fills of the buffer so far, each one read of the source
  bool failed = false;      // a read failed: the file could not be read
  TextWindow window;
};

// Takes an open file; its reads start with an empty buffer.
TextFile text_file(host::File file);
// Reads `bytes`, which the caller keeps meanwhile, as a file that holds them; from
// `unreadable_from` on they cannot be read (ByteSource).
TextFile text_in_memory(std::string_view bytes, std::uint64_t unreadable_from = UINT64_MAX);

// The byte at `offset`, or -1 past the end of the file or when it cannot be read (failed is then
// set). No text-stream rule is applied here.
int byte_at(TextFile& text, std::uint64_t offset);

struct FieldRead {
  wrap::i32 value;    // leading_int of the text kept
  std::size_t kept;   // characters kept, CRs not among them
  bool ran_into_end;  // stopped at the end of the data before the width was filled
};

// Reads `width` characters at `offset` under the text-stream rules.
FieldRead read_text(TextFile& text, std::uint64_t offset, std::size_t width);

inline FieldRead read_field(TextFile& log, std::uint64_t record, FieldSpec field) {
  return read_text(log, record * kRecordSize + field.offset, field.width);
}

// For the walk, which reads nearly every record straight from the buffer: how many records from
// `record` on have their bytes up to the fee's end among the bytes held (0 when `record` has not),
// with `bytes` pointed at byte 0 of `record` there. Nothing is read: the bytes stay valid until the
// next read_text or byte_at.
inline std::uint64_t records_held(const TextFile& text, std::uint64_t record, const char*& bytes) {
  const FileBuffer& b = text.buffer;
  const std::uint64_t start = record * kRecordSize;
  if (start < b.start || start + kFieldsEnd > b.start + b.size) return 0;
  bytes = b.bytes + (start - b.start);
  return (b.start + b.size - start - kFieldsEnd) / kRecordSize + 1;
}
