#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "host/host.h"
#include "tests/test_util.h"
#include "tests/test_util_posix.h"

TEST(Cp932ToUtf8, ConvertsAndKeepsWhatItCannot) {
  host::Cp932Decoder decoder;
  EXPECT_EQ(host::cp932_to_utf8(decoder, sjis("通話\x1b[31m・･＼\n")), "通話\x1b[31m・･＼\n");
  EXPECT_EQ(decoder.pending, "");
  // A character cut between two writes is joined.
  const std::string kanji = sjis("表");
  EXPECT_EQ(host::cp932_to_utf8(decoder, kanji.substr(0, 1)), "");
  EXPECT_EQ(host::cp932_to_utf8(decoder, kanji.substr(1) + "a"), "表a");
  // A byte that is no character of the code page passes as it is.
  EXPECT_EQ(host::cp932_to_utf8(decoder, "a\x80z"), "a\x80z");
  // A lead byte still held back at the end is written out as it is.
  EXPECT_EQ(host::cp932_to_utf8(decoder, "b\x81"), "b");
  EXPECT_EQ(host::cp932_finish(decoder), "\x81");
}

namespace {

// Runs the program on a pseudo-terminal with LC_ALL set to `locale`; returns what the terminal
// got, without the CR that the terminal puts before each line end.
std::string on_terminal(const std::string& locale, const std::string& log_dir) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("LC_ALL", locale.c_str(), 1);
    setenv("MOSDAK", log_dir.c_str(), 1);
    exec_program({"5"});
  }
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  close(master);
  waitpid(pid, nullptr, 0);
  std::string out;
  for (char c : got) {
    if (c != '\r') out += c;
  }
  return out;
}

}  // namespace

TEST(Console, UTF8OnlyOnAUTF8Terminal) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
  const std::string banner = "NIFTY-Serve 通話料金・課金表示　PLOVIK Ver2.51　QUIL3･4･5\n";
  EXPECT_EQ(on_terminal("C.UTF-8", dir.path).substr(0, banner.size()), banner);
  EXPECT_EQ(on_terminal("C", dir.path).substr(0, sjis(banner).size()), sjis(banner));
  // A pipe gets the code page 932 bytes whatever the locale.
  BinaryOptions options;
  options.arguments = {"5"};
  options.environment = {{"MOSDAK", dir.path}, {"LC_ALL", "C.UTF-8"}};
  const BinaryRun piped = run_binary(options);
  EXPECT_EQ(piped.out.substr(0, sjis(banner).size()), sjis(banner));
}

TEST(Console, ReportsWhenTheOutputCannotBeWritten) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
  const pid_t pid = fork();
  if (pid == 0) {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    setenv("MOSDAK", dir.path.c_str(), 1);
    exec_program({"5"});
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}
