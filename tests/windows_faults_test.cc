// The Windows host's waiting for a file that another program holds, in process with its calls
// made to fail (tests/faulty_calls.h): only the errors of a file held are waited out, and only so
// long. The sweep of every call with the errors Windows gives, the kills and the runs at once are
// tests/reliability_test.cc's, on every host.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "host/host.h"
#include "host/windows_calls.h"
#include "report/texts.h"
#include "tests/reliability.h"
#include "tests/test_util.h"

// How long a run waits for a file: only for the errors of a file held, and for 2 s in all.
TEST(WindowsWaiting, OnlyAHeldFileIsWaitedForAndOnlySoLong) {
  TempDir logs;
  write_file(logs / "MOSDAK.TEL", record(4, 8, 0, 20, 0, 70) + record(5, 7, 0, 10, 0, 40));
  const std::string banner = text(texts::kBanner);
  enum class Stage { none, read_only, no_folder, log_directory, log_also_here };
  struct Case {
    const char* name;
    std::string faults;
    Stage stage;
    int status;
    std::string out_start;  // the start of the output
    DWORD slept_ms;         // the sleeps asked for in all
  } cases[] = {
      {"the replacement refused for a moment (another run's in flight)", "move_file_ex:1:~5",
       Stage::none, 0, banner + "\n", 3},  // 5 is ERROR_ACCESS_DENIED: two sleeps, 1 + 2 ms
      {"the old summary held for good", "move_file_ex:1:32", Stage::none, 1,
       banner + summary_message("plovik.dat"), host::kWaitingMs},  // ERROR_SHARING_VIOLATION
      {"the temporary file's removal refused for a moment", "move_file_ex:1:1117,delete_file:1:~32",
       Stage::none, 1, banner + summary_message("plovik.dat"), 3},  // ERROR_IO_DEVICE
      {"the log held for good: passed over", "create_file:1:32", Stage::none, 1,
       text(texts::kNoLog), host::kWaitingMs},
      {"the log held, then the summary: 2 s for both", "create_file:1:~33,move_file_ex:1:33",
       Stage::none, 1, banner + summary_message("plovik.dat"), host::kWaitingMs},  // LOCK_VIOLATION
      {"the log held for good by another program, one found after it", "", Stage::log_also_here,
       0, banner + "\n", host::kWaitingMs},
      {"a full disk", "write_file:1:112", Stage::none, 1, banner + summary_message("plovik.dat"), 0},
      {"a read-only summary", "", Stage::read_only, 1, banner + summary_message("plovik.dat"), 0},
      {"no such folder", "", Stage::no_folder, 1, banner + summary_message("nowhere\\plovik.dat"),
       0},
      {"a folder named MOSDAK.TEL", "", Stage::log_directory, 1, text(texts::kNoLog), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "plovik.cfg", c.stage == Stage::no_folder ? "nowhere\\\r\n" : "\r\n");
    write_file(dir / "plovik.dat", "old summary");
    if (c.stage == Stage::read_only) {
      ASSERT_TRUE(SetFileAttributesW(fs_path(dir / "plovik.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    }
    std::string log_dir = logs.path;
    if (c.stage == Stage::log_directory) {
      make_dir(dir / "sub");
      make_dir(dir / "sub/MOSDAK.TEL");
      log_dir = dir / "sub";
    }
    HANDLE holder = INVALID_HANDLE_VALUE;
    if (c.stage == Stage::log_also_here) {
      write_file(dir / "MOSDAK.TEL", record(5, 7, 0, 10, 0, 40));
      holder = CreateFileW(fs_path(logs / "MOSDAK.TEL").c_str(), GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    }
    ScopedChdir in(dir.path);
    FaultyCalls calls(c.faults, FakeProcess{.arguments = {"5"},
                                            .environment = {{"MOSDAK", log_dir}},
                                            .date = host::Date{5, 20}});
    const RunResult r = run_faulted(calls);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, piped(c.out_start).size()), piped(c.out_start));
    if (c.status == 1) {
      EXPECT_EQ(r.out, piped(c.out_start));
      EXPECT_EQ(read_file("plovik.dat"), "old summary");
    }
    EXPECT_EQ(calls.slept_ms, c.slept_ms);
    EXPECT_TRUE(temporary_files(dir.path).empty());
  }
}
