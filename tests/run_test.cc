// The whole run in-process: inputs in, output and exit status out.
#include "app/run.h"

#include <gtest/gtest.h>

#include "report/summary.h"
#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

// Runs in `dir` with the log found through the MOSDAK variable (unless `log_dir` is empty).
RunResult run_in(const TempDir& dir, std::vector<std::string> arguments, host::Date date,
                 const std::string& log_dir) {
  ScopedChdir in(dir.path);
  std::map<std::string, std::string> vars;
  if (!log_dir.empty()) vars["MOSDAK"] = log_dir;
  RunInputs inputs{.arguments = std::move(arguments),
                   .environment = fake_environment(vars),
                   .date = date,
                   .program_path = dir / "bin/plovik"};
  Output out;
  const int status = run(inputs, out);
  return {status, out.bytes};
}

}  // namespace

TEST(Run, FailuresPrintTheirMessageAndEndWithOne) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10) + record(4, 8, 0, 1, 0, 10));
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string want;
  } cases[] = {
      {"two arguments", {"5", "4"}, banner() + text(texts::kInputError)},
      {"three arguments", {"5", "4", "3"}, banner() + text(texts::kInputError)},
      {"a month without fees", {"6"}, banner() + text(texts::kNoMonth)},
      {"abc is month 0", {"abc"}, banner() + text(texts::kNoMonth)},
      {"month 13", {"13"}, banner() + text(texts::kNoMonth)},
      {"no argument in June", {}, banner() + text(texts::kNoMonth)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_in(dir, c.arguments, {6, 20}, dir.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_TEXT_EQ(r.out, c.want);
  }
}

TEST(Run, NoLogIsSaidBeforeAnythingElse) {
  TempDir dir;
  for (std::vector<std::string> arguments : {std::vector<std::string>{}, {"5", "4"}}) {
    const RunResult r = run_in(dir, arguments, {5, 20}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TEXT_EQ(r.out, text(texts::kNoLog));
  }
}

// The summary's path comes from the settings: the output marks it, and nothing else, as text
// from outside the program, which the host never lets drive a terminal.
TEST(Run, OnlyThePathFromTheSettingsIsOutsideText) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
  ScopedChdir in(dir.path);
  const RunInputs inputs{.arguments = {"5"}, .environment = fake_environment({}), .date = {5, 20}};
  Output reported;
  ASSERT_EQ(run(inputs, reported), 0);
  EXPECT_TRUE(reported.outside.empty());

  write_file(dir / "plovik.cfg", "missing/\x1b[2J/\n");
  Output failed;
  ASSERT_EQ(run(inputs, failed), 1);
  const std::string path = "missing/\x1b[2J/plovik.dat";
  EXPECT_EQ(failed.bytes, banner() + summary_message(path));
  ASSERT_EQ(failed.outside.size(), 1u);
  EXPECT_EQ(failed.bytes.substr(failed.outside[0].at, failed.outside[0].size), path);
}

TEST(Run, AMonthWithFeesGetsTheReportAndEndsWithZero) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL",
             record(5, 7, 0, 10, 0, 40) + record(5, 21, 0, 2, 40, 10) + record(4, 8, 0, 20, 0, 70));
  const MonthTally may{.phone_charge = 50, .call_minutes = 14, .service_charge = 260,
                       .logins = 2, .early_logins = 1};
  const MonthTally april{.phone_charge = 70, .call_minutes = 21, .service_charge = 400,
                         .logins = 1, .early_logins = 1};
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    host::Date date;
    MonthFigures want;  // what the report shows after the banner
  } cases[] = {
      {"another month than the clock's: 31 days", {"05"}, {7, 1},
       {.selected_month = 5, .day_divisor = 31, .this_month = may, .last_month = april}},
      {"the clock's month: the days until today", {}, {5, 20},
       {.selected_month = 5, .day_divisor = 20, .this_month = may, .last_month = april}},
      {"no month before it", {"4"}, {7, 1},
       {.selected_month = 4, .day_divisor = 31, .this_month = april, .last_month = {},
        .no_previous = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run_in(dir, c.arguments, c.date, dir.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_TEXT_EQ(r.out, banner() + report_text(c.want));
  }
}

// With plovik.cfg in the current directory the summary is written, with or without a month
// before to compare with, before the report; a run that fails writes none and leaves an earlier
// one; a summary that cannot be written ends the run with its path, before any of the report.
TEST(Run, TheSummaryWithTheReport) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 7, 0, 10, 0, 40) + record(4, 8, 0, 20, 0, 70));
  const MonthTally may{.phone_charge = 40, .call_minutes = 11, .service_charge = 200,
                       .logins = 1, .early_logins = 1};
  const MonthTally april{.phone_charge = 70, .call_minutes = 21, .service_charge = 400,
                         .logins = 1, .early_logins = 1};
  const MonthFigures may_report{.selected_month = 5, .day_divisor = 31, .this_month = may,
                               .last_month = april};
  const MonthFigures april_report{.selected_month = 4, .day_divisor = 31, .this_month = april,
                                 .last_month = {}, .no_previous = true};
  struct Case {
    const char* name;
    std::string settings;
    std::string month;
    int status;
    std::string out;
    std::string summary;  // plovik.dat after the run; an earlier one held "earlier"
  } cases[] = {
      {"written", "\n", "5", 0, banner() + report_text(may_report), summary_text(may_report)},
      {"no month before it", "\n", "4", 0, banner() + report_text(april_report),
       summary_text(april_report)},
      {"a run that fails", "\n", "6", 1, banner() + text(texts::kNoMonth), "earlier"},
      {"cannot be written", "missing/\n", "5", 1, banner() + summary_message("missing/plovik.dat"),
       "earlier"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "plovik.cfg", c.settings);
    write_file(dir / "plovik.dat", "earlier");
    const RunResult r = run_in(dir, {c.month}, {7, 1}, dir.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TEXT_EQ(r.out, c.out);
    EXPECT_TEXT_EQ(read_file(dir / "plovik.dat").value_or("[none]"), c.summary);
  }
}
