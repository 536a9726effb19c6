#include "tally/log_file.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "tests/test_util.h"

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
    const FieldRead read = read_text(text, c.offset, c.width);
    EXPECT_EQ(read.value, c.value);
    EXPECT_EQ(read.kept, c.kept);
    EXPECT_EQ(read.ran_into_end, c.ran_into_end);
    EXPECT_FALSE(text.failed);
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

TEST(ReadText, AFileThatCannotBeReadFails) {
  TempDir dir;
  // A directory opened as a file stands for a file whose reads fail.
  host::File file{::open(dir.path.c_str(), O_RDONLY)};
  TextFile text = text_file(file);
  const FieldRead read = read_text(text, 0, 2);
  EXPECT_TRUE(read.ran_into_end);
  EXPECT_TRUE(text.failed);
  close(text);
}
