#include "tally/locate.h"

#include <gtest/gtest.h>

#include "tests/test_util.h"

TEST(PathFromEnv, AddsASeparatorUnlessThereIsOne) {
  const std::string sep(1, host::kSeparator);  // '/' on POSIX, '\\' on Windows
  struct Case {
    const char* value;
    std::string want;
  } cases[] = {
      {"/comm", "/comm" + sep + "MOSDAK.TEL"},
      {"/comm/", "/comm/MOSDAK.TEL"},  // no second separator
      {"", sep + "MOSDAK.TEL"},        // empty: the root directory
      {"comm", "comm" + sep + "MOSDAK.TEL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(path_from_env(fake_environment({{"MOSDAK", c.value}}), "MOSDAK", "MOSDAK.TEL"),
              c.want);
  }
  EXPECT_EQ(path_from_env(fake_environment({}), "MOSDAK", "MOSDAK.TEL"), std::nullopt);
}

TEST(PathBesideProgram, KeepsTheDirectoryPart) {
  EXPECT_EQ(path_beside_program("/usr/local/bin/plovik", "MOSDAK.TEL"), "/usr/local/bin/MOSDAK.TEL");
  EXPECT_EQ(path_beside_program("/plovik", "MOSDAK.TEL"), "/MOSDAK.TEL");
  EXPECT_EQ(path_beside_program("plovik", "MOSDAK.TEL"), "MOSDAK.TEL");  // no directory part
  EXPECT_EQ(path_beside_program("", "MOSDAK.TEL"), "MOSDAK.TEL");
}

// Three directories: the variable's, the current one and the program's; the first that holds a
// log wins, and a candidate that does not open is passed over.
TEST(FindSessionLog, TriesTheThreePlacesInOrder) {
  struct Case {
    const char* name;
    bool in_env, in_cwd, beside_program;
    bool env_set;
    const char* want;  // which directory's log is used, or "" for none
  } cases[] = {
      {"variable first", true, true, true, true, "env"},
      {"variable's directory lacks it", false, true, true, true, "cwd"},
      {"variable not set", true, true, true, false, "cwd"},
      {"current directory before the program's", false, true, true, false, "cwd"},
      {"only beside the program", false, false, true, true, "prog"},
      {"nowhere", false, false, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir top;
    for (const char* d : {"env", "cwd", "prog"}) make_dir(top / d);
    if (c.in_env) write_file(top / "env/MOSDAK.TEL", "env");
    if (c.in_cwd) write_file(top / "cwd/MOSDAK.TEL", "cwd");
    if (c.beside_program) write_file(top / "prog/MOSDAK.TEL", "prog");
    ScopedChdir in(top / "cwd");
    std::map<std::string, std::string> vars;
    if (c.env_set) vars["MOSDAK"] = top / "env";
    LocatedLog found = find_session_log(fake_environment(vars), top / "prog/plovik");
    if (*c.want == '\0') {
      EXPECT_EQ(found.status, LocateStatus::missing);
      continue;
    }
    ASSERT_EQ(found.status, LocateStatus::found);
    EXPECT_EQ(read_text(found.log, 0, 4).kept, std::string(c.want).size());
    EXPECT_EQ(byte_at(found.log, 0), c.want[0]);
  }
}

TEST(FindSessionLog, NamesMatchWithoutRegardToCase) {
  TempDir top;
  write_file(top / "mosdak.tel", "lower");
  write_file(top / "Mosdak.Tel", "mixed");  // before "mosdak.tel" in byte order
  LocatedLog found = find_session_log(fake_environment({{"MOSDAK", top.path}}), "");
  ASSERT_EQ(found.status, LocateStatus::found);
  EXPECT_EQ(byte_at(found.log, 0), 'm');
  EXPECT_EQ(byte_at(found.log, 1), 'i');

  write_file(top / "MOSDAK.TEL", "exact");  // the exact name comes first
  found = find_session_log(fake_environment({{"MOSDAK", top.path}}), "");
  ASSERT_EQ(found.status, LocateStatus::found);
  EXPECT_EQ(byte_at(found.log, 0), 'e');
}

TEST(FindSessionLog, ADirectoryOrPipeIsNoLog) {
  TempDir top;
  make_dir(top / "env");
  make_dir(top / "env/MOSDAK.TEL");
  make_dir(top / "cwd");
  make_fifo(top / "cwd/MOSDAK.TEL");  // would hold the run up if it were opened (none on Windows)
  make_dir(top / "prog");
  write_file(top / "prog/MOSDAK.TEL", "prog");
  ScopedChdir in(top / "cwd");
  LocatedLog found = find_session_log(fake_environment({{"MOSDAK", top / "env"}}), top / "prog/x");
  ASSERT_EQ(found.status, LocateStatus::found);
  EXPECT_EQ(byte_at(found.log, 0), 'p');  // the log beside the program
}
