#include "tally/log_file.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "tests/test_util.h"
#include "tools/splitmix.h"

namespace {

TextFile open_text(const std::string& path) {
  host::File file;
  EXPECT_EQ(host::open_for_reading(path, file), host::OpenStatus::ok);
  return text_file(file);
}

}  // namespace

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "f", c.bytes);
    TextFile text = open_text(dir / "f");
    // Once with the buffer empty, then again from the bytes it now holds.
    for (int time = 0; time < 2; ++time) {
      const FieldRead read = read_text(text, c.offset, c.width);
      EXPECT_EQ(read.value, c.value);
      EXPECT_EQ(read.kept, c.kept);
      EXPECT_EQ(read.ran_into_end, c.ran_into_end);
      EXPECT_FALSE(text.failed);
    }
    close(text);
  }
}

// The buffer is refilled as reads move about the file; every field must read as if the file were
// read byte by byte, wherever the buffer's edges fall.
TEST(ReadText, SameBytesWhereverTheBufferStands) {
  std::string bytes;
  for (int i = 0; bytes.size() < 3 * kBufferRecords * kRecordSize + 100; ++i) {
    bytes += static_cast<char>('0' + i % 10);
    if (i % 7 == 0) bytes += '\r';
  }
  TempDir dir;
  write_file(dir / "f", bytes);
  TextFile text = open_text(dir / "f");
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
  close(text);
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

// The same read made in place where it can be (read_text) and byte by byte: both must give the
// same and leave their readers alike.
bool same_read(TextFile& fast, TextFile& bytewise, std::uint64_t offset, std::size_t width) {
  const FieldRead a = read_text(fast, offset, width);
  const FieldRead b = read_text_bytewise(bytewise, offset, width);
  const bool same = a.value == b.value && a.kept == b.kept && a.ran_into_end == b.ran_into_end &&
                    fast.buffer_start == bytewise.buffer_start &&
                    fast.buffer_size == bytewise.buffer_size && fast.cr_start == bytewise.cr_start &&
                    fast.cr_end == bytewise.cr_end && fast.failed == bytewise.failed;
  EXPECT_TRUE(same) << "offset " << offset << ", width " << width << ": value " << a.value << " / "
                    << b.value << ", kept " << a.kept << " / " << b.kept << ", ran into the end "
                    << a.ran_into_end << " / " << b.ran_into_end << ", CRs [" << fast.cr_start
                    << ", " << fast.cr_end << ") / [" << bytewise.cr_start << ", "
                    << bytewise.cr_end << ")";
  return same;
}

}  // namespace

// read_text converts a field in place when its bytes allow it. Whatever the bytes and wherever the
// buffer stands, it must give what the byte-by-byte read gives and leave the reader as that read
// leaves it, even when the file changes under the reads.
TEST(ReadText, InPlaceReadsAreByteByByteReads) {
  std::uint64_t random = 7;
  const std::size_t size = 3 * kBufferRecords * kRecordSize + 77;
  TempDir dir;
  write_file(dir / "f", stray_log(random, size));
  TextFile fast = open_text(dir / "f");
  TextFile bytewise = open_text(dir / "f");
  auto same = [&](std::uint64_t offset, std::size_t width) {
    return same_read(fast, bytewise, offset, width);
  };
  const FieldSpec fields[] = {kFeeField,        kMonthField,         kLengthHoursField,
                              kLengthMinutesField, kStartHourField, kLengthSecondsField};
  for (int round = 0; round < 2; ++round) {
    // The passes' reads, record by record past the end, and at the end of each fill every read
    // that ends there or just past it; then reads anywhere.
    for (std::uint64_t k = 0; k * kRecordSize < size + 2 * kRecordSize; ++k) {
      for (const FieldSpec& field : fields) {
        ASSERT_TRUE(same(k * kRecordSize + field.offset, field.width));
      }
      const std::uint64_t end = fast.buffer_start + fast.buffer_size;
      if ((k + 1) * kRecordSize == end || (k * kRecordSize < end && (k + 1) * kRecordSize > end)) {
        for (std::uint64_t at = end - 12; at <= end + 1; ++at) {
          for (std::size_t width = 0; width <= kMaxFieldWidth + 2; ++width) {
            ASSERT_TRUE(same(at, width));
          }
        }
      }
    }
    for (int i = 0; i < 1000; ++i) {
      const std::uint64_t r = next_random(random);
      ASSERT_TRUE(same(r % (size + 100), r / (size + 100) % (kMaxFieldWidth + 3)));
    }
    // Other bytes in the same file, and the buffer refilled from them elsewhere: the CRs the
    // readers remember are passed over where they were, whatever now lies there.
    const std::uint64_t cr_start = fast.cr_start, cr_end = fast.cr_end;
    ASSERT_LT(cr_start, cr_end);
    write_file(dir / "f", stray_log(random, size - 1000));
    const std::uint64_t elsewhere = cr_start < size / 2 ? size - 2000 : 0;
    byte_at(fast, elsewhere);
    byte_at(bytewise, elsewhere);
    for (std::uint64_t at = cr_start - std::min<std::uint64_t>(cr_start, 9); at <= cr_end; ++at) {
      for (std::size_t width = 0; width <= kMaxFieldWidth + 2; ++width) {
        ASSERT_TRUE(same(at, width));
      }
    }
  }
  close(fast);
  close(bytewise);
}

// Runs of CRs remembered at the edges of the bytes held. One whose last byte is the first byte
// held: a read starting there still passes over it, though the file now holds digits there. One
// that goes on past the last byte held: no read after it is taken from the buffer.
TEST(ReadText, RememberedCRsAtTheEdgesOfTheBytesHeld) {
  const std::uint64_t fill = kBufferRecords * kRecordSize;
  const std::uint64_t first = fill + 5 * kRecordSize;  // where a refill for that record starts
  std::string bytes(3 * fill, '7');
  bytes.replace(first - 2, 3, "\r\r\r");
  bytes.replace(fill - 1, 3, "\r\r\r");
  TempDir dir;
  write_file(dir / "f", bytes);
  TextFile fast = open_text(dir / "f");
  TextFile bytewise = open_text(dir / "f");

  ASSERT_TRUE(same_read(fast, bytewise, first - 4, 4));  // "77", the CRs, "77"
  ASSERT_EQ(fast.cr_end, first + 1);
  bytes.replace(first - 2, 3, "123");
  write_file(dir / "f", bytes);
  for (TextFile* text : {&fast, &bytewise}) {
    byte_at(*text, 0);
    byte_at(*text, first);
    ASSERT_EQ(text->buffer_start, first);
  }
  for (std::size_t width = 1; width <= 4; ++width) EXPECT_TRUE(same_read(fast, bytewise, first, width));

  ASSERT_TRUE(same_read(fast, bytewise, fill - 3, 4));  // across the end of the first fill
  ASSERT_EQ(fast.cr_end, fill + 2);
  for (TextFile* text : {&fast, &bytewise}) {
    byte_at(*text, 0);
    ASSERT_EQ(text->buffer_start + text->buffer_size, fill);
  }
  for (std::uint64_t at = fill + 4; at >= fill - 9; --at) EXPECT_TRUE(same_read(fast, bytewise, at, 2));
  close(fast);
  close(bytewise);
}

TEST(ReadText, AFileThatCannotBeReadFails) {
  TempDir dir;
  UnreadableFile unreadable(dir / "f");
  if (!unreadable.made) GTEST_SKIP() << "no unreadable file can be made on this host";
  TextFile text = open_text(dir / "f");
  const FieldRead read = read_text(text, 0, 2);
  EXPECT_TRUE(read.ran_into_end);
  EXPECT_TRUE(text.failed);
  close(text);
}
