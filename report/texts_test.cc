/*
 * Checks the texts encoded at compile time against bytes written out by hand and against the
 * host's converter, then the placeholder counting that format relies on.
 */
#include "report/texts.h"

#include <gtest/gtest.h>

#include "report/output.h"
#include "tests/test_util.h"

TEST(Texts, CodePage932Bytes) {
  // The literal is split after \xa5 because a hex escape takes in every hex digit that follows:
  // "\xa54" would be one escape.
  EXPECT_EQ(std::string(texts::kBanner.view()),
            "NIFTY-Serve \x92\xca\x98\x62\x97\xbf\x8b\xe0\x81\x45\x89\xdb\x8b\xe0\x95\x5c\x8e\xa6"
            "\x81\x40PLOVIK Ver" PLOVIK_VERSION "\x81\x40QUIL3\xa5" "4\xa5" "5\n");
  struct Case {
    std::string text;
    const char* bytes;
  } cases[] = {
      {std::string(cp932::encode(u8"＼")), "\x81\x5f"},
      {std::string(cp932::encode(u8"･")), "\xa5"},
      {std::string(cp932::encode(u8"・")), "\x81\x45"},
      {std::string(cp932::encode(u8"　")), "\x81\x40"},
      {std::string(cp932::encode(u8"（")), "\x81\x69"},
      {std::string(cp932::encode(u8"表")), "\x95\x5c"},  // second byte 0x5C, as a backslash would be
      {std::string(cp932::encode(u8"\x1b[31m%ld%%\t\n")), "\x1b[31m%ld%%\t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.text, c.bytes);
  }
}

// Every character of the table against the host's own converter.
TEST(Texts, TableAgreesWithTheHostConverter) {
  for (const cp932::Mapping& m : cp932::kTable) {
    std::string utf8;
    const char32_t cp = m.code_point;
    // Only two- and three-byte UTF-8 is built, which suits code points from U+0080 to U+FFFF.
    // U+6708, for one, gives E6 9C 88.
    if (cp < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
              static_cast<char>(0x80 | (cp & 0x3F))};
    }
    std::string bytes(1, static_cast<char>(m.first));
    // A second byte of 0 marks a single-byte character, such as the half-width dot, A5 alone.
    if (m.second != 0) bytes += static_cast<char>(m.second);
    SCOPED_TRACE(utf8);
    EXPECT_EQ(sjis(utf8), bytes);
  }
}

TEST(Texts, PlaceholdersAreCountedAsFillFillsThem) {
  struct Case {
    const char* format;
    int count;
  } cases[] = {
      {"no placeholder", 0},
      {"%d", 1},
      {"%ld", 1},
      {"(%ld%%・%ld)", 2},
      {"%%d", 0},   // a percent sign, then d
      {"%%%d", 1},  // a percent sign, then a placeholder
      {"%", -1},    // at the end
      {"%l", -1},
      {"%s", -1},
      {"%5d", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(count_placeholders(c.format), c.count);
  }
  // INT32_MIN is the longest 32-bit value in decimal, 11 characters with its sign; %% takes no
  // value and prints one percent sign.
  EXPECT_EQ(format(texts::kEarlyLine, {INT32_MIN, 66}),
            sjis("早朝ログイン回数は-2147483648回、全体の66%\n"));
}
