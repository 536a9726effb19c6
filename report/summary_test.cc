/*
 * Checks the summary from its formatted text down to the bytes on disk. The line formatting and
 * the cutting of a token are compared directly. The other tests run write_summary inside a fresh
 * temporary directory, because it finds both the settings and its target through the current
 * directory. One fixed set of figures serves throughout, so a file read back can be compared with
 * summary_text.
 */
#include "report/summary.h"

#include <gtest/gtest.h>

#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

// A month of figures, none two alike.
MonthFigures a_report() {
  // Distinct values make swapped rows or months show up as a wrong line. The early logins of -1
  // check that a sign is printed; day_divisor has no line in the summary.
  return {.selected_month = 5,
          .day_divisor = 0,
          .this_month = {.phone_charge = 50, .call_minutes = 14, .service_charge = 260,
                         .logins = 2, .early_logins = 1},
          .last_month = {.phone_charge = 70, .call_minutes = 21, .service_charge = 400,
                         .logins = 3, .early_logins = -1}};
}

}  // namespace

TEST(SummaryText, EveryLineInCodePage932) {
  // The templates in report/texts.h end in a bare \n, so the CR expected here has to come from
  // summary_text.
  EXPECT_TEXT_EQ(summary_text(a_report()), sjis("5\t月\r\n"
                                      "50\t今月の電話料金\r\n"
                                      "14\t　　　通話時間\r\n"
                                      "260\t　　　課金\r\n"
                                      "2\t　　　ログイン回数\r\n"
                                      "1\t　　　早朝ログイン回数\r\n"
                                      "70\t先月の電話料金\r\n"
                                      "21\t　　　通話時間\r\n"
                                      "400\t　　　課金\r\n"
                                      "3\t　　　ログイン回数\r\n"
                                      "-1\t　　　早朝ログイン回数\r\n"));
}

TEST(FirstToken, SpacesTabsAndLineEndsPartTokens) {
  struct Case {
    const char* line;
    const char* want;
  } cases[] = {
      {"C:/COMM/ and more words\n", "C:/COMM/"},
      {" \t out/\n", "out/"},
      {"pre_", "pre_"},
      {"\n", ""},
      {"", ""},
      {"   \t", ""},
      {"a\rb c", "a\rb"},  // CR is no delimiter (the text-stream rules drop it before this)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(first_token(c.line), c.want);
  }
  // A NUL byte ends the line: no path can hold one.
  EXPECT_EQ(first_token(std::string_view("out/\0more\n", 10)), "out/");
  // The NUL comes before a token has begun, so the result is empty and not "out/". The explicit
  // length keeps the bytes after the NUL in the view; a plain literal would stop at it.
  EXPECT_EQ(first_token(std::string_view(" \0out/\n", 7)), "");
}

// write_summary in the current directory, with `settings` as plovik.cfg (none when nullopt).
TEST(WriteSummary, ThePathComesFromTheSettingsFirstLine) {
  struct Case {
    const char* name;
    std::string settings;
    std::string want;  // the summary's path, relative to the current directory
  } cases[] = {
      {"a directory with its separator", "out/ and the rest\r\nsecond line\r\n", "out/plovik.dat"},
      {"leading blanks", " \t out/\n", "out/plovik.dat"},
      {"glued without a separator", "pre_\n", "pre_plovik.dat"},
      {"CR LF and Ctrl-Z", "out/\r\n\x1a", "out/plovik.dat"},
      {"CR in the middle is dropped", "ou\rt/\n", "out/plovik.dat"},
      {"Ctrl-Z ends the data", "out/\x1anot/\n", "out/plovik.dat"},
      {"empty settings", "", "plovik.dat"},
      {"a blank first line", "  \r\nout/\r\n", "plovik.dat"},
      {"a line past 255 characters is cut there", std::string(251, ' ') + "out/xyz\n",
       "out/plovik.dat"},
      // Notepad's "UTF-8 with BOM": the mark is no part of the path, and no part of the line's
      // 255 characters.
      {"a byte-order mark", "\xEF\xBB\xBFout/\r\n", "out/plovik.dat"},
      {"a byte-order mark and no word", "\xEF\xBB\xBF\r\nout/\r\n", "plovik.dat"},
      {"a byte-order mark and a line past 255 characters",
       "\xEF\xBB\xBF" + std::string(251, ' ') + "out/xyz\n", "out/plovik.dat"},
      {"the name without regard to case", "out/\n", "out/plovik.dat"},  // PLOVIK.CFG, below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The cases under out/ need the directory to exist: a missing one gives cannot_write, as the
    // last test shows.
    make_dir(dir / "out");
    // The case is picked by its text, so renaming it in the table alone would quietly test the
    // lower-case name again.
    const bool upper = std::string_view(c.name) == "the name without regard to case";
    write_file(dir / (upper ? "PLOVIK.CFG" : "plovik.cfg"), c.settings);
    ScopedChdir in(dir.path);
    const SummaryResult result = write_summary(a_report());
    EXPECT_EQ(result.status, SummaryStatus::written);
    EXPECT_EQ(result.path, c.want);
    // The path is relative, so it must be read while the temporary directory is still the current
    // one.
    EXPECT_EQ(read_file(c.want), summary_text(a_report()));
  }
}

TEST(WriteSummary, NoSettingsNoSummary) {
  TempDir dir;
  ScopedChdir in(dir.path);
  EXPECT_EQ(write_summary(a_report()).status, SummaryStatus::no_settings);
  EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{});
}

TEST(WriteSummary, ASummaryThatCannotBeWrittenGivesItsPath) {
  TempDir dir;
  // The directory is deliberately not made, and the path reported must come without the byte-order
  // mark.
  write_file(dir / "plovik.cfg", "\xEF\xBB\xBFmissing/\r\n");
  ScopedChdir in(dir.path);
  const SummaryResult result = write_summary(a_report());
  EXPECT_EQ(result.status, SummaryStatus::cannot_write);
  EXPECT_EQ(result.path, "missing/plovik.dat");
}
