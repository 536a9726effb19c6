/*
 * Pins the exact wording and layout of the failure messages, which a passing comparison never
 * shows. The predicates are called directly, with made-up expression names, so that a failed
 * result can be inspected without failing the test.
 */
#include "tests/text_compare.h"

#include <gtest/gtest.h>

#include "tests/test_util.h"

TEST(Readable, CharactersAsUtf8AndTheRestEscaped) {
  // 0x80 and 0xFD lie just outside the lead byte ranges, so each is escaped by itself.
  struct Case {
    std::string cp932;
    const char* want;
  } cases[] = {
      {sjis("5月の通信内容は、"), "5月の通信内容は、"},
      {"\x95\x5c", "表"},   // a second byte that is a backslash in ASCII
      {"\xa5", "･"},        // half-width
      {"\x1b[31m!\x1b[0m", "\\x1b[31m!\\x1b[0m"},
      {"a\\b\t\r\n", "a\\\\b\\t\\r\\n"},
      {"\x81", "\\x81"},    // a first byte at the end
      {"\x81\n", "\\x81\\n"},  // a first byte before one that cannot follow it
      {"\x80\xfd", "\\x80\\xfd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(readable(c.cp932), c.want);
  }
}

TEST(SameText, NamesTheFirstLineThatDiffers) {
  // The texts differ in one digit of the second line, after five double-byte characters and a
  // digit that are alike.
  const std::string a = sjis("5月の通信内容は、\n通話料金は110円\n平均通話料金は11円\n");
  const std::string b = sjis("5月の通信内容は、\n通話料金は120円\n平均通話料金は11円\n");
  EXPECT_TRUE(same_text("a", "a", a, a));
  // The caret stands after 30 spaces: 19 for the head of the line, 10 for the five double-byte
  // characters and 1 for the first digit.
  EXPECT_EQ(std::string(same_text("a", "b", a, b).message()),
            "a differs from b at line 2:\n"
            "  actual   line 2: 通話料金は110円\n"
            "  expected line 2: 通話料金は120円\n"
            "                              ^\n"  // under the first column that differs
            "a, as UTF-8:\n"
            "    1  5月の通信内容は、\n"
            ">   2  通話料金は110円\n"
            "    3  平均通話料金は11円\n");

  // Differences in the number of lines or in their ends. With x, CR against x, the caret follows
  // 19 columns of head and 1 for the x, under the escaped CR.
  struct Case {
    const char* name;
    std::string actual;
    std::string expected;
    const char* start;  // of the message
  } cases[] = {
      {"a line more", "x\n", "x\ny\n",
       "a differs from b at line 2:\n"
       "  actual   line 2: (none)\n"
       "  expected line 2: y\n"
       "a, as UTF-8:\n"},
      {"the line end", "x\r\n", "x\n",
       "a differs from b at line 1:\n"
       "  actual   line 1: x\\r\n"
       "  expected line 1: x\n"
       "                    ^\n"},
      {"no line end", "x\nz", "x\nz\n",
       "a differs from b at line 2:\n"
       "  actual   line 2: z  (no line end)\n"
       "  expected line 2: z\n"},
      {"nothing", "", "x",
       "a differs from b at line 1:\n"
       "  actual   line 1: (none)\n"
       "  expected line 1: x  (no line end)\n"
       "a, as UTF-8:\n"
       "  (nothing)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::AssertionResult result = same_text("a", "b", c.actual, c.expected);
    EXPECT_FALSE(result);
    // Only as much of the message as the case gives is compared, so a case may leave out the
    // listing; a message shorter than that fails too.
    EXPECT_EQ(std::string(result.message()).substr(0, std::string(c.start).size()), c.start);
  }
}

TEST(HasText, ShowsTheTextAndThePartItLacks) {
  const std::string text = sjis("ログイン回数3回\n\x1b[36m先月比\n");
  // The part runs over a line end into the escape sequence: the search is over the whole text, not
  // line by line.
  EXPECT_TRUE(has_text("t", "p", text, sjis("3回\n\x1b")));
  EXPECT_EQ(std::string(has_text("t", "p", text, sjis("0回\n")).message()),
            "t has no p: \"0回\\n\"\n"
            "t, as UTF-8:\n"
            "    1  ログイン回数3回\n"
            "    2  \\x1b[36m先月比\n");
}
