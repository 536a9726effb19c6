// The POSIX host's table of system calls (host/posix_calls.h).
#include "host/posix_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// Built on the first call and kept until the program ends, so the std::function objects are made
// once and the reference handed out stays good.
const PosixCalls& the_system() {
  static const PosixCalls calls = system_calls();
  return calls;
}
// Null stands for the system's own table, so calls() gives a usable table even before
// use_posix_calls has been called.
const PosixCalls* g_calls = nullptr;

}  // namespace

PosixCalls system_calls() {
  // Designated initializers must follow the order in which PosixCalls declares its members. An
  // entry left out would be an empty std::function, which throws std::bad_function_call when
  // called.
  return {
      .open = [](const char* path, int flags) { return ::open(path, flags); },
      .pread = [](int fd, void* buffer, size_t size, off_t offset) {
        return ::pread(fd, buffer, size, offset);
      },
      .write = [](int fd, const void* bytes, size_t size) { return ::write(fd, bytes, size); },
      .fsync = [](int fd) { return ::fsync(fd); },
      .close = [](int fd) { return ::close(fd); },
      .fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); },
      .fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
      .isatty = [](int fd) { return ::isatty(fd); },
      .stat = [](const char* path, struct stat* st) { return ::stat(path, st); },
      .lstat = [](const char* path, struct stat* st) { return ::lstat(path, st); },
      .access = [](const char* path, int mode) { return ::access(path, mode); },
      .pathconf = [](const char* path, int name) { return ::pathconf(path, name); },
      .realpath = [](const char* path, char* resolved) { return ::realpath(path, resolved); },
      .readlink = [](const char* path, char* buffer, size_t size) {
        return ::readlink(path, buffer, size);
      },
      .mkstemp = [](char* pattern) { return ::mkstemp(pattern); },
      .rename = [](const char* from, const char* to) { return ::rename(from, to); },
      .unlink = [](const char* path) { return ::unlink(path); },
      .opendir = [](const char* path) { return ::opendir(path); },
      .readdir = [](DIR* d) { return ::readdir(d); },
      .closedir = [](DIR* d) { return ::closedir(d); },
      .getenv = [](const char* name) -> const char* { return std::getenv(name); },
      .local_time =
          [](std::tm* now) {
            const std::time_t t = std::time(nullptr);
            // localtime_r writes into the caller's struct, where localtime would use one shared by
            // the whole process.
            localtime_r(&t, now);
          },
  };
}

// The pointer is looked at on each call, so a change of table takes effect from the next calls();
// a reference taken earlier still leads to the old table.
const PosixCalls& calls() { return g_calls != nullptr ? *g_calls : the_system(); }

// Keeps only the pointer, unsynchronized: change tables while no other thread is in calls().
void use_posix_calls(const PosixCalls* table) { g_calls = table; }

}  // namespace host
