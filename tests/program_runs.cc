#include "tests/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/test_util.h"
#include "tests/test_util_posix.h"

ProgramOutcome run_program(const ProgramRun& run) {
  std::vector<std::string> argv;
  if (!run.date.empty()) argv = {"/usr/bin/faketime", run.date + " 12:00:00"};
  for (const std::string& part : start_command(PLOVIK_BINARY, "plovik", "")) argv.push_back(part);
  argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());

  std::map<std::string, std::string> extra;
  if (!run.fault.empty() || run.preload) extra["LD_PRELOAD"] = PLOVIK_FAULT_INJECT;
  if (!run.fault.empty()) extra["PLOVIK_FAULT"] = run.fault;
  for (const auto& [name, value] : run.environment) extra[name] = value;
  const std::map<std::string, std::string> vars = program_environment(run.date, extra);
  std::vector<std::string> env;
  for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec, so that a run started at the same time by another thread does not hold this
  // pipe open.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    if (chdir(run.directory.c_str()) != 0) _exit(126);
    execve(cargv[0], cargv.data(), cenv.data());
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
  return outcome;
}

void run_in_parallel(std::size_t n, const std::function<void(std::size_t)>& fn) {
  const std::size_t threads =
      std::min<std::size_t>({8, std::max(2u, std::thread::hardware_concurrency()), n});
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < n;) fn(i);
    });
  }
  for (std::thread& thread : pool) thread.join();
}

std::map<std::string, long> read_call_counts(const std::string& counts_file) {
  std::map<std::string, long> counts;
  std::ifstream in(counts_file);
  std::string kind;
  long count = 0;
  while (in >> kind >> count) counts[kind] = count;
  return counts;
}

