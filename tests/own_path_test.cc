// The built program finds the log beside itself however it was started: by its bare name through
// PATH, through a link in another folder, through the dynamic loader; with /proc and, in a mount
// namespace of its own, without it (as on systems that have none).
#include <link.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_util.h"
#include "tests/test_util_posix.h"

namespace {

// The dynamic loader this test program was started with, which the built program shares.
std::string interpreter() {
  std::string found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_INTERP) {
            *static_cast<std::string*>(data) =
                reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          }
        }
        return 1;  // the first object is the program
      },
      &found);
  return found;
}

struct Start {
  std::string program;  // what is started: a path, or a bare name looked up in `path`
  std::vector<std::string> arguments;
  std::string path;       // PATH
  std::string directory;  // the current directory
};

// Runs `start` with its standard output in a pipe; with `hide_proc`, in a mount namespace where
// an empty file system covers /proc. Status 125: no such namespace may be made here.
RunResult run_started(const Start& start, bool hide_proc) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {-1, ""};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (hide_proc && (unshare(CLONE_NEWNS) != 0 ||
                      mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                      mount("plovik-no-proc", "/proc", "tmpfs", 0, nullptr) != 0)) {
      _exit(125);
    }
    if (chdir(start.directory.c_str()) != 0) _exit(126);
    std::vector<std::string> argv = start_command(start.program, start.program, start.path);
    const std::string file = argv[0];
    argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
    std::vector<std::string> env;
    for (const auto& [name, value] : program_environment("", {{"PATH", start.path}})) {
      env.push_back(name + "=" + value);
    }
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    setenv("PATH", start.path.c_str(), 1);  // where execvpe looks for a bare name
    execvpe(file.c_str(), cargv.data(), cenv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  RunResult result{-1, {}};
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, n);
  close(pipe_fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return result;
}

}  // namespace

TEST(OwnPath, TheLogBesideTheProgramHoweverItWasStarted) {
  TempDir top;
  for (const char* d : {"bin", "links", "elsewhere"}) make_dir(top / d);
  std::filesystem::copy_file(PLOVIK_BINARY, top / "bin/plovik");
  write_file(top / "bin/MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
  // Decoys: a log beside the link, and one in a folder that is no part of any start.
  std::filesystem::create_symlink("../bin/plovik", top / "links/plovik");
  write_file(top / "links/MOSDAK.TEL", record(5, 8, 0, 1, 0, 999));
  BinaryOptions reference;
  reference.arguments = {"5"};
  reference.environment = {{"MOSDAK", top / "bin"}};
  reference.directory = top / "elsewhere";
  const RunResult want = run_binary(reference);
  ASSERT_EQ(want.status, 0);

  const std::string elsewhere = top / "elsewhere";
  const std::string loader = interpreter();
  ASSERT_FALSE(loader.empty());
  const struct Case {
    const char* name;
    Start start;
  } cases[] = {
      {"a bare name through an absolute PATH entry",
       {"plovik", {"5"}, "/nonexistent:" + top / "bin:/usr/bin:/bin", elsewhere}},
      {"a bare name through a relative PATH entry",
       {"plovik", {"5"}, "../bin:/usr/bin:/bin", elsewhere}},
      {"a full path through a link in another folder",
       {top / "links/plovik", {"5"}, "/usr/bin:/bin", elsewhere}},
      {"the dynamic loader", {loader, {top / "bin/plovik", "5"}, "/usr/bin:/bin", elsewhere}},
  };
  for (const bool hide_proc : {false, true}) {
    // The sanitizers read their options, the memory map and the threads from /proc: a sanitizer
    // build runs the program with /proc only.
    if (hide_proc && std::getenv("ASAN_OPTIONS") != nullptr) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (hide_proc ? ", without /proc" : ", with /proc"));
      const RunResult got = run_started(c.start, hide_proc);
      if (got.status == 125) GTEST_SKIP() << "no mount namespace may be made here";
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.out, want.out);
    }
  }
}
