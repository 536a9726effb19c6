// The built program, run as a user runs it, for what only it shows: the run in process
// (tests/run_test.cc) is given its arguments, environment and date, which the program takes from
// its command line, its environment and its clock (set with faketime); its exit status and its
// standard output through a pipe; the log found beside it.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

struct ClockCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string date;
  int status;
  std::string out;  // as the program writes it; through the pipe as piped() has it
  bool needs_date;  // the output depends on the date
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

// A log of two sessions of March and one of February.
std::string clock_log() {
  return record(3, 8, 0, 40, 0, 300) + record(3, 22, 0, 9, 50, 150) + record(2, 8, 0, 1, 0, 10);
}

std::vector<ClockCase> clock_cases() {
  const MonthTally march{.phone_charge = 450, .call_minutes = 51, .service_charge = 1000,
                         .logins = 2, .early_logins = 1};
  const MonthTally february{.phone_charge = 10, .call_minutes = 2, .service_charge = 20,
                            .logins = 1, .early_logins = 1};
  return {
      {"the clock's month, its days until today", {}, "2026-03-15", 0,
       banner() + report_text({.selected_month = 3, .day_divisor = 15, .this_month = march,
                               .last_month = february}),
       true},
      {"the clock's month has no fees", {}, "2026-04-15", 1, banner() + text(texts::kNoMonth),
       true},
      {"one argument", {"03"}, "2026-12-20", 0,
       banner() + report_text({.selected_month = 3, .day_divisor = 31, .this_month = march,
                               .last_month = february}),
       true},
      {"two arguments", {"3", "2"}, "2026-03-15", 1, banner() + text(texts::kInputError), false},
  };
}

class EndToEndClock : public testing::TestWithParam<ClockCase> {};

TEST_P(EndToEndClock, TheClockTheArgumentsAndTheStatus) {
  const ClockCase& c = GetParam();
  if (c.needs_date && !can_fake_date()) GTEST_SKIP() << "the program's date cannot be set here";
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", clock_log());
  const RunResult r = run_binary({.arguments = c.arguments, .directory = dir.path, .date = c.date});
  EXPECT_EQ(r.status, c.status);
  EXPECT_TEXT_EQ(r.out, piped(c.out));
}

INSTANTIATE_TEST_SUITE_P(, EndToEndClock, testing::ValuesIn(clock_cases()),
                         [](const auto& info) { return case_name(info.param.name); });

}  // namespace

TEST(EndToEnd, FindsTheLogBesideTheProgram) {
  TempDir dir;
  make_dir(dir / "bin");
  make_dir(dir / "elsewhere");
  const std::filesystem::path name = fs_path(PLOVIK_BINARY).filename();  // plovik or plovik.exe
  std::filesystem::copy_file(fs_path(PLOVIK_BINARY), fs_path(dir / "bin") / name);
  write_file(dir / "bin/mosdak.tel", record(5, 8, 0, 1, 0, 10));  // copied in lower case
  // The report of the log named by MOSDAK.
  const RunResult want = run_binary(
      {.arguments = {"5"}, .environment = {{"MOSDAK", dir / "bin"}}, .directory = dir / "elsewhere"});
  ASSERT_EQ(want.status, 0);
  // Started through PATH by its bare name: the program still knows where it lies.
  const RunResult r = run_binary({.arguments = {"5"},
                                  .environment = {{"PATH", dir / "bin"}},
                                  .directory = dir / "elsewhere",
                                  .program = "plovik"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TEXT_EQ(r.out, want.out);
}

TEST(EndToEnd, TheSampleLogHasAYear) {
  // Each month's report is the run's in process on the same day: under wine, which cannot set
  // the program's date, the test's own.
  const host::Date day = can_fake_date() ? host::Date{12, 20} : host::local_date();
  const std::string examples = PLOVIK_SOURCE_DIR "/examples";
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    const std::vector<std::string> arguments = {std::to_string(month)};
    Output in_process;
    const RunInputs inputs{
        .arguments = arguments, .environment = fake_environment({{"MOSDAK", examples}}), .date = day};
    ASSERT_EQ(run(inputs, in_process), 0);
    const RunResult r = run_binary(
        {.arguments = arguments, .environment = {{"MOSDAK", examples}}, .date = "2026-12-20"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TEXT_EQ(r.out, piped(in_process.bytes));
  }
}
