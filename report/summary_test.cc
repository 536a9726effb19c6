#include "report/summary.h"

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

const std::string kLog = record(4, 8, 0, 20, 0, 70) + record(5, 7, 0, 10, 0, 40) +
                         record(5, 21, 0, 2, 40, 10);

std::string first_line() { return sjis("5\t月\r\n"); }

}  // namespace

TEST(SummaryText, EveryLineInCodePage932) {
  MonthReport report;
  report.selected_month = 5;
  report.this_month = {50, 14, 260, 2, 1};
  report.last_month = {70, 21, 400, 3, -1};  // no two figures alike
  EXPECT_TEXT_EQ(summary_text(report), sjis("5\t月\r\n"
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
  EXPECT_EQ(first_token(std::string_view(" \0out/\n", 7)), "");
}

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make_dir(dir / "out");
    write_file(dir / "MOSDAK.TEL", kLog);
    write_file(dir / "plovik.cfg", c.settings);
    ScopedChdir in(dir.path);
    EXPECT_EQ(run_here().status, 0);
    const auto written = read_file(c.want);
    ASSERT_TRUE(written.has_value());
    EXPECT_TEXT_EQ(written->substr(0, first_line().size()), first_line());
  }
}

TEST(WriteSummary, WrittenBeforeTheReportAndWithoutAPreviousMonth) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 7, 0, 10, 0, 40));
  write_file(dir / "PLOVIK.CFG", "\n");  // found without regard to case
  ScopedChdir in(dir.path);
  const RunResult r = run_here();
  EXPECT_EQ(r.status, 0);
  EXPECT_TEXT_HAS(r.out, sjis("5月の通信内容は、"));
  const std::string tail = sjis("0\t先月の電話料金\r\n0\t　　　通話時間\r\n0\t　　　課金\r\n"
                                "0\t　　　ログイン回数\r\n0\t　　　早朝ログイン回数\r\n");
  const std::string summary = read_file("plovik.dat").value_or("");
  ASSERT_GE(summary.size(), tail.size());
  EXPECT_TEXT_EQ(summary.substr(summary.size() - tail.size()), tail);
}

TEST(WriteSummary, NoSettingsNoSummary) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", kLog);
  ScopedChdir in(dir.path);
  EXPECT_EQ(run_here().status, 0);
  EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{"MOSDAK.TEL"});
}

TEST(WriteSummary, AFailedRunLeavesAnEarlierSummary) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", kLog);
  write_file(dir / "plovik.cfg", "\n");
  write_file(dir / "plovik.dat", "earlier summary");
  ScopedChdir in(dir.path);
  EXPECT_EQ(run_here("6").status, 1);  // no fees in June
  EXPECT_EQ(read_file("plovik.dat"), "earlier summary");
}

TEST(WriteSummary, ASummaryThatCannotBeWrittenEndsTheRunWithItsPath) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", kLog);
  write_file(dir / "plovik.cfg", "\xEF\xBB\xBFmissing/\r\n");
  ScopedChdir in(dir.path);
  const RunResult r = run_here();
  EXPECT_EQ(r.status, 1);
  EXPECT_TEXT_EQ(r.out, banner() + summary_message("missing/plovik.dat"));  // and no report
}
