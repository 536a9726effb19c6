// The POSIX functions that the host calls for files, standard output, the environment, the
// program's path and the clock, in one table. The program uses the system's own; a test puts its
// own in their place to make a call fail, fail for a moment, come back short, or end the process
// there (tests/faulty_calls.h). What the console converts (iconv, the locale) and how the program
// was started (the dynamic loader's view of it) are asked of the system directly.
//
// Each entry takes the arguments that the host passes and returns what the function returns; a
// failure sets errno as the function does. This is the POSIX host's own header, for its files and
// their tests only.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <functional>

namespace host {

struct PosixCalls {
  std::function<int(const char* path, int flags)> open;  // never with O_CREAT
  std::function<ssize_t(int fd, void* buffer, size_t size, off_t offset)> pread;
  std::function<ssize_t(int fd, const void* bytes, size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(int fd, struct stat*)> fstat;
  std::function<int(int fd, mode_t)> fchmod;
  std::function<int(int fd)> isatty;
  std::function<int(const char* path, struct stat*)> stat;
  std::function<int(const char* path, struct stat*)> lstat;
  std::function<int(const char* path, int mode)> access;
  std::function<long(const char* path, int name)> pathconf;
  std::function<char*(const char* path, char* resolved)> realpath;
  std::function<ssize_t(const char* path, char* buffer, size_t size)> readlink;
  std::function<int(char* pattern)> mkstemp;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path)> unlink;
  std::function<DIR*(const char* path)> opendir;
  std::function<dirent*(DIR*)> readdir;
  std::function<int(DIR*)> closedir;
  std::function<const char*(const char* name)> getenv;
  std::function<void(std::tm* now)> local_time;  // the local time now
};

// The system's own functions.
PosixCalls system_calls();

// The table in use: the system's own, or a test's (use_posix_calls).
const PosixCalls& calls();

// Puts `calls` in the place of the system's functions from now on (the system's again when
// nullptr). `calls` must outlive its use.
void use_posix_calls(const PosixCalls* calls);

}  // namespace host
