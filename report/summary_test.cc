#include "report/summary.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/texts.h"
#include "tests/test_util.h"

namespace {

const std::string kLog = record(4, 8, 0, 20, 0, 70) + record(5, 7, 0, 10, 0, 40) +
                         record(5, 21, 0, 2, 40, 10);

struct RunResult {
  int status;
  std::string out;
};

RunResult run_here(const std::string& month = "5") {
  CapturedOutput captured;
  const int status = run({{month}, fake_environment({}), {7, 1}, ""}, captured.out);
  return {status, captured.text};
}

std::string banner() { return std::string(texts::kBanner.view()); }
std::string first_line() { return sjis("5\t月\r\n"); }

}  // namespace

TEST(SummaryText, ElevenLinesInCodePage932) {
  MonthReport report;
  report.selected_month = 5;
  report.this_month = {50, 14, 260, 2, 1};
  report.last_month = {70, 21, 400, 1, -1};
  EXPECT_EQ(summary_text(report), sjis("5\t月\r\n"
                                      "50\t今月の電話料金\r\n"
                                      "14\t　　　通話時間\r\n"
                                      "260\t　　　課金\r\n"
                                      "2\t　　　ログイン回数\r\n"
                                      "1\t　　　早朝ログイン回数\r\n"
                                      "70\t先月の電話料金\r\n"
                                      "21\t　　　通話時間\r\n"
                                      "400\t　　　課金\r\n"
                                      "1\t　　　ログイン回数\r\n"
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    mkdir((dir / "out").c_str(), 0755);
    write_file(dir / "MOSDAK.TEL", kLog);
    write_file(dir / "plovik.cfg", c.settings);
    ScopedChdir in(dir.path);
    EXPECT_EQ(run_here().status, 0);
    const auto written = read_file(c.want);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->substr(0, first_line().size()), first_line());
  }
}

TEST(WriteSummary, WrittenBeforeTheReportAndWithoutAPreviousMonth) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 7, 0, 10, 0, 40));
  write_file(dir / "PLOVIK.CFG", "\n");  // found without regard to case
  ScopedChdir in(dir.path);
  const RunResult r = run_here();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(sjis("5月の通信内容は、")), std::string::npos);
  const std::string tail = sjis("0\t先月の電話料金\r\n0\t　　　通話時間\r\n0\t　　　課金\r\n"
                                "0\t　　　ログイン回数\r\n0\t　　　早朝ログイン回数\r\n");
  const std::string summary = read_file("plovik.dat").value_or("");
  ASSERT_GE(summary.size(), tail.size());
  EXPECT_EQ(summary.substr(summary.size() - tail.size()), tail);
}

TEST(WriteSummary, NoSettingsNoSummary) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", kLog);
  ScopedChdir in(dir.path);
  EXPECT_EQ(run_here().status, 0);
  EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{"MOSDAK.TEL"});
}

TEST(WriteSummary, ReplacesTheOldFileAndItsCaseTwin) {
  for (const char* old_name : {"plovik.dat", "PLOVIK.DAT"}) {
    SCOPED_TRACE(old_name);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", kLog);
    write_file(dir / "plovik.cfg", "\n");
    write_file(dir / old_name, std::string(5000, 'x'));  // longer than the new summary
    chmod((dir / old_name).c_str(), 0640);
    ScopedChdir in(dir.path);
    EXPECT_EQ(run_here().status, 0);
    std::vector<std::string> want = {"MOSDAK.TEL", old_name, "plovik.cfg"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(list_dir(dir.path), want);  // no second summary beside the old one
    const std::string summary = read_file(old_name).value_or("");
    EXPECT_EQ(summary.find('x'), std::string::npos);
    EXPECT_EQ(summary.substr(0, first_line().size()), first_line());
    struct stat st;
    ASSERT_EQ(stat(old_name, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions stay
  }
}

TEST(WriteSummary, AFailureLeavesTheOldSummaryAndSaysSo) {
  struct Case {
    const char* name;
    const char* settings;
    const char* path;  // as the message shows it
    bool limit_file_size;
  } cases[] = {
      {"no such directory", "missing/\n", "missing/plovik.dat", false},
      {"the path is a directory", "\n", "plovik.dat", false},
      {"a write fails", "old/\n", "old/plovik.dat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", kLog);
    write_file(dir / "plovik.cfg", c.settings);
    mkdir((dir / "old").c_str(), 0755);
    write_file(dir / "old/plovik.dat", "earlier summary");
    if (std::string(c.name) == "the path is a directory") mkdir((dir / "plovik.dat").c_str(), 0755);
    ScopedChdir in(dir.path);

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (c.limit_file_size) {
      // Files may grow to 10 bytes only: the write of the summary fails half-way.
      signal(SIGXFSZ, SIG_IGN);
      rlimit small = saved;
      small.rlim_cur = 10;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    const RunResult r = run_here();
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner() + "\x1b[31m" + c.path + sjis("に書き込めません！\x1b[0m\n"));
    EXPECT_EQ(read_file("old/plovik.dat"), "earlier summary");
    EXPECT_EQ(list_dir("old"), std::vector<std::string>{"plovik.dat"});  // no temporary file left
    std::vector<std::string> here = {"MOSDAK.TEL", "old", "plovik.cfg"};
    if (std::string(c.name) == "the path is a directory") here.push_back("plovik.dat");
    std::sort(here.begin(), here.end());
    EXPECT_EQ(list_dir("."), here);
  }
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
