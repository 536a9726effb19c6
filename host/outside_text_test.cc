/*
 * Runs host::is_utf8 over a table of byte strings, each with the verdict expected of it, from
 * plain ASCII to sequences that are cut short or out of range.
 */
#include "host/outside_text.h"

#include <gtest/gtest.h>

#include "tests/test_util.h"

// Some rows sit on either side of a limit: F4 8F BF BF is U+10FFFF and passes, while F4 90 80 80
// fails on its second byte.
TEST(IsUtf8, WellFormedUTF8Only) {
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
  } cases[] = {
      {"ASCII", "C:\\COMM\\", true},
      {"empty", "", true},
      {"Japanese", "C:\\通信\\", true},
      {"four bytes", "\xF0\x9F\x98\x80", true},
      {"the byte-order mark", "\xEF\xBB\xBF", true},
      {"the highest character", "\xF4\x8F\xBF\xBF", true},
      {"Japanese in code page 932", sjis("C:\\通信\\ソフト\\"), false},
      {"half-width kana in code page 932", sjis("ﾃﾞｰﾀ"), false},
      {"a stray continuation byte", "a\x80", false},
      {"a sequence cut short", "\xE9\x80", false},
      {"a sequence cut by ASCII", "\xE9\x80z", false},
      {"an overlong slash", "\xC0\xAF", false},
      {"an overlong three-byte form", "\xE0\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"no lead byte F5 or above", "\xF5\x80\x80\x80", false},
      // The rare code page 932 text that is valid UTF-8 too: 瑤子 is EA A2 8E 71, U+A88E and q.
      {"code page 932 that is UTF-8 too", sjis("瑤子"), true},
  };
  for (const Case& c : cases) {
    // A failed EXPECT_EQ lets the loop go on, so the trace tells which row it was.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::is_utf8(c.text), c.utf8);
  }
}
