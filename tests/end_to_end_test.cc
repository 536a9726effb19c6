// The built program, run as a user runs it, for what only it shows: the run in process
// (tests/run_test.cc) is given its arguments, environment and date, which the program takes from
// its command line, its environment and its clock (set with faketime); its exit status and its
// standard output through a pipe; the log found beside it.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

TEST(EndToEnd, TheClockTheArgumentsAndTheStatus) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(3, 8, 0, 40, 0, 300) + record(3, 22, 0, 9, 50, 150) +
                                     record(2, 8, 0, 1, 0, 10));
  // Telephone charge, call minutes, service charge, logins, early logins.
  const MonthTally march{450, 51, 1000, 2, 1};
  const MonthTally february{10, 2, 20, 1, 1};
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string date;
    int status;
    std::string out;  // as the program writes it; through the pipe as piped() has it
    bool needs_date;  // the output depends on the date
  } cases[] = {
      {"the clock's month, its days until today", {}, "2026-03-15", 0,
       banner() + report_text({3, 15, march, february, false}), true},
      {"the clock's month has no fees", {}, "2026-04-15", 1, banner() + text(texts::kNoMonth),
       true},
      {"one argument", {"03"}, "2026-12-20", 0,
       banner() + report_text({3, 31, march, february, false}), true},
      {"two arguments", {"3", "2"}, "2026-03-15", 1, banner() + text(texts::kInputError), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_date && !can_fake_date()) continue;
    const RunResult r = run_binary({c.arguments, {}, dir.path, c.date});
    EXPECT_EQ(r.status, c.status);
    EXPECT_TEXT_EQ(r.out, piped(c.out));
  }
}

TEST(EndToEnd, FindsTheLogBesideTheProgram) {
  TempDir dir;
  make_dir(dir / "bin");
  make_dir(dir / "elsewhere");
  const std::filesystem::path name = fs_path(PLOVIK_BINARY).filename();  // plovik or plovik.exe
  std::filesystem::copy_file(fs_path(PLOVIK_BINARY), fs_path(dir / "bin") / name);
  write_file(dir / "bin/mosdak.tel", record(5, 8, 0, 1, 0, 10));  // copied in lower case
  // The report of the log named by MOSDAK.
  const RunResult want = run_binary({{"5"}, {{"MOSDAK", dir / "bin"}}, dir / "elsewhere", ""});
  ASSERT_EQ(want.status, 0);
  // Started through PATH by its bare name: the program still knows where it lies.
  BinaryOptions options{{"5"}, {}, dir / "elsewhere", ""};
  options.program = "plovik";
  options.environment["PATH"] = dir / "bin";
  const RunResult r = run_binary(options);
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
    const RunInputs inputs{arguments, fake_environment({{"MOSDAK", examples}}), day, ""};
    ASSERT_EQ(run(inputs, in_process), 0);
    const RunResult r = run_binary({arguments, {{"MOSDAK", examples}}, ".", "2026-12-20"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TEXT_EQ(r.out, piped(in_process.bytes));
  }
}
