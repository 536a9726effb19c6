// What is the program's own on Windows: drive letters and both separators, folders named in any
// script, the log held open by the dial-up program, and the summary written through names in the
// system's ANSI code page or UTF-8, as long as Windows takes them, and refused where Windows
// refuses it.
#include <windows.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/run.h"
#include "host/host.h"
#include "report/output.h"
#include "report/texts.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

// The real log's report says 120 yen, a decoy's 999.
const std::string kWindowsLog = record(5, 8, 0, 12, 40, 120);
const std::string kDecoy = record(5, 8, 0, 12, 40, 999);

std::string charge(int yen) { return piped(format(texts::kChargeTotal, {yen})); }

std::string with_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

// The candidates' paths as built, before any file is looked at.
TEST(WindowsPaths, CandidatesEndTheirDirectoryAtEitherSeparatorOrADrive) {
  struct Case {
    const char* from;  // the variable's value, or the program's path
    bool is_program;
    const char* want;
  } cases[] = {
      {"C:\\COMM", false, "C:\\COMM\\MOSDAK.TEL"},
      {"C:\\COMM\\", false, "C:\\COMM\\MOSDAK.TEL"},  // no second separator
      {"C:/COMM/", false, "C:/COMM/MOSDAK.TEL"},
      {"C:", false, "C:MOSDAK.TEL"},
      {"", false, "\\MOSDAK.TEL"},  // the root of the current drive
      {"C:\\表", false, "C:\\表\\MOSDAK.TEL"},  // 表 is 0x95 0x5C in code page 932
      {"C:\\ソ", false, "C:\\ソ\\MOSDAK.TEL"},
      {"A:\\TOOLS\\X.EXE", true, "A:\\TOOLS\\MOSDAK.TEL"},
      {"C:X.EXE", true, "C:MOSDAK.TEL"},
      {"C:\\ソフト\\表\\plovik.exe", true, "C:\\ソフト\\表\\MOSDAK.TEL"},
      {"C:\\表plovik.exe", true, "C:\\MOSDAK.TEL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    if (c.is_program) {
      EXPECT_EQ(path_beside_program(c.from, "MOSDAK.TEL"), c.want);
    } else {
      EXPECT_EQ(path_from_env(fake_environment({{"MOSDAK", c.from}}), "MOSDAK", "MOSDAK.TEL"),
                c.want);
    }
  }
}

// Where MOSDAK points, spelt as Windows users spell it: the log in `logs`, the current directory
// `cwd` without one. (The candidates' paths themselves are in the table above.)
TEST(WindowsPaths, TheVariableWithDrivesAndBothSeparators) {
  TempDir top;
  make_dir(top / "logs");
  make_dir(top / "cwd");
  write_file(top / "logs/MOSDAK.TEL", kWindowsLog);
  const std::string logs = path_string(fs_path(top / "logs").make_preferred());
  ASSERT_EQ(logs[1], ':');  // a drive letter
  const std::string drive = logs.substr(0, 2);
  struct Case {
    const char* name;
    std::string value;
    std::string directory;  // the current directory
  } cases[] = {
      {"backslashes", logs, top / "cwd"},
      {"a backslash at the end", logs + "\\", top / "cwd"},
      {"slashes", with_slashes(logs), top / "cwd"},
      {"a slash at the end", with_slashes(logs) + "/", top / "cwd"},
      {"a drive alone: its current directory", drive, top / "logs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedChdir in(c.directory);
    LocatedLog found = find_session_log(fake_environment({{"MOSDAK", c.value}}), "");
    ASSERT_EQ(found.status, LocateStatus::found);
    EXPECT_EQ(read_field(found.log, 0, kFeeField).value, 120);  // the log in `logs`
  }
  // The file system matches names without regard to case.
  write_file(top / "cwd/mosdak.tel", kWindowsLog);
  ScopedChdir in(top / "cwd");
  LocatedLog found = find_session_log(fake_environment({}), "");
  EXPECT_EQ(found.status, LocateStatus::found);
}

// The built program finds its log through MOSDAK or beside itself, in folders whose names hold a
// byte 0x5C in code page 932 (ソ, 表 and 能 end in one), with a decoy beside each folder where a
// byte-wise separator test would look ("表MOSDAK.TEL" beside the folder "表"), in folders of no
// code page 932 character, and in folders of plain ASCII.
TEST(WindowsPaths, FoldersNamedInAnyScript) {
  struct Case {
    const char* folder;  // under a fresh directory, in UTF-8
    bool beside_program; // the program is copied there and started by its full path
  } cases[] = {
      {"表", false},
      {"ソ", false},
      {"能", false},
      {"ソフト", false},  // no 0x5C in it
      {"ユーザー\\通信", false},
      {"한글", false},  // outside code page 932
      {"bin", true},
      {"ソフト\\表", true},
      {"한글", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.beside_program ? ", beside the program" : ""));
    TempDir top;
    make_dir(top / "elsewhere");
    std::filesystem::create_directories(fs_path(top / c.folder));
    const std::string folder = path_string(fs_path(top / c.folder).make_preferred());
    write_file(folder + "\\MOSDAK.TEL", kWindowsLog);
    write_file(folder + "MOSDAK.TEL", kDecoy);
    BinaryOptions options{.arguments = {"5"}, .directory = top / "elsewhere"};
    if (c.beside_program) {
      options.program = folder + "\\plovik.exe";
      std::filesystem::copy_file(fs_path(PLOVIK_BINARY), fs_path(options.program));
    } else {
      options.environment["MOSDAK"] = folder;
    }
    const RunResult r = run_binary(options);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(charge(120)), std::string::npos) << r.out;
  }
}

// The dial-up program may hold the log open for writing, letting others read it.
TEST(WindowsPaths, ALogHeldOpenByTheDialUpProgram) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", kWindowsLog);
  HANDLE writer = CreateFileW(fs_path(dir / "MOSDAK.TEL").c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  ScopedChdir in(dir.path);
  const RunResult r = run_here();
  CloseHandle(writer);
  EXPECT_EQ(r.status, 0);
}

// The settings' first word is UTF-8 when it is valid UTF-8, as Notepad saves it today (with or
// without the byte-order mark), and in the system's ANSI code page otherwise, as Notepad's "ANSI"
// saves it: 932 on a Japanese Windows (an MS-DOS machine's settings too), 1252 on a Western one.
// The summary goes where it names, in the characters the user wrote. The cases of one ANSI code
// page run where the system has it (tools/test-windows runs these tests under both).
TEST(WindowsSummary, APrefixInTheANSICodePageOrUTF8) {
  const UINT ansi = GetACP();
  if (ansi != 932 && ansi != 1252) GTEST_SKIP() << "the ANSI code page is " << ansi;
  struct Case {
    const char* name;
    UINT code_page;        // the ANSI code page the case needs; 0 for any
    std::string settings;  // the file's bytes
    std::string want;      // the summary's path, in UTF-8
  } cases[] = {
      {"a Japanese folder in code page 932", 932, sjis("通信\\\r\n"), "通信/plovik.dat"},
      {"a folder ending in 0x5C", 932, sjis("表\\\r\n"), "表/plovik.dat"},
      {"a prefix ending in 0x5C", 932, sjis("表\r\n"), "表plovik.dat"},  // no separator added
      {"a slash", 932, sjis("通信/\r\n"), "通信/plovik.dat"},
      {"half-width kana in code page 932", 932, sjis("ﾃﾞｰﾀ\\\r\n"), "ﾃﾞｰﾀ/plovik.dat"},
      // The rare code page 932 word that is valid UTF-8 as well is read as UTF-8: 瑤子 is the
      // bytes EA A2 8E 71, which are U+A88E and q.
      {"code page 932 that is valid UTF-8", 932, sjis("瑤子\\\r\n"), "\uA88Eq/plovik.dat"},
      {"a Western folder in code page 1252", 1252, "Caf\xE9\\\r\n", "Café/plovik.dat"},
      // 0x85 0x40 is no character in code page 932 (the case below fails there), and "…@" in
      // code page 1252.
      {"code page 1252 that is not code page 932", 1252, "\x85\x40\\\r\n", "…@/plovik.dat"},
      {"a Japanese folder in UTF-8", 0, "通信\\\r\n", "通信/plovik.dat"},
      {"in UTF-8 with a byte-order mark", 0, "\xEF\xBB\xBF通信\\\r\n", "通信/plovik.dat"},
      {"a folder that code page 932 cannot name, in UTF-8", 0, "한글\\\r\n", "한글/plovik.dat"},
      {"a Western folder in UTF-8", 0, "Café\\\r\n", "Café/plovik.dat"},
  };
  for (const Case& c : cases) {
    if (c.code_page != 0 && c.code_page != ansi) continue;
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* folder : {"通信", "表", "ﾃﾞｰﾀ", "한글", "\uA88Eq", "Café", "…@"}) {
      make_dir(dir / folder);
    }
    write_file(dir / "MOSDAK.TEL", kWindowsLog);
    write_file(dir / "plovik.cfg", c.settings);
    ScopedChdir in(dir.path);
    EXPECT_EQ(run_here().status, 0);
    EXPECT_EQ(read_file(c.want).value_or("").substr(0, 5), "5\t" + sjis("月") + "\r");
  }
}

// The temporary file beside the summary is named with up to 22 characters more than the summary;
// a summary's name that Windows takes is written whatever its length, up to its 255 characters
// (under wine, the Linux file system's 255 bytes).
TEST(WindowsSummary, ANameAsLongAsWindowsTakes) {
  for (const std::size_t length : {248u, 255u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", kWindowsLog);
    const std::string prefix(length - 10, 'a');
    write_file(dir / "plovik.cfg", prefix + "\r\n");
    ScopedChdir in(dir.path);
    EXPECT_EQ(run_here().status, 0);
    EXPECT_EQ(read_file(prefix + "plovik.dat").value_or("").substr(0, 5), "5\t" + sjis("月") + "\r");
    EXPECT_EQ(list_dir(".").size(), 3u);  // MOSDAK.TEL, plovik.cfg, the summary: no temporary file
  }
}

TEST(WindowsSummary, ReplacesTheOldFileKeepingItsNameAndAttributes) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", kWindowsLog);
  write_file(dir / "plovik.cfg", "\r\n");
  write_file(dir / "PLOVIK.DAT", std::string(5000, 'x'));
  ASSERT_TRUE(SetFileAttributesW(fs_path(dir / "PLOVIK.DAT").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ScopedChdir in(dir.path);
  EXPECT_EQ(run_here().status, 0);
  const std::string summary = read_file("plovik.dat").value_or("");
  EXPECT_EQ(summary.substr(0, 5), "5\t" + sjis("月") + "\r");
  EXPECT_EQ(summary.find('x'), std::string::npos);
  EXPECT_EQ(list_dir(dir.path).size(), 3u);  // no second summary, no temporary file
  const DWORD attributes = GetFileAttributesW(L"plovik.dat");
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A summary that cannot be written: the message with the settings' bytes as they are (into a pipe;
// a console shows them in their characters, host/windows_console_test.cc), status 1,
// the old summary as it was and no temporary file.
TEST(WindowsSummary, AFailureLeavesTheOldSummaryAndSaysSo) {
  enum class Stage { none, read_only, directory };
  struct Case {
    const char* name;
    std::string settings;
    Stage stage;
    std::string shown;   // the path as the message shows it, code page 932
    UINT code_page = 0;  // the ANSI code page the case needs; 0 for any
  } cases[] = {
      {"a read-only summary", "old\\\n", Stage::read_only, "old\\plovik.dat"},
      {"no such folder", sjis("無い\\\n"), Stage::none, sjis("無い\\") + "plovik.dat"},
      {"no such folder, in UTF-8", "無い\\\n", Stage::none, "無い\\plovik.dat"},
      {"a folder named plovik.dat", "old\\\n", Stage::directory, "old\\plovik.dat"},
      // 0x85 0x40 is no character of code page 932 (in code page 1252 it is "…@").
      {"no code page 932 text", "\x85\x40\n", Stage::none, "\x85\x40plovik.dat", 932},
  };
  for (const Case& c : cases) {
    if (c.code_page != 0 && c.code_page != GetACP()) continue;
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", kWindowsLog);
    write_file(dir / "plovik.cfg", c.settings);
    make_dir(dir / "old");
    if (c.stage == Stage::directory) {
      make_dir(dir / "old/plovik.dat");
    } else {
      write_file(dir / "old/plovik.dat", "earlier summary");
    }
    if (c.stage == Stage::read_only) {
      ASSERT_TRUE(SetFileAttributesW(fs_path(dir / "old/plovik.dat").c_str(),
                                     FILE_ATTRIBUTE_READONLY));
    }
    ScopedChdir in(dir.path);
    const RunResult r = run_here();
    EXPECT_EQ(r.status, 1);
    EXPECT_TEXT_EQ(r.out, std::string(texts::kBanner.view()) + "\x1b[31m" + c.shown +
                         std::string(texts::kCannotWrite.view()));
    if (c.stage != Stage::directory) {
      EXPECT_EQ(read_file("old/plovik.dat"), "earlier summary");
    }
    EXPECT_EQ(list_dir("old"), std::vector<std::string>{"plovik.dat"});
    EXPECT_EQ(list_dir(".").size(), 3u);  // MOSDAK.TEL, old, plovik.cfg
  }
}

// What the program takes from the system arrives as UTF-8, whatever the ANSI code page.
TEST(WindowsHost, TheEnvironmentAndTheProgramsPathInUTF8) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"PLOVIK_TEST_FOLDER", L"C:\\\u901a\u4fe1\\\ud55c\uae00"));
  EXPECT_EQ(host::environment("PLOVIK_TEST_FOLDER"), "C:\\通信\\한글");
  ASSERT_TRUE(SetEnvironmentVariableW(L"PLOVIK_TEST_FOLDER", L""));
  EXPECT_EQ(host::environment("PLOVIK_TEST_FOLDER"), "");  // set, and empty
  ASSERT_TRUE(SetEnvironmentVariableW(L"PLOVIK_TEST_FOLDER", nullptr));
  EXPECT_EQ(host::environment("PLOVIK_TEST_FOLDER"), std::nullopt);

  const std::string self = host::program_path(nullptr);
  EXPECT_EQ(self.substr(1, 2), ":\\");
  EXPECT_EQ(path_string(fs_path(self).filename()), "plovik_tests.exe");
}
