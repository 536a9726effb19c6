#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "host/outside_text.h"
#include "host/posix.h"
#include "tests/test_util.h"
#include "tests/test_util_posix.h"

// What a terminal is given: the program's text converted for a UTF-8 one, text from outside with
// its control bytes as '?' and, on a UTF-8 terminal, from UTF-8 when it is UTF-8.
TEST(TerminalText, OwnTextConvertedOutsideTextShownSafely) {
  struct Case {
    const char* name;
    std::string own_before, outside, own_after;
    std::string utf8;   // what a UTF-8 terminal gets
    std::string other;  // what a terminal of another character set gets
  } cases[] = {
      {"the program's text and its colours", sjis("通話\x1b[31m・･＼\n"), "", "",
       "通話\x1b[31m・･＼\n", sjis("通話\x1b[31m・･＼\n")},
      {"a byte that is no character, and a lead byte at the end", "a\x80z\x81", "", "",
       "a\x80z\x81", "a\x80z\x81"},
      {"a path in code page 932", "[", sjis("/無い/\x1b[2J"), "]", "[/無い/?[2J]",
       sjis("[/無い/?[2J]")},
      {"a path in UTF-8", "[", "/無い/\x07\x7f", "]", "[/無い/??]", "[/無い/??]"},
      // A UTF-8 terminal may take U+009B as ESC [, and a byte that the conversion leaves as it
      // is (0x9B, no character here without a second byte) as U+009B: each is '?' there.
      {"a C1 control in UTF-8", "[", "/\xc2\x9b" "2J", "]", "[/?2J]", "[/\xc2\x9b" "2J]"},
      {"a byte left by the conversion", "[", "/\x9b\x1b[2J", "]", "[/??[2J]", "[/\x9b?[2J]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Output output{c.own_before + c.outside + c.own_after, {}};
    if (!c.outside.empty()) output.outside.push_back({c.own_before.size(), c.outside.size()});
    EXPECT_EQ(host::terminal_text(output, true), c.utf8);
    EXPECT_EQ(host::terminal_text(output, false), c.other);
  }
}

namespace {

// Runs the program with its standard output on a pseudo-terminal, with LC_ALL set to `locale`,
// in the current directory `cwd`; returns what the terminal got, without the CR that the
// terminal puts before each line end.
std::string on_terminal(const std::string& locale, const std::string& log_dir,
                        const std::string& cwd = ".") {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "[no terminal]";
  // The terminal's side, open until the program has it: the reads below end when it lets go.
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (terminal < 0) return "[no terminal]";
  const pid_t pid = fork_process();
  if (pid == 0) {
    if (dup2(terminal, STDOUT_FILENO) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    close(terminal);
    close(master);
    setenv("LC_ALL", locale.c_str(), 1);
    setenv("MOSDAK", log_dir.c_str(), 1);
    exec_program({"5"});
  }
  close(terminal);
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
  const std::string utf8_banner = from_sjis(banner()).value_or("");
  EXPECT_EQ(on_terminal("C.UTF-8", dir.path).substr(0, utf8_banner.size()), utf8_banner);
  EXPECT_EQ(on_terminal("C", dir.path).substr(0, banner().size()), banner());
  // A pipe gets the code page 932 bytes whatever the locale.
  const RunResult piped = run_binary(
      {.arguments = {"5"}, .environment = {{"MOSDAK", dir.path}, {"LC_ALL", "C.UTF-8"}}});
  EXPECT_EQ(piped.out.substr(0, banner().size()), banner());
}

// Standard output that takes 10 bytes and no more: a file on a file system that is full.
TEST(Console, ReportsWhenTheOutputCannotBeWritten) {
  TempDir dir;
  write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
  const pid_t pid = fork_process();
  if (pid == 0) {
    const int full = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const rlimit small{10, 10};
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    if (full < 0 || dup2(full, STDOUT_FILENO) < 0 || setrlimit(RLIMIT_FSIZE, &small) != 0) {
      _exit(126);
    }
    setenv("MOSDAK", dir.path.c_str(), 1);
    exec_program({"5"});
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(Console, ControlBytesShownAsQuestionMarks) {
  std::string every, want;
  for (int c = 0; c < 256; ++c) {
    every.push_back(static_cast<char>(c));
    want.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
  }
  EXPECT_EQ(host::controls_shown(every), want);
  // Characters of code page 932 stay whole, a second byte 0x5C or 0x7E included.
  EXPECT_EQ(host::controls_shown(sjis("ソ表―～\\")), sjis("ソ表―～\\"));
}

// The settings' first word reaches a terminal with its control bytes as '?', under either
// locale, while the program's own colours stay; a pipe gets the bytes as they are.
TEST(Console, TheSettingsCannotDriveTheTerminal) {
  struct Case {
    const char* name;
    std::string settings;  // code page 932 or UTF-8
    std::string shown;     // the path on a UTF-8 terminal
  } cases[] = {
      {"a title and a cleared screen", "/nonexistent/\x1b]0;PWNED\x07\x1b[2J/\n",
       "/nonexistent/?]0;PWNED??[2J/plovik.dat"},
      {"the clipboard", "/nonexistent/\x1b]52;c;UFdORUQ=\x07/\n",
       "/nonexistent/?]52;c;UFdORUQ=?/plovik.dat"},
      {"a lone escape, a backspace and DEL", "/nonexistent/\x1b\x08\x7f/\n",
       "/nonexistent/???" "/plovik.dat"},
      {"a colour of the program's own", "/nonexistent/\x1b[0m/\n", "/nonexistent/?[0m/plovik.dat"},
      {"a CR", "/nonexistent/a\rb/\n", "/nonexistent/ab/plovik.dat"},  // dropped on reading
      {"Japanese", sjis("/無い/\x1b[2J/\n"), "/無い/?[2J/plovik.dat"},
      // Settings in UTF-8 are shown as they are on a UTF-8 terminal, not read as code page 932.
      {"Japanese in UTF-8", "/無い/\x1b[2J/\n", "/無い/?[2J/plovik.dat"},
      {"a C1 control in UTF-8", "/nonexistent/\xc2\x9b" "2J/\n", "/nonexistent/?2J/plovik.dat"},
  };
  const std::string message_head = "NIFTY-Serve 通話料金・課金表示　PLOVIK Ver" PLOVIK_VERSION
                                   "　QUIL3･4･5\n\x1b[31m";
  const std::string message_tail = "に書き込めません！\x1b[0m\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir / "MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
    write_file(dir / "plovik.cfg", c.settings);
    std::string path = c.settings.substr(0, c.settings.size() - 1);  // without its line end
    path.erase(std::remove(path.begin(), path.end(), '\r'), path.end());
    path += "plovik.dat";
    EXPECT_EQ(on_terminal("C.UTF-8", dir.path, dir.path), message_head + c.shown + message_tail);
    // A terminal of another character set gets the path's bytes, its control bytes as '?'.
    EXPECT_EQ(on_terminal("C", dir.path, dir.path),
              sjis(message_head) + host::controls_shown(path) + sjis(message_tail));

    const RunResult piped = run_binary(
        {.arguments = {"5"}, .environment = {{"MOSDAK", dir.path}}, .directory = dir.path});
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, sjis(message_head) + path + sjis(message_tail));
  }
}
