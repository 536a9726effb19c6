#include "tally/log_file.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tally/leading_int.h"
#include "tests/test_util.h"
#include "tools/splitmix.h"

TEST(ReadText, FollowsTheTextStreamRules) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t offset;
    std::size_t width;
    wrap::i32 value;
    std::size_t kept;
    bool ran_into_end;
  } cases[] = {
      {"plain", "xx12yy", 2, 2, 12, 2, false},
      {"padded", "   80", 1, 4, 80, 4, false},
      {"CR skipped, not counted", "\r1\r\r2", 0, 2, 12, 2, false},
      {"CR before the field", "\r\r\r34", 0, 2, 34, 2, false},
      {"ends with the file", "123", 1, 4, 23, 2, true},
      {"one byte short", "1234", 1, 4, 234, 3, true},
      {"exactly at the end", "12", 0, 2, 12, 2, false},  // width filled: no end met
      {"wholly past the end", "12", 5, 2, 0, 0, true},
      {"Ctrl-Z stops", "1\x1a" "2", 0, 4, 1, 1, true},
      {"past a Ctrl-Z reads on", "\x1a" "45", 1, 2, 45, 2, false},
      {"only CRs to the end", "\r\r\r", 0, 2, 0, 0, true},
      {"LF is kept", "\n7", 0, 2, 7, 2, false},
      // The most a read keeps, from a record's last byte, after every byte of the record.
      {"at most 8 kept, from a record's last byte", std::string(55, '1') + "23456789012", 55, 10,
       23456789, 8, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "f", c.bytes);
    for (const bool from_file : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.name << (from_file ? ", from a file" : ", in memory"));
      TextFile text = from_file ? open_log(dir / "f") : text_in_memory(c.bytes);
      // Once with the buffer empty, then again from the bytes it now holds.
      for (int time = 0; time < 2; ++time) {
        const FieldRead read = read_text(text, c.offset, c.width);
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.kept, c.kept);
        EXPECT_EQ(read.ran_into_end, c.ran_into_end);
        EXPECT_FALSE(text.failed);
      }
    }
  }
}

// The record's fields as the dial-up program writes them, and the records that the walk may read
// in place. A field added to the record gets a row here.
TEST(RecordFields, ARecordAsTheDialUpProgramWritesIt) {
  std::string record = "1996/05/10 07:12:00 00:12:40   120";
  record.resize(kRecordSize - 2, ' ');
  record += "\r\n";
  const struct {
    const char* name;
    const FieldSpec& field;
    wrap::i32 value;
  } rows[] = {
      {"month", kMonthField, 5},
      {"start hour", kStartHourField, 7},
      {"length, hours", kLengthHoursField, 0},
      {"length, minutes", kLengthMinutesField, 12},
      {"length, seconds", kLengthSecondsField, 40},
      {"fee", kFeeField, 120},
  };
  std::string log;
  for (int i = 0; i < 8; ++i) log += record;
  log.resize(log.size() - (kRecordSize - kFieldsEnd));  // the last one cut after its fee
  TextFile text = text_in_memory(log);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_field(text, 1, row.field).value, row.value);
  }
  // The buffer was filled from the second record on: every record from it has its fields among
  // the bytes held, the last one too.
  for (std::uint64_t k : {1, 2, 7}) {
    const char* bytes = nullptr;
    EXPECT_EQ(records_held(text, k, bytes), 8 - k);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string_view(bytes, kFieldsEnd), std::string_view(record).substr(0, kFieldsEnd));
  }
  const char* bytes = nullptr;
  EXPECT_EQ(records_held(text, 8, bytes), 0u);
}

// The buffer is refilled as reads move about the file; every field must read as if the file were
// read byte by byte, wherever the buffer's edges fall.
TEST(ReadText, SameBytesWhereverTheBufferStands) {
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * kBufferRecords * kRecordSize + 100; ++i) {
    bytes += static_cast<char>('0' + i % 10);
    if (i % 7 == 0) bytes += '\r';
  }
  TextFile text = text_in_memory(bytes);
  auto plain = [&](std::uint64_t at, std::size_t width) {
    std::string kept;
    for (; kept.size() < width && at < bytes.size(); ++at) {
      if (bytes[at] != '\r') kept += bytes[at];
    }
    return kept;
  };
  // Forwards, backwards and across buffer edges.
  const std::uint64_t edge = kBufferRecords * kRecordSize;
  for (std::uint64_t at : {std::uint64_t{0}, edge - 1, edge - 3, edge, 2 * edge - 2, std::uint64_t{5},
                           3 * edge + 90, edge + 1, std::uint64_t{bytes.size() - 1}}) {
    SCOPED_TRACE(at);
    const std::string want = plain(at, 4);
    const FieldRead read = read_text(text, at, 4);
    EXPECT_EQ(read.kept, want.size());
    EXPECT_EQ(read.value, std::atoi(want.c_str()));
  }
}

namespace {

// Mostly field text, with CRs (alone and in runs), Ctrl-Zs, signs and other bytes among it.
std::string stray_log(std::uint64_t& random, std::size_t size) {
  static const char kBytes[] = "0123456789     0123456789\r\x1a+-\t\nx";
  std::string bytes;
  while (bytes.size() < size) {
    const std::uint64_t r = next_random(random);
    if (r % 40 == 0) {
      bytes.append(1 + r / 40 % 9, '\r');
    } else {
      bytes += kBytes[r / 40 % (sizeof kBytes - 1)];
    }
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

namespace {

// `width` characters at `at` of `bytes` held in memory, CRs dropped: the text a read keeps, and
// whether it ran into the end of the data. `next` holds for each offset the first at or after it
// that holds no CR (next_plain), so that long runs of CRs cost the test nothing.
std::vector<std::size_t> next_plain(const std::string& bytes) {
  std::vector<std::size_t> next(bytes.size() + 1, bytes.size());
  for (std::size_t i = bytes.size(); i-- > 0;) next[i] = bytes[i] == '\r' ? next[i + 1] : i;
  return next;
}

std::string plain_text(const std::string& bytes, const std::vector<std::size_t>& next,
                       std::uint64_t at, std::size_t width, bool& ran_into_end) {
  std::string kept;
  ran_into_end = false;
  while (kept.size() < width) {
    at = at < bytes.size() ? next[at] : at;
    if (at >= bytes.size() || bytes[at] == kCtrlZ) {
      ran_into_end = true;
      break;
    }
    kept += bytes[at++];
  }
  return kept;
}

// Reads of `text`, a file that holds `bytes`, held against the plain reading of the bytes.
struct PlainReading {
  const std::string& bytes;
  TextFile& text;
  std::vector<std::size_t> next = next_plain(bytes);

  bool same(std::uint64_t at, std::size_t width) {
    bool want_end = false;
    // A read keeps no more than kMaxFieldWidth characters.
    const std::string want =
        plain_text(bytes, next, at, std::min(width, kMaxFieldWidth), want_end);
    const FieldRead read = read_text(text, at, width);
    const bool same = read.kept == want.size() && read.ran_into_end == want_end &&
                      read.value == leading_int(want);
    EXPECT_TRUE(same) << "at " << at << ", width " << width << ": kept " << read.kept
                      << ", want \"" << want << "\"";
    return same;
  }

  // The passes' reads, record by record to past the end, in the order the passes make them.
  bool same_as_the_passes() {
    for (std::uint64_t k = 0; k * kRecordSize < bytes.size() + 2 * kRecordSize; ++k) {
      for (const FieldSpec& field : {kFeeField, kMonthField, kLengthHoursField,
                                     kLengthMinutesField, kStartHourField, kLengthSecondsField}) {
        if (!same(k * kRecordSize + field.offset, field.width)) return false;
      }
    }
    return true;
  }
};

}  // namespace

// Bytes of every kind at every place: the passes' reads twice over, as a run's walk and a second
// walk from the start make them; the reads that end at each fill's end or just past it; and reads
// anywhere, of every width.
TEST(ReadText, StrayBytesAnywhere) {
  std::uint64_t random = 7;
  const std::size_t size = 3 * kBufferRecords * kRecordSize + 77;
  const std::string bytes = stray_log(random, size);
  TextFile text = text_in_memory(bytes);
  PlainReading reading{bytes, text};
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(reading.same_as_the_passes());
    for (std::uint64_t fill = 1; fill <= 3; ++fill) {
      const std::uint64_t end = fill * kBufferRecords * kRecordSize;
      for (std::uint64_t at = end - 12; at <= end + 1; ++at) {
        for (std::size_t width = 0; width <= kMaxFieldWidth + 2; ++width) {
          ASSERT_TRUE(reading.same(at, width));
        }
      }
    }
    for (int i = 0; i < 1000; ++i) {
      const std::uint64_t r = next_random(random);
      ASSERT_TRUE(reading.same(r % (size + 100), r / (size + 100) % (kMaxFieldWidth + 3)));
    }
  }
}

// Runs of CRs of every length up to longer than the buffer, between digits, Ctrl-Zs and the end
// of the file: the passes' reads record by record, the reads of a record in the order the passes
// make them, a new pass from the start, reads that go back a little and reads anywhere must all
// keep what the plain reading keeps.
TEST(ReadText, ReadsAcrossRunsOfCRs) {
  const std::uint64_t fill = kBufferRecords * kRecordSize;
  struct Case {
    const char* name;
    std::size_t run;  // CRs in each run
    std::string between;
    std::size_t size;
  } cases[] = {
      {"single CRs", 1, "7", 3 * fill},
      {"runs within a field", 3, "12", 2 * fill},
      {"runs of a record", 56, "9", 2 * fill},  // every read starts among them
      {"runs of many records", 1000, "34", 3 * fill},
      {"runs of about a fill", fill - 1, "5", 4 * fill},
      {"runs longer than a fill", 2 * fill + 7, "8", 7 * fill},
      {"Ctrl-Z between runs", 700, "1\x1a", 2 * fill},
      {"CRs to the end of the file", 5000, "6", 5000 * 3 + 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    while (bytes.size() < c.size) bytes += std::string(c.run, '\r') + c.between;
    bytes.resize(c.size);
    TextFile text = text_in_memory(bytes);
    PlainReading reading{bytes, text};
    for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(reading.same_as_the_passes());
    // Reads anywhere, and a little back from each: into runs met before, or not.
    std::uint64_t random = c.run;
    for (int i = 0; i < 200; ++i) {
      const std::uint64_t r = next_random(random);
      const std::uint64_t at = r % (bytes.size() + 10);
      const std::size_t width = r / (bytes.size() + 10) % (kMaxFieldWidth + 1);
      ASSERT_TRUE(reading.same(at, width));
      ASSERT_TRUE(reading.same(at - std::min<std::uint64_t>(at, r % 60), width));
    }
    EXPECT_FALSE(text.failed);
  }
}

TEST(ReadText, AFileThatCannotBeReadFails) {
  TempDir dir;
  UnreadableFile unreadable(dir / "f");
  if (!unreadable.made) GTEST_SKIP() << "no unreadable file can be made on this host";
  TextFile text = open_log(dir / "f");
  const FieldRead read = read_text(text, 0, 2);
  EXPECT_TRUE(read.ran_into_end);
  EXPECT_TRUE(text.failed);
}

// Bytes in memory that cannot be read from an offset on, here the end of the first fill: that
// fill reads, and the first read that needs a byte past it fails.
TEST(ReadText, BytesInMemoryUnreadableFromAnOffset) {
  const std::uint64_t fill = kBufferRecords * kRecordSize;
  const std::string bytes(3 * fill, '7');
  TextFile text = text_in_memory(bytes, fill);
  EXPECT_EQ(read_text(text, 0, 2).value, 77);
  EXPECT_EQ(read_text(text, fill - 2, 2).value, 77);  // edge: the last two readable bytes
  EXPECT_FALSE(text.failed);
  const FieldRead read = read_text(text, fill + 5, 2);
  EXPECT_TRUE(read.ran_into_end);
  EXPECT_TRUE(text.failed);
}

// Characters between runs of CRs as long as a buffer or longer: a read that starts in a run
// takes its first character after the run and its last after the next one, more than a buffer
// further on, while the record's other reads go back to the first. The file must be read about
// once: a few fills for every buffer's length of the file, not a few for every record (thousands
// here).
TEST(ReadText, RecordsInLongRunsFillABufferOnce) {
  const std::size_t fill = kBufferRecords * kRecordSize;
  const std::size_t size = 6 * fill;
  auto runs = [&](std::size_t run, const std::string& between) {
    std::string bytes;
    while (bytes.size() < size) bytes += std::string(run, '\r') + between;
    bytes.resize(size);
    return bytes;
  };
  const std::size_t longer = fill + 1000;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"two characters", runs(longer, "05")},
      {"two characters apart", runs(longer, "0\r\r\r5")},
      {"runs of a buffer's length", runs(fill, "05")},  // edge
      {"runs of twice a buffer", runs(2 * fill + 50, "05")},
      {"runs of half a buffer", runs(fill / 2, "05")},
      {"one character", runs(longer, "5")},
      {"three characters", runs(longer, "123")},
      {"once, before the end",
       std::string(size - longer - 6, '\r') + "05" + std::string(longer, '\r') + "12  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile text = text_in_memory(c.bytes);
    PlainReading reading{c.bytes, text};
    ASSERT_TRUE(reading.same_as_the_passes());
    EXPECT_LE(text.fills, 3 * size / fill + 2);
  }
}
