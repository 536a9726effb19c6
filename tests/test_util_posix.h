// Test helpers for POSIX hosts only, for the runs of the built program (tests/program_runs.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// How the system is asked to start `program` (a path) with `argv0` as its argv[0]: the file that
// is executed and the arguments that begin its argv, the program's own arguments to follow them.
// Natively that is the program itself; in a build for another processor, whose programs the
// system cannot start, it is the emulator (tools/qemu-run) with the program.
struct StartCommand {
  std::string file;
  std::vector<std::string> argv;
};
StartCommand start_command(const std::string& program, const std::string& argv0);

// Replaces this (forked) process with the built program, started as "plovik" with `arguments` and
// this process's environment: for a test that gives it another standard output than
// run_program's pipe.
[[noreturn]] void exec_program(const std::vector<std::string>& arguments);

// A pipe whose ends close on exec, and a fork, made so that no program that another thread starts
// at the same time inherits the pipe: with pipe2 where the system has it, otherwise made and
// marked while no other thread forks.
bool make_pipe(int fds[2]);
pid_t fork_process();
