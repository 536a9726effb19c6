// host::replace_file on POSIX: the old file replaced with its mode and its case twin, a failure
// that leaves what stood there, and names as long as the file system takes.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "host/host.h"
#include "tests/test_util.h"

namespace {

const std::string kContents = "5\tnew summary\r\n";

// The names in `dir` but `keep`: what a replacement left behind.
std::vector<std::string> left_beside(const std::string& dir, const std::string& keep) {
  std::vector<std::string> names = list_dir(dir);
  names.erase(std::remove(names.begin(), names.end(), keep), names.end());
  return names;
}

}  // namespace

TEST(ReplaceFile, ReplacesTheOldFileAndItsCaseTwin) {
  for (const char* old_name : {"plovik.dat", "PLOVIK.DAT"}) {
    SCOPED_TRACE(old_name);
    TempDir dir;
    write_file(dir / old_name, std::string(5000, 'x'));  // longer than the new contents
    chmod((dir / old_name).c_str(), 0640);
    ASSERT_TRUE(host::replace_file(dir / "plovik.dat", kContents));
    EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{old_name});  // no second file
    EXPECT_EQ(read_file(dir / old_name), kContents);
    struct stat st;
    ASSERT_EQ(stat((dir / old_name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions stay
  }
}

TEST(ReplaceFile, AFailureLeavesWhatStoodThere) {
  enum class Stage { none, directory, small_files };
  struct Case {
    const char* name;
    const char* path;  // in the test's directory, which holds old/plovik.dat
    Stage stage;
  } cases[] = {
      {"no such directory", "missing/plovik.dat", Stage::none},
      {"a directory in the file's place", "old/plovik.dat", Stage::directory},
      {"a write that fails", "old/plovik.dat", Stage::small_files},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    make_dir(dir / "old");
    if (c.stage == Stage::directory) {
      make_dir(dir / "old/plovik.dat");
    } else {
      write_file(dir / "old/plovik.dat", "earlier summary");
    }
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (c.stage == Stage::small_files) {
      // Files may grow to 10 bytes only: the write fails half-way.
      signal(SIGXFSZ, SIG_IGN);
      rlimit small = saved;
      small.rlim_cur = 10;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    const bool replaced = host::replace_file(dir / c.path, kContents);
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(replaced);
    if (c.stage != Stage::directory) {
      EXPECT_EQ(read_file(dir / "old/plovik.dat"), "earlier summary");
    }
    EXPECT_EQ(list_dir(dir / "old"), std::vector<std::string>{"plovik.dat"});  // no temporary file
    EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{"old"});
  }
}

// The temporary file is named after the file, with 8 bytes more. A name within 8 bytes of what
// the file system takes (255 bytes on Linux's) still gets a temporary name that it takes, as long
// as the name itself, cut where a character starts.
TEST(ReplaceFile, NamesAsLongAsTheFileSystemTakes) {
  TempDir dir;
  const long limit = pathconf(dir.path.c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 8);
  const std::size_t longest = static_cast<std::size_t>(limit);
  std::string utf8;  // 通, three bytes a character, to the longest name
  while (utf8.size() + 3 <= longest) utf8 += "\xe9\x80\x9a";
  struct Case {
    const char* name;
    std::string base;
  } cases[] = {
      {"the longest name with the usual temporary name", std::string(longest - 8, 'a')},
      {"a byte longer", std::string(longest - 7, 'a')},
      {"the longest name", std::string(longest - 10, 'a') + "plovik.dat"},
      {"the longest name in UTF-8, cut between characters", utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host::replace_file(dir / c.base, kContents));
    EXPECT_EQ(read_file(dir / c.base), kContents);
    ASSERT_TRUE(host::replace_file(dir / c.base, kContents + kContents));  // over the old one
    EXPECT_EQ(read_file(dir / c.base), kContents + kContents);
    EXPECT_EQ(left_beside(dir.path, c.base), std::vector<std::string>{});
    ASSERT_EQ(unlink((dir / c.base).c_str()), 0);
  }
  // A name that is too long itself fails, and leaves nothing.
  EXPECT_FALSE(host::replace_file(dir / std::string(longest + 1, 'a'), kContents));
  EXPECT_EQ(list_dir(dir.path), std::vector<std::string>{});
}
