// The built program, run as a user runs it: its own clock (set with faketime), environment,
// current directory and standard output.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

const std::string kPipedBanner = piped(sjis("NIFTY-Serve 通話料金・課金表示　PLOVIK Ver2.51　QUIL3･4･5\n"));
const std::string kNoLog = piped(sjis("MOSDAK.TELがありません！\n"));
const std::string kInputError = piped(sjis("\x1b[31m入力エラー！\x1b[0m\n"));
const std::string kNoMonth = piped(sjis("\x1b[31mその月のファイルはありません！\x1b[0m\n"));

}  // namespace

TEST(EndToEnd, MessagesAndStatuses) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(3, 8, 0, 1, 0, 10) + record(2, 8, 0, 1, 0, 10));
  make_dir(dir / "empty");
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string directory;
    std::string date;
    int status;
    std::string out;  // the whole output, or its start when the run succeeds
    bool needs_date = false;  // the month comes from the date
  } cases[] = {
      {"no log anywhere", {}, dir / "empty", "2026-03-15", 1, kNoLog},
      {"no log and two arguments", {"3", "2"}, dir / "empty", "2026-03-15", 1, kNoLog},
      {"two arguments", {"3", "2"}, dir.path, "2026-03-15", 1, kPipedBanner + kInputError},
      {"the clock's month", {}, dir.path, "2026-03-15", 0, kPipedBanner, true},
      {"the clock's month has no fees", {}, dir.path, "2026-04-15", 1, kPipedBanner + kNoMonth, true},
      {"03 is March", {"03"}, dir.path, "2026-12-20", 0, kPipedBanner},
      {"abc is month 0", {"abc"}, dir.path, "2026-12-20", 1, kPipedBanner + kNoMonth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_date && !can_fake_date()) continue;
    const RunResult r = run_binary({c.arguments, {}, c.directory, c.date});
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_TEXT_EQ(r.out.substr(0, c.out.size()), c.out);
    } else {
      EXPECT_TEXT_EQ(r.out, c.out);
    }
  }
}

TEST(EndToEnd, FindsTheLogBesideTheProgram) {
  TempDir dir;
  make_dir(dir / "bin");
  make_dir(dir / "elsewhere");
  const std::filesystem::path name = fs_path(PLOVIK_BINARY).filename();  // plovik or plovik.exe
  std::filesystem::copy_file(fs_path(PLOVIK_BINARY), fs_path(dir / "bin") / name);
  write_file(dir / "bin/mosdak.tel", record(5, 8, 0, 1, 0, 10));  // copied in lower case
  BinaryOptions options{{"5"}, {}, dir / "elsewhere", ""};
  // Started through PATH by its bare name: the program still knows where it lies.
  options.program = "plovik";
  options.environment["PATH"] = dir / "bin";
  const RunResult r = run_binary(options);
  EXPECT_EQ(r.status, 0);
  EXPECT_TEXT_EQ(r.out.substr(0, kPipedBanner.size()), kPipedBanner);
}

TEST(EndToEnd, TheSampleLogHasAYear) {
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    const RunResult r = run_binary({{std::to_string(month)},
                                    {{"MOSDAK", PLOVIK_SOURCE_DIR "/examples"}},
                                    ".",
                                    "2026-12-20"});
    EXPECT_EQ(r.status, 0);
  }
}
