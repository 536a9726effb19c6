// The summary file on POSIX: permissions kept, and the failures that need POSIX to stage them.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/summary.h"
#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

const std::string kPosixLog = record(4, 8, 0, 20, 0, 70) + record(5, 7, 0, 10, 0, 40) +
                         record(5, 21, 0, 2, 40, 10);

std::string summary_first_line() { return sjis("5\t月\r\n"); }

}  // namespace

// The second round leaves the old summary in capitals while the settings still lead to plovik.dat:
// the run must replace the file under the name it already has.
TEST(WriteSummary, ReplacesTheOldFileAndItsCaseTwin) {
  for (const char* old_name : {"plovik.dat", "PLOVIK.DAT"}) {
    SCOPED_TRACE(old_name);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", kPosixLog);
    write_file(dir / "plovik.cfg", "\n");
    // Any x left at the end would show that the old file was overwritten in place without being
    // cut.
    write_file(dir / old_name, std::string(5000, 'x'));  // longer than the new summary
    chmod((dir / old_name).c_str(), 0640);
    ScopedChdir in(dir.path);
    EXPECT_EQ(run_here().status, 0);
    std::vector<std::string> want = {"MOSDAK.TEL", old_name, "plovik.cfg"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(list_dir(dir.path), want);  // no second summary beside the old one
    const std::string summary = read_file(old_name).value_or("");
    EXPECT_EQ(summary.find('x'), std::string::npos);
    EXPECT_TEXT_EQ(summary.substr(0, summary_first_line().size()), summary_first_line());
    struct stat st;
    ASSERT_EQ(stat(old_name, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions stay
  }
}

// Each case stops the replacement in another way: the directory is missing, a directory holds the
// summary's name, or the data cannot be written in full.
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
    write_file(dir / "MOSDAK.TEL", kPosixLog);
    write_file(dir / "plovik.cfg", c.settings);
    make_dir(dir / "old");
    write_file(dir / "old/plovik.dat", "earlier summary");
    if (std::string(c.name) == "the path is a directory") make_dir(dir / "plovik.dat");
    ScopedChdir in(dir.path);

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // A write past the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with an error that the run can report.
    if (c.limit_file_size) {
      // Files may grow to 10 bytes only: the write of the summary fails half-way.
      signal(SIGXFSZ, SIG_IGN);
      rlimit small = saved;
      // Only the soft limit drops; the hard one stays, so the process may raise it back.
      small.rlim_cur = 10;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    const RunResult r = run_here();
    // Restored before the checks, so that the test's own writes are not cut off at 10 bytes.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(r.status, 1);
    // The message comes straight after the banner: no report is printed when the summary fails.
    EXPECT_TEXT_EQ(r.out, banner() + "\x1b[31m" + c.path + sjis("に書き込めません！\x1b[0m\n"));
    EXPECT_EQ(read_file("old/plovik.dat"), "earlier summary");
    EXPECT_EQ(list_dir("old"), std::vector<std::string>{"plovik.dat"});  // no temporary file left
    std::vector<std::string> here = {"MOSDAK.TEL", "old", "plovik.cfg"};
    if (std::string(c.name) == "the path is a directory") here.push_back("plovik.dat");
    std::sort(here.begin(), here.end());
    EXPECT_EQ(list_dir("."), here);
  }
}
