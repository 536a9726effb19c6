// Test helpers for POSIX hosts only, shared by the runs of the built program.
#pragma once

#include <map>
#include <string>
#include <vector>

// The environment a run of the built program gets: a small clean one (PATH, TZ=UTC,
// LC_ALL=C.UTF-8), the sanitizer options and the emulator's PLOVIK_QEMU_ROOT the tests were
// given, then `extra`. `date` is the date
// faketime will set, or "" for none: under faketime a sanitizer report dies in its symbolizer (a
// futex error, which faketime turns into status 1), so there reports come with bare addresses.
std::map<std::string, std::string> program_environment(
    const std::string& date, const std::map<std::string, std::string>& extra);

// The command that starts `program` with `argv0` as its argv[0] (the arguments follow it). A bare
// `program` is looked up in `search_path` as a shell looks it up. Natively that is the program
// itself, for execvpe; in a build for another processor, whose programs the system cannot start,
// it is the emulator (tools/qemu-run) with the program found.
std::vector<std::string> start_command(const std::string& program, const std::string& argv0,
                                       const std::string& search_path);

// Replaces this (forked) process with the built program, started as "plovik" with `arguments` and
// this process's environment, through start_command.
[[noreturn]] void exec_program(const std::vector<std::string>& arguments);
