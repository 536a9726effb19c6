// The program's own path found from argv[0] as a shell finds a program.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "host/posix.h"
#include "tests/test_util.h"

TEST(ProgramPathFrom, FindsTheProgramAsAShellWould) {
  TempDir top;
  for (const char* d : {"bin", "other", "links", "here"}) make_dir(top / d);
  // An empty file will do: the search checks the file type and execute permission but never runs
  // it.
  write_file(top / "bin/plovik", "");
  chmod((top / "bin/plovik").c_str(), 0755);
  write_file(top / "other/plovik", "");  // not executable: a shell passes it over
  chmod((top / "other/plovik").c_str(), 0644);
  make_dir(top / "other/plovikdir");  // an executable directory is no program either
  // The link's target is relative to links/, so it leads to bin/plovik from there.
  ASSERT_EQ(symlink("../bin/plovik", (top / "links/plovik").c_str()), 0);
  write_file(top / "here/plovik", "");
  chmod((top / "here/plovik").c_str(), 0755);
  // Results are realpaths, so the expected values must be resolved too, in case the temporary
  // directory itself lies behind a link.
  const std::string real = std::filesystem::canonical(top / "bin/plovik").string();
  const std::string here = std::filesystem::canonical(top / "here/plovik").string();
  // A runnable plovik in the current directory exposes a wrong fallback: it would give `here`
  // instead of "".
  ScopedChdir in(top / "here");

  struct Case {
    const char* name;
    std::string argv0;
    // An empty string is a set PATH, unlike nullopt, which selects the system's default.
    std::optional<std::string> path;
    std::string want;
  } cases[] = {
      {"a full path", real, "", real},
      {"a path through a link in another folder", top / "links/plovik", "", real},
      {"a relative path", "../links/plovik", "", real},
      {"./ is a path, not a search", "./plovik", "", here},
      {"a bare name, the first entry that holds a program", "plovik",
       top / "other:" + top / "bin:" + top / "here", real},
      {"a relative entry", "plovik", "/nonexistent:../links", real},
      {"an empty entry is the current folder", "plovik", "/nonexistent::" + top / "bin",
       here},  // the empty entry comes first
      {"a directory of the name", "plovikdir", top / "other", ""},
      {"a bare name found nowhere", "plovik", top / "other", ""},  // never the current folder
      {"a path to nothing", top / "bin/nothing", "", ""},
      {"no argv[0]", "", top / "bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For "/nonexistent::" plus bin, the entries are "/nonexistent", "" and bin; the second
    // becomes "./plovik", hence `here`.
    EXPECT_EQ(host::program_path_from(c.argv0.c_str(), c.path), c.want);
  }
  // Null needs its own call, since a std::string in the table cannot hold it.
  EXPECT_EQ(host::program_path_from(nullptr, top / "bin"), "");
}
