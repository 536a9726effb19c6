#include "tests/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/test_util_posix.h"

#if PLOVIK_HAVE_MOUNT_NAMESPACES
#include <sched.h>
#include <sys/mount.h>
#endif

namespace {

// The environment of a run: a small clean one (PATH, TZ=UTC, LC_ALL=C.UTF-8), the sanitizer
// options and the emulator's PLOVIK_QEMU_ROOT the tests were given, then `extra`. `date` is the
// date faketime will set, or "" for none: under faketime a sanitizer report dies in its
// symbolizer (a futex error, which faketime turns into status 1), so there reports come with
// bare addresses.
std::map<std::string, std::string> program_environment(
    const std::string& date, const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> vars = {
      {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"TZ", "UTC"}, {"LC_ALL", "C.UTF-8"}};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PLOVIK_QEMU_ROOT"}) {
    if (const char* value = std::getenv(name)) vars[name] = value;
  }
  if (!date.empty() && vars.count("ASAN_OPTIONS") != 0) vars["ASAN_OPTIONS"] += ":symbolize=0";
  for (const auto& [name, value] : extra) vars[name] = value;
  return vars;
}

// Where a shell finds the bare `name` along `search_path`: the first entry that holds an
// executable file of that name (an empty entry is the current directory), as the path the
// program is started by, from `directory`, where it runs. The name itself when none holds one.
std::string found_in_path(const std::string& name, const std::string& search_path,
                          const std::string& directory) {
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(search_path.find(':', start), search_path.size());
    const std::string entry = search_path.substr(start, end - start);
    const std::string candidate = (entry.empty() ? "." : entry) + "/" + name;
    const std::string from_here = candidate[0] == '/' ? candidate : directory + "/" + candidate;
    struct stat st;
    if (stat(from_here.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(from_here.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == search_path.size()) return name;
    start = end + 1;
  }
}

// In the child, before the program starts: /proc covered in a mount namespace of its own.
bool hide_proc() {
#if PLOVIK_HAVE_MOUNT_NAMESPACES
  return unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("plovik-no-proc", "/proc", "tmpfs", 0, nullptr) == 0;
#else
  return false;
#endif
}

}  // namespace

ProgramOutcome run_program(const ProgramRun& run) {
  const std::map<std::string, std::string> vars = program_environment(run.date, run.environment);
  const std::string& search_path = vars.at("PATH");

  // Everything the child needs is made here: after a fork in a process with threads, the child
  // may only make system calls until it has started the program.
  std::string program = run.program;
  if (program.find('/') == std::string::npos) {
    program = found_in_path(program, search_path, run.directory);
  }
  StartCommand start = start_command(program, run.program);
  if (!run.date.empty()) {
    // faketime starts the command that follows its date, named by its path.
    std::vector<std::string> argv = {"faketime", run.date + " 12:00:00", start.file};
    argv.insert(argv.end(), start.argv.begin() + 1, start.argv.end());
    start = {found_in_path("faketime", search_path, run.directory), argv};
  }
  std::vector<std::string> argv = start.argv;
  argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
  std::vector<std::string> env;
  for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  int pipe_fds[2];
  if (!make_pipe(pipe_fds)) throw std::runtime_error("pipe failed");
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork_process();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    if (run.hide_proc && !hide_proc()) _exit(125);
    if (run.as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    if (chdir(run.directory.c_str()) != 0) _exit(126);
    execve(start.file.c_str(), cargv.data(), cenv.data());
    _exit(127);
  }
  close(pipe_fds[1]);

  ProgramOutcome outcome;
  bool killed = false;
  auto elapsed_us = [&] {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 started)
        .count();
  };
  if (run.kill_after_us >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(run.kill_after_us));
    kill(pid, SIGKILL);
  }
  char buffer[4096];
  for (;;) {
    const long left_ms = run.deadline_ms - elapsed_us() / 1000;
    if (left_ms <= 0 && !killed) {
      outcome.hung = true;
      kill(pid, SIGKILL);
      killed = true;
    }
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (poll(&p, 1, killed ? 1000 : static_cast<int>(std::max(1L, left_ms))) <= 0) continue;
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (WIFEXITED(wstatus)) {
    outcome.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    outcome.signal = WTERMSIG(wstatus);
  }
  if (outcome.status == 127) ADD_FAILURE() << "could not start " << start.file;
  return outcome;
}
