// The whole run in-process: inputs in, output and exit status out.
#include "app/run.h"

#include <gtest/gtest.h>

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
  RunInputs inputs{std::move(arguments), fake_environment(vars), date, dir / "bin/plovik"};
  CapturedOutput captured;
  const int status = run(inputs, captured.out);
  return {status, captured.text};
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
      {"two arguments", {"5", "4"}, banner() + std::string(texts::kInputError.view())},
      {"three arguments", {"5", "4", "3"}, banner() + std::string(texts::kInputError.view())},
      {"a month without fees", {"6"}, banner() + std::string(texts::kNoMonth.view())},
      {"abc is month 0", {"abc"}, banner() + std::string(texts::kNoMonth.view())},
      {"month 13", {"13"}, banner() + std::string(texts::kNoMonth.view())},
      {"no argument in June", {}, banner() + std::string(texts::kNoMonth.view())},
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
    EXPECT_TEXT_EQ(r.out, std::string(texts::kNoLog.view()));
  }
}

TEST(Run, ALogThatCannotBeReadIsAFailure) {
  TempDir dir;
  UnreadableFile log(dir / "MOSDAK.TEL");
  if (!log.made) GTEST_SKIP() << "no unreadable file can be made on this host";
  const RunResult r = run_in(dir, {"5"}, {5, 20}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_TEXT_EQ(r.out, banner() + std::string(texts::kLogUnreadable.view()));
}

TEST(Run, AnOutputThatFailsFailsTheRun) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
  ScopedChdir in(dir.path);
  RunInputs inputs{{"5"}, fake_environment({}), {5, 20}, ""};
  CapturedOutput captured;
  captured.fail_writes = true;
  EXPECT_EQ(run(inputs, captured.out), 1);
}

TEST(Run, AMonthWithFeesEndsWithZero) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
  const RunResult r = run_in(dir, {"05"}, {7, 1}, dir.path);
  EXPECT_EQ(r.status, 0);
  EXPECT_TEXT_EQ(r.out.substr(0, banner().size()), banner());
}
